// How fast MAINFORM comes up and how fast Execute runs on a large text, each beside the same work
// done by Qt alone: an empty window shown, and the edit box's own set and get of the text. And the
// preview: the processor time of the whole program for a key typed into the box while the preview
// is open, and the time the preview takes to open on a large listing.
// Run: build/linux/bidloom-window-benchmark (offscreen unless QT_QPA_PLATFORM says otherwise);
// scripts/bench runs the preview's part.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>
#include <cstdlib>
#include <ctime>
#include <string>

#include "form/description/window_description.hpp"
#include "form/preview.hpp"
#include "form/program_state.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/qt/preview.hpp"
#include "platform/qt/text_boundary.hpp"
#include "platform/qt/window.hpp"
#include "text/line_breaks.hpp"
#include "text/testing/cp932.hpp"
#include "text/testing/listings.hpp"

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

double processor_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The window with the program's own preview of the box, in TEXT or HTML mode, its box holding the
// listing.
struct window_with_preview {
    bidloom::form::program_state program;
    bidloom::form::preview_of_box source{program};
    bidloom::platform::qt::window window;
    bool exposed = false;

    window_with_preview(int mode, const std::string& listing) {
        program.edit_mode = mode;
        window.attach_preview(source);
        window.set_text(window.control("ED_FORM"), listing);
        QWidget* form = window.widget(window.form());
        exposed = QTest::qWaitForWindowExposed(form);
        form->activateWindow();
        window.give_focus(window.control("ED_FORM"));
        window.process_pending();
    }
    // As the seller opens it: the item of the background menu.
    bool open_preview() {
        if (!exposed) return false;
        const QString item = QString::fromStdU16String(
            bidloom::platform::qt::caption_text(bidloom::form::mainform.preview_item));
        for (QMenu* menu : window.widget(window.form())->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->text() == item) {
                    action->trigger();
                    window.process_pending();
                    return window.preview_window() != nullptr;
                }
            }
        }
        return false;
    }
};

// A key typed into the middle of the listing every 30 ms, faster than most sellers type, with the
// preview open: the processor time of the whole program a key, the box's own work and the
// preview's redraws included. Arguments: the listing's size in bytes, the mode (1 TEXT, 2 HTML).
void key_typed_with_the_preview_open(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    window_with_preview at(static_cast<int>(state.range(1)),
                           bidloom::testing::seller_listing(bytes));
    if (!at.open_preview()) {
        state.SkipWithError("the preview did not open");
        return;
    }
    auto* box = qobject_cast<QPlainTextEdit*>(at.window.widget(at.window.control("ED_FORM")));
    QTextCursor middle = box->textCursor();
    middle.setPosition(box->document()->characterCount() / 2);
    middle.movePosition(QTextCursor::EndOfBlock);
    box->setTextCursor(middle);
    QTest::qWait(300);
    QWindow* form = at.window.widget(at.window.form())->windowHandle();
    double total = 0;
    for (auto _ : state) {
        const double before = processor_seconds();
        QTest::keyClick(form, Qt::Key_A);
        QTest::qWait(30);
        const double took = processor_seconds() - before;
        total += took;
        state.SetIterationTime(took);
    }
    state.counters["cpu_ms_per_key"] =
        benchmark::Counter(total * 1000 / static_cast<double>(state.iterations()));
}
BENCHMARK(key_typed_with_the_preview_open)
    ->ArgNames({"bytes", "mode"})
    ->Args({20 * 1000, 1})
    ->Args({64 * 1024, 1})
    ->Args({64 * 1024, 2})
    ->Args({340 * 1000, 1})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The preview opened on a listing of the given size in HTML mode, until it has drawn: the time the
// window is busy with it.
void preview_opened(benchmark::State& state) {
    const std::string listing =
        bidloom::testing::seller_listing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        window_with_preview at(2, listing);
        state.ResumeTiming();
        if (!at.open_preview()) state.SkipWithError("the preview did not open");
        QTextEdit* view = bidloom::platform::qt::preview_text_view(at.window.preview_window());
        benchmark::DoNotOptimize(view->document()->documentLayout()->documentSize());
    }
}
BENCHMARK(preview_opened)
    ->ArgName("bytes")
    ->Arg(64 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
