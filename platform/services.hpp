#pragma once
// The operating-system services that the program uses besides the window.
// Paths are native paths (wide characters on Windows, bytes on Linux), never code page 932 strings.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace bidloom::platform {

struct local_date {
    int year;
    int month;
    int day;
};

enum class clipboard_result { placed, busy };

// A file's new content, written and flushed to the disk in the file's folder, that has not taken
// the file's place yet. Its end leaves nothing of it unless it has.
class staged_file {
  public:
    virtual ~staged_file() = default;
};

class services {
  public:
    virtual ~services() = default;

    // The path of the program's own file. Empty when the system's query answered nothing; throws
    // platform::failure when the query itself cannot be reached.
    virtual std::filesystem::path own_path() = 0;

    // Unicode text as the program's bytes (code page 932), by the one rule of the platform's code
    // page conversion: a look-alike's code or an HTML character reference for what code page 932
    // cannot hold, never a "?".
    virtual std::string program_text(std::u16string_view text) = 0;

    // A path as the program's text, for its messages, by the same rule; where the system's path
    // cannot be decoded at all, its non-ASCII units become "?".
    virtual std::string path_text(const std::filesystem::path& path) = 0;

    // Today's date on the local calendar.
    virtual local_date today() = 0;

    // Replaces the clipboard's content by the text, retrying for about a second while another
    // program holds the clipboard.
    virtual clipboard_result put_on_clipboard(std::string_view text) = 0;

    // The whole content of an existing regular file, opened read-only with others free to read and
    // write it, in a way that never waits for a writer. Anything else (a folder, a pipe, a device)
    // and a file larger than the platform's edit box takes in seconds (its largest_file_bytes) are
    // refused before a byte is read.
    virtual std::string read_file(const std::filesystem::path& file) = 0;

    // Writes the bytes into a new file in the folder of `file` and flushes them to the disk, with
    // the permissions of the file they are to replace (a new file's where there is none). A `file`
    // that is a symbolic link stays one: the file it names takes the new content, in its own
    // folder. The new file is one that a killed run does not leave behind (one without a name, or
    // one the system deletes with the program), and nothing else in the folder is touched: no file
    // is ever removed by its name. A file that may not be replaced (read-only, say), and one that
    // is no ordinary file (a FIFO, a device, or a link to one), is refused before anything is
    // written.
    virtual std::unique_ptr<staged_file> stage_file(const std::filesystem::path& file,
                                                    std::string_view bytes) = 0;

    // Puts two staged files in their files' places as a pair, the first first, each in one step
    // (a reader sees the old content or the new one, never a part). Where the second cannot take
    // its place, the first file is put back as it was (removed where there was none), so that
    // after a failure both files are the old ones and after success both the new ones. Throws
    // pair_failure.
    virtual void replace_pair(staged_file& first, staged_file& second) = 0;

    // What the rule for the output files' folder (form/output_folder.hpp) asks of the system.

    // Whether the program whose own file lies in `program_folder` is an installed copy: one in a
    // folder of the system's installed programs (/usr/bin and its kin on Linux, "Program Files" on
    // Windows), which is no place for a user's files whoever may write there.
    virtual bool is_installed_copy(const std::filesystem::path::string_type& program_folder) = 0;

    // Whether this user may create files in the folder (a name ending with its separator). Found
    // out by creating a file of the program's own that nobody sees and that nothing has to remove,
    // even after a killed run. False where the system refuses (no permission, a read-only medium);
    // throws platform::failure where the attempt fails otherwise (a full disk, say).
    virtual bool may_create_files_in(const std::filesystem::path::string_type& folder) = 0;

    // The user's own data folder for the program, ending with its separator, whether or not it
    // exists yet. Throws platform::failure where the user has none.
    virtual std::filesystem::path user_data_folder() = 0;

    // Makes the folder and those above it that are missing, private to the user where the system
    // has such permissions. Throws platform::failure.
    virtual void make_folder(const std::filesystem::path& folder) = 0;
};

}  // namespace bidloom::platform
