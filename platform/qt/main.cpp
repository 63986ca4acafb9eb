// Bidloom on Linux: MAINFORM in Qt, the program on it, and the clipboard kept after the end.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/run.hpp"
#include "bidloom_version.h"
#include "platform/posix/files.hpp"
#include "platform/posix/process.hpp"
#include "platform/qt/services.hpp"
#include "platform/qt/window.hpp"

namespace {

// The usage, with the two folders where Confirm may write as they are for this user.
void print_usage() {
    const std::filesystem::path own_file = bidloom::platform::posix::own_path();
    const std::string own_folder = own_file.empty() ? "?" : (own_file.parent_path() / "").native();
    const std::string data_folder = bidloom::platform::posix::user_data_folder().native();
    std::printf(
        "Usage: bidloom [FILE]\n"
        "       bidloom --help | --version\n"
        "\n"
        "Bidloom turns an item description, typed as plain text, into HTML for an auction\n"
        "site's listing form. FILE (Shift-JIS, UTF-8 or UTF-16) is loaded into the edit box at\n"
        "start (a file named --help loads as ./--help).\n"
        "\n"
        "\u78ba\u8a8d (Confirm) puts the HTML on the clipboard and writes two files, replacing\n"
        "what was there: bdl_text.txt (the text as typed) and bdl_html.txt (the HTML), both\n"
        "Shift-JIS with CR LF line ends. They go into the folder of the program's own file when\n"
        "you can create files there, otherwise into your own data folder,\n"
        "${XDG_DATA_HOME:-$HOME/.local/share}/bidloom/, made when first needed. Both files\n"
        "always go to the same folder. For you now:\n"
        "  the program's folder: %s\n"
        "  your data folder:     %s\n"
        "\n"
        "See bidloom(1) and /usr/share/doc/bidloom/ for more.\n",
        own_folder.c_str(), data_folder.empty() ? "(none: no home folder)" : data_folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they need no display; a file of either name still loads
    // as ./--version or ./--help.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("bidloom %s\n", BIDLOOM_VERSION);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        print_usage();
        return 0;
    }
    QApplication application(argc, argv);
    // The program ends through its own end operation, never because a window was closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own words (the edit box's menu) in the seller's language, where Debian's translations
    // are installed; the question boxes name their buttons themselves (window.cpp).
    QTranslator qt_words;
    if (qt_words.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qt_words);
    }
    // Qt has taken its own options out of argv; the first remaining argument names the file to
    // load.
    const std::string argument = argc > 1 ? argv[1] : "";
    bidloom::platform::qt::services system;
    int status = 0;
    {
        bidloom::platform::qt::window window;
        status = bidloom::app::run(window, system, argument);
    }
    system.keep_clipboard();
    return status;
}
