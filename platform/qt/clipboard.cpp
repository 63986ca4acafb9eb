// The clipboard of the Linux program. On X11 a selection lives only as long as its owner: Qt hands
// it to a clipboard manager when one runs, and where none does, `xclip` takes the text over at the
// end of the program and keeps serving it until another program takes the clipboard (where a
// manager runs, it then keeps the text from xclip).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <cerrno>

#include "platform/codepage/codepage.hpp"
#include "platform/qt/services.hpp"

extern char** environ;

namespace bidloom::platform::qt {

struct services::clipboard_state {
    QString placed;
    bool has_placed = false;
};

services::services() : clipboard_(std::make_unique<clipboard_state>()) {}

services::~services() = default;

clipboard_result services::put_on_clipboard(std::string_view text) {
    const std::u16string unicode = cp932_to_utf16(text.substr(0, text.find('\0')));
    const QString content(reinterpret_cast<const QChar*>(unicode.data()),
                          static_cast<qsizetype>(unicode.size()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(content, QClipboard::Clipboard);
    // Qt reports no failure of its own; a clipboard that does not give the text back was not set.
    if (clipboard->text(QClipboard::Clipboard) != content) return clipboard_result::busy;
    clipboard_->placed = content;
    clipboard_->has_placed = true;
    return clipboard_result::placed;
}

namespace {

void hand_to_xclip(const QString& text) {
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        posix_spawn_file_actions_adddup2(&actions, null, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, null, STDERR_FILENO);
    }
    char program[] = "xclip";
    char selection_option[] = "-selection";
    char selection[] = "clipboard";
    char in_option[] = "-i";
    char* arguments[] = {program, selection_option, selection, in_option, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (null >= 0) ::close(null);
    if (spawned != 0) {
        ::close(input[1]);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    const char* at = utf8.constData();
    qsizetype left = utf8.size();
    while (left > 0) {
        const ssize_t written = ::write(input[1], at, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        at += written;
        left -= written;
    }
    ::close(input[1]);
    // xclip reads its input, then leaves a child of its own in the background to serve the
    // clipboard; the first process ends at once.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void services::keep_clipboard() {
    if (!clipboard_->has_placed || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Another program has taken the clipboard since: its content is not this program's to keep.
    if (!clipboard->ownsClipboard()) return;
    hand_to_xclip(clipboard_->placed);
}

}  // namespace bidloom::platform::qt
