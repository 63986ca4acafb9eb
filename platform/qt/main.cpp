// Bidloom on Linux: MAINFORM in Qt, the program on it, and the clipboard kept after the end.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/run.hpp"
#include "bidloom_version.h"
#include "form/output_folder.hpp"
#include "platform/failure.hpp"
#include "platform/posix/process.hpp"
#include "platform/qt/services.hpp"
#include "platform/qt/window.hpp"

namespace {

// The folder where Confirm writes the two files for this user, by the rule Confirm itself follows;
// what keeps it from having one where it has none.
std::string files_folder() {
    const std::filesystem::path own_file = bidloom::platform::posix::own_path();
    if (own_file.empty()) return "(none: the system does not tell where this program is)";
    bidloom::platform::qt::services system;
    try {
        return bidloom::form::find_files_folder(system, (own_file.parent_path() / "").native())
            .folder;
    } catch (const bidloom::platform::failure& refused) {
        return std::string("(none: ") + std::strerror(refused.error_number) + ")";
    }
}

// The usage, with the folder where Confirm writes the files as it is for this user.
void print_usage() {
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
        "Shift-JIS with CR LF line ends, both in one folder. A program installed in a system\n"
        "folder (/usr/bin/bidloom from the package) writes them into your own data folder,\n"
        "${XDG_DATA_HOME:-$HOME/.local/share}/bidloom/, made when first needed; a copy\n"
        "elsewhere writes them beside its own file where you can create files there, and into\n"
        "your data folder otherwise. For you, this program writes them into:\n"
        "  %s\n"
        "\n"
        "See bidloom(1) and /usr/share/doc/bidloom/ for more.\n",
        files_folder().c_str());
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
