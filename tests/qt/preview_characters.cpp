// qt_preview_characters [--phone | --width PIXELS] [--wait] FILE...: what the Qt preview window
// draws for the listing's HTML in each FILE (code page 932 bytes, as the box holds it in HTML
// mode), to be set beside what a browser draws. The preview is opened once by MAINFORM's menu item,
// on Qt's offscreen platform unless QT_QPA_PLATFORM names another, drawn anew for each file as it
// follows a change of the title, and read back from its document. --phone checks its item
// "スマホ幅";
// --width lays the listing out that many CSS pixels wide, as a window of that width does. --wait
// prints "# ready" after each file and draws the next one when a line comes on standard input,
// answering the accessibility bus meanwhile; the program ends at the end of its input.
//
// For each file, a line "# FILE", then one line for each character drawn, in the document's order,
// as tests/browser/drawn.hpp reads them:
//   cell line code colour weight italic underline strike size align
// (see drawn_character in platform/qt/preview_reading.hpp): the code point and the colour RRGGBB
// in hexadecimal, colour "-" for the page's own, italic, underline and strike 0 or 1, size in CSS
// pixels, align l, c, r or j. Exits 0, or 2 for a wrong call or a file that cannot be read, 1 when
// the preview did not open.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QSocketNotifier>
#include <QTextEdit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "form/description/window_description.hpp"
#include "platform/qt/preview.hpp"
#include "platform/qt/preview_reading.hpp"
#include "platform/qt/text_boundary.hpp"
#include "platform/qt/window.hpp"

namespace {

// The file's HTML, whatever the box holds.
struct file_source final : bidloom::platform::preview_source {
    std::string html;
    std::string preview_html(std::string_view) override { return html; }
};

void print_characters(const QTextEdit& view) {
    QByteArray out;
    for (const bidloom::platform::qt::drawn_character& c :
         bidloom::platform::qt::drawn_characters(*view.document()).characters) {
        out += QString("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                   .arg(c.cell)
                   .arg(c.line)
                   .arg(static_cast<uint>(c.code), 0, 16)
                   .arg(c.colour ? c.colour->name().mid(1).toUpper() : QString("-"))
                   .arg(c.weight)
                   .arg(c.italic ? 1 : 0)
                   .arg(c.underline ? 1 : 0)
                   .arg(c.strike ? 1 : 0)
                   .arg(std::round(c.pixels * 100) / 100)
                   .arg(QChar(c.align))
                   .toUtf8();
    }
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool phone = false;
    bool wait = false;
    int width = 0;
    int first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
        if (std::strcmp(argv[first], "--phone") == 0) {
            phone = true;
        } else if (std::strcmp(argv[first], "--wait") == 0) {
            wait = true;
        } else if (std::strcmp(argv[first], "--width") == 0 && first + 1 < argc) {
            width = std::atoi(argv[++first]);
        } else {
            first = argc;
        }
    }
    if (first >= argc) {
        std::fputs("usage: qt_preview_characters [--phone | --width PIXELS] [--wait] FILE...\n",
                   stderr);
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
    QWidget* preview = window.preview_window();
    QTextEdit* view = bidloom::platform::qt::preview_text_view(preview);
    if (view == nullptr) return 1;
    if (phone) bidloom::platform::qt::preview_phone_width(preview)->setChecked(true);
    if (width > 0) {
        // As wide as asked, with no scroll bar that would take its width from the listing.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        preview->resize(width, preview->height());
        window.process_pending();
        if (view->viewport()->width() != width) {
            std::fprintf(stderr, "qt_preview_characters: the preview is %d pixels wide, not %d\n",
                         view->viewport()->width(), width);
            return 1;
        }
    }

    // Draws the file and prints what was drawn; false where it cannot be read.
    auto show = [&](const char* name, int number) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qt_preview_characters: cannot read %s\n", name);
            return false;
        }
        source.html.assign(std::istreambuf_iterator<char>(in), {});
        // A new title, which the preview follows as it follows a change of mode.
        window.set_text(window.form(), "file " + std::to_string(number));
        window.process_pending();
        // On a busy machine a redraw takes long, and the next one waits as long again.
        while (bidloom::platform::qt::preview_redraw_due(preview)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        std::printf("# %s\n", name);
        std::fflush(stdout);
        print_characters(*view);
        if (wait) std::puts("# ready");
        std::fflush(stdout);
        return true;
    };
    if (!wait) {
        for (int file = first; file < argc; ++file) {
            if (!show(argv[file], file)) return 2;
        }
        return 0;
    }
    if (!show(argv[first], first)) return 2;
    int next = first + 1;
    int status = 0;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char got[64];
        const ssize_t read = ::read(STDIN_FILENO, got, sizeof got);
        if (read <= 0 || next >= argc) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        if (!show(argv[next], next)) {
            status = 2;
            QApplication::quit();
        }
        ++next;
    });
    QApplication::exec();
    return status;
}
