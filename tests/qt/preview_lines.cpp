// qt_preview_lines FILE...: what the Qt preview window draws for the listing's HTML in each FILE
// (code page 932 bytes, as the box holds it in HTML mode), to be set beside what a browser draws.
// The preview is opened once by MAINFORM's menu item, on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another, drawn anew for each file as it follows a change of the title, and
// read back from its document.
//
// For each file, a line "# FILE", then one line of JSON (UTF-8) for each line that the preview
// drew, an array of its runs:
//   [{"text":"赤","colour":"#ff0000","weight":700,"size":19.2}, ...]
// colour as #rrggbb, weight 400 or 700, size the font size in CSS pixels; neighbouring runs of the
// same look are one run, an empty line is []. Exits 0, or 2 for a wrong call or a file that
// cannot be read, 1 when the preview did not open.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTextEdit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "form/description/window_description.hpp"
#include "platform/qt/preview.hpp"
#include "platform/qt/text_boundary.hpp"
#include "platform/qt/window.hpp"

namespace {

// The file's HTML, whatever the box holds.
struct file_source final : bidloom::platform::preview_source {
    std::string html;
    std::string preview_html(std::string_view) override { return html; }
};

QString json_string(const QString& text) {
    QString out = "\"";
    for (const QChar c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The lines that the preview drew, as JSON, through the same buffer as the files' names.
void print_lines(const QTextEdit& view) {
    for (const bidloom::platform::qt::drawn_line& line :
         bidloom::platform::qt::drawn_lines(*view.document())) {
        QStringList runs;
        for (const bidloom::platform::qt::drawn_run& run : line) {
            runs << QString("{\"text\":%1,\"colour\":\"%2\",\"weight\":%3,\"size\":%4}")
                        .arg(json_string(run.text), run.colour.name(), QString::number(run.weight),
                             QString::number(run.pixels));
        }
        const QByteArray printed = ("[" + runs.join(",") + "]\n").toUtf8();
        std::fwrite(printed.constData(), 1, static_cast<std::size_t>(printed.size()), stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: qt_preview_lines FILE...\n", stderr);
        return 2;
    }
    file_source source;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    bidloom::platform::qt::window window;
    window.attach_preview(source);
    window.process_pending();
    // The menu of MAINFORM's background, and its preview item.
    const std::u16string item =
        bidloom::platform::qt::caption_text(bidloom::form::mainform.preview_item);
    QAction* open = nullptr;
    for (QMenu* menu : window.widget(window.form())->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromStdU16String(item)) open = action;
        }
    }
    if (open == nullptr) return 1;
    open->trigger();
    window.process_pending();
    auto* view = qobject_cast<QTextEdit*>(window.preview_window());
    if (view == nullptr) return 1;

    for (int file = 1; file < argc; ++file) {
        std::ifstream in(argv[file], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qt_preview_lines: cannot read %s\n", argv[file]);
            return 2;
        }
        source.html.assign(std::istreambuf_iterator<char>(in), {});
        // A new title, which the preview follows as it follows a change of mode.
        window.set_text(window.form(), "file " + std::to_string(file));
        window.process_pending();
        std::printf("# %s\n", argv[file]);
        print_lines(*view);
    }
    return 0;
}
