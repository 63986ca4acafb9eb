#pragma once
// The operating-system services that the program uses besides the window.
// Paths are native paths (wide characters on Windows, bytes on Linux), never code page 932 strings.

#include <filesystem>
#include <string>
#include <string_view>

namespace bidloom::platform {

struct local_date {
    int year;
    int month;
    int day;
};

enum class clipboard_result { placed, busy };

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

    // The whole content of an existing file, opened read-only with others free to read and write
    // it.
    virtual std::string read_file(const std::filesystem::path& file) = 0;

    // Replaces the file's content by the bytes in one step: the old content or the new one is
    // there, never a part of either.
    virtual void replace_file(const std::filesystem::path& file, std::string_view bytes) = 0;

    // The folder that the program's two files go to, ending with its separator: `program_folder`,
    // that of the program's own file, where the user can create a file in it; where the system
    // refuses that (no permission, a read-only medium), the user's own data folder for the program,
    // made when missing. An attempt to create a file of the program's own, removed at once, finds
    // out which. Throws platform::failure when the attempt fails otherwise (a full disk, say) or
    // the data folder cannot be made.
    virtual std::filesystem::path::string_type output_folder(
        const std::filesystem::path::string_type& program_folder) = 0;
};

}  // namespace bidloom::platform
