// Bidloom on Linux: MAINFORM in Qt, the program on it, and the clipboard kept after the end.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/run.hpp"
#include "bidloom_version.h"
#include "platform/qt/services.hpp"
#include "platform/qt/window.hpp"

int main(int argc, char** argv) {
    // Answered before Qt starts, so that it needs no display; a file of that name still loads
    // as ./--version.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("bidloom %s\n", BIDLOOM_VERSION);
        return 0;
    }
    QApplication application(argc, argv);
    // The program ends through its own end operation, never because a window was closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own words (Yes, No, OK, Help of the message boxes) in the seller's language, where
    // Debian's translations are installed.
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
