// How fast MAINFORM comes up and how fast Execute runs on a large text, each beside the same work
// done by Qt alone: an empty window shown, and the edit box's own set and get of the text.
// Run: build/linux/tests/qt_window_benchmark (offscreen unless QT_QPA_PLATFORM says otherwise).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QtTest>
#include <cstdlib>
#include <string>

#include "platform/codepage/codepage.hpp"
#include "platform/qt/window.hpp"
#include "text/line_breaks.hpp"
#include "text/testing/cp932.hpp"

namespace {

// About 1 MiB of listing text: Japanese lines with marks, CR LF between them.
const std::string& large_listing() {
    static const std::string text = [] {
        const std::string line = bidloom::testing::cp932(
            "［赤送料無料］の＃美品＃です。ソフト・説明書付き　動作確認済み abc 123⏎␊");
        std::string all;
        while (all.size() < (1u << 20)) all += line;
        return all;
    }();
    return text;
}

void empty_qt_window_shown(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.setFixedSize(520, 260);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("not exposed");
    }
}
BENCHMARK(empty_qt_window_shown)->Unit(benchmark::kMillisecond);

void window_shown(benchmark::State& state) {
    for (auto _ : state) {
        bidloom::platform::qt::window window;
        QWidget* form = window.widget(window.form());
        if (!QTest::qWaitForWindowExposed(form)) state.SkipWithError("not exposed");
    }
}
BENCHMARK(window_shown)->Unit(benchmark::kMillisecond);

void edit_box_set_and_get(benchmark::State& state) {
    const std::u16string unicode = bidloom::platform::cp932_to_utf16(large_listing());
    const QString text(reinterpret_cast<const QChar*>(unicode.data()), qsizetype(unicode.size()));
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.show();
    for (auto _ : state) {
        edit.setPlainText(text);
        benchmark::DoNotOptimize(edit.toPlainText());
    }
    state.SetBytesProcessed(state.iterations() * qint64(large_listing().size()));
}
BENCHMARK(edit_box_set_and_get)->Unit(benchmark::kMillisecond);

// What Execute does with the edit box: read it, end every line with <BR>, put the HTML back.
void execute_on_the_edit_box(benchmark::State& state) {
    bidloom::platform::qt::window window;
    const auto ed_form = window.control("ED_FORM");
    for (auto _ : state) {
        state.PauseTiming();
        window.set_text(ed_form, large_listing());
        state.ResumeTiming();
        const std::string listing = window.get_text(ed_form);
        window.set_text(ed_form, bidloom::text::convert_line_breaks(listing));
    }
    state.SetBytesProcessed(state.iterations() * qint64(large_listing().size()));
}
BENCHMARK(execute_on_the_edit_box)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
