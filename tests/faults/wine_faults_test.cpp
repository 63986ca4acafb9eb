// Faults on Windows (under Wine) with the real services of bidloom.exe under the program and the
// window held in memory: the clipboard held by another program for a moment and for long, an output
// file that another program holds open without sharing or that is read-only, a directory named as
// the file, names in double-byte characters. Each time the program says what happened, and the
// seller's text stays in the window or reaches both files.

#include <windows.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "app/run.hpp"
#include "platform/win32/files.hpp"
#include "platform/win32/services.hpp"
#include "tests/faults/holder.hpp"
#include "tests/program/program_fixture.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::testing {
namespace {

using platform::answer;

// The real services, with the program's own file in the test's folder.
class services_in_folder final : public platform::services {
  public:
    std::filesystem::path own_file;
    platform::win32::services real;

    std::filesystem::path own_path() override { return own_file; }
    std::string program_text(std::u16string_view text) override { return real.program_text(text); }
    std::string path_text(const std::filesystem::path& path) override {
        return real.path_text(path);
    }
    platform::local_date today() override { return {2001, 7, 24}; }
    platform::clipboard_result put_on_clipboard(std::string_view text) override {
        return real.put_on_clipboard(text);
    }
    std::string read_file(const std::filesystem::path& file) override {
        return real.read_file(file);
    }
    std::unique_ptr<platform::staged_file> stage_file(const std::filesystem::path& file,
                                                      std::string_view bytes) override {
        return real.stage_file(file, bytes);
    }
    void replace_pair(platform::staged_file& first, platform::staged_file& second) override {
        real.replace_pair(first, second);
    }
    bool is_installed_copy(const std::filesystem::path::string_type& program_folder) override {
        return real.is_installed_copy(program_folder);
    }
    bool may_create_files_in(const std::filesystem::path::string_type& folder) override {
        return real.may_create_files_in(folder);
    }
    std::filesystem::path user_data_folder() override { return real.user_data_folder(); }
    void make_folder(const std::filesystem::path& folder) override { real.make_folder(folder); }
};

std::optional<std::string> clipboard_text() {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = std::string(static_cast<const char*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void set_clipboard_text(const char* text) {
    OpenClipboard(nullptr);
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(memory), text, std::strlen(text) + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

class wine_faults : public ::testing::Test {
  protected:
    wine_faults() {
        system.own_file = folder.path() / "bidloom.exe";
        set_clipboard_text("before");
    }

    int run(const std::filesystem::path& file_name = {}) {
        return app::run(window, system, file_name.native());
    }
    std::filesystem::path in_folder(std::string_view name) const {
        return system.own_file.parent_path() / name;
    }
    std::optional<std::string> file(std::string_view name) const {
        std::ifstream input(in_folder(name), std::ios::binary);
        if (!input) return std::nullopt;
        std::ostringstream bytes;
        bytes << input.rdbuf();
        return bytes.str();
    }
    void write_file(const std::filesystem::path& path, std::string_view bytes) const {
        std::ofstream output(path, std::ios::binary);
        output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The seller's listing, executed and confirmed; `meanwhile` runs just before Confirm.
    void type_execute_confirm(std::function<void()> meanwhile) {
        window.seller.type(sjis(u"＃新品＃未開封"));
        window.seller.press("BT_1");
        window.seller.click("T_CNVGO");
        window.seller.meanwhile(std::move(meanwhile));
        window.seller.press("BT_1");
    }

    temporary_folder folder;
    memory_window window;
    services_in_folder system;
    const std::string typed = sjis(u"＃新品＃未開封");
    const std::string html = sjis(u"<B>新品</B>未開封<BR>\r\n");
};

TEST_F(wine_faults, a_clipboard_held_for_a_moment_is_filled_on_a_later_try) {
    holder other(L"clipboard 300");
    type_execute_confirm([&] { ASSERT_TRUE(other.holds()); });
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(window.messages.empty());
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].text, sjis(u"転送しました。終了しますか？"));
    other.finish();
    EXPECT_EQ(clipboard_text(), html);
    EXPECT_EQ(file("bdl_text.txt"), typed);
    EXPECT_EQ(file("bdl_html.txt"), html);
}

TEST_F(wine_faults, a_clipboard_held_for_long_is_reported_and_the_files_are_written) {
    holder other(L"clipboard 3000");
    type_execute_confirm([&] { ASSERT_TRUE(other.holds()); });

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(), 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].caption, "Lotwright(Light) Ver1.0 ");
    EXPECT_EQ(window.messages[0].text, sjis(u"クリップボードに転送できませんでした。"));
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(file("bdl_text.txt"), typed);
    EXPECT_EQ(file("bdl_html.txt"), html);
    EXPECT_EQ(window.text("ED_FORM"), html);
    // The program gave up after about a second rather than waiting out the other program's 3 s.
    EXPECT_LT(took.count(), 2.9);
    other.finish();
    EXPECT_EQ(clipboard_text(), "before");
}

TEST_F(wine_faults, an_output_file_held_without_sharing_is_reported_and_the_text_stays) {
    write_file(in_folder("bdl_text.txt"), "earlier text");
    write_file(in_folder("bdl_html.txt"), "earlier");
    // Held until the seller has seen the notice: longer than the program tries again.
    holder other(L"file \"" + in_folder("bdl_html.txt").native() + L"\"");
    type_execute_confirm([&] { ASSERT_TRUE(other.holds()); });
    window.seller.meanwhile([&] {
        // The pair is the old one: the text file was put back, and nothing else is left.
        EXPECT_EQ(file("bdl_text.txt"), "earlier text");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                                std::filesystem::directory_iterator()),
                  2);
        other.finish();
    });
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(told_system_error(window, ERROR_SHARING_VIOLATION));
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(file("bdl_text.txt"), typed);
    EXPECT_EQ(file("bdl_html.txt"), html);
}

TEST_F(wine_faults, a_read_only_output_file_is_kept_and_the_text_stays) {
    write_file(in_folder("bdl_html.txt"), "earlier");
    ASSERT_TRUE(SetFileAttributesW(in_folder("bdl_html.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    type_execute_confirm([] {});
    window.answers.push_back(answer::no);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(told_system_error(window, ERROR_ACCESS_DENIED));
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(file("bdl_html.txt"), "earlier");
    EXPECT_EQ(window.text("ED_FORM"), html);
    SetFileAttributesW(in_folder("bdl_html.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(wine_faults, a_directory_named_as_the_file_ends_start_up_with_the_system_error) {
    std::filesystem::create_directory(folder.path() / "listing");
    EXPECT_EQ(run(folder.path() / "listing"), 1);
    EXPECT_TRUE(told_system_error(window, ERROR_ACCESS_DENIED));
    EXPECT_EQ(window.text("ED_FORM"), "");
}

// Runs a program of the system underneath Wine (`ln -s`, `mkfifo`, `rm`) on the Unix name of
// `file` after its arguments, and waits until `done` says it has done its work; false without
// Wine.
bool made_by_the_system(const std::wstring& program, const std::string& arguments,
                        const std::filesystem::path& file, const std::function<bool()>& done) {
    using unix_name_function = char*(CDECL*)(LPCWSTR);
    const auto unix_name = reinterpret_cast<unix_name_function>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return false;
    char* file_name = unix_name(file.c_str());
    if (file_name == nullptr) return false;
    const std::string command = "program " + arguments + " \"" + file_name + "\"";
    HeapFree(GetProcessHeap(), 0, file_name);
    std::wstring wide_command(command.begin(), command.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), wide_command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine does not wait for a process of the system's own: the file is there once it is.
    for (int tries = 0; tries < 500; ++tries) {
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

// A symbolic link of the system under Wine (made by ln -s), which Windows programs there see as the
// file it names; removed again at the end (std::filesystem::remove_all does not end on one).
class system_link {
  public:
    system_link(const std::string& target, std::filesystem::path link) : link_(std::move(link)) {
        made_ = made_by_the_system(L"Z:\\bin\\ln", "-s \"" + target + "\"", link_, [&] {
            return GetFileAttributesW(link_.c_str()) != INVALID_FILE_ATTRIBUTES;
        });
    }
    system_link(const system_link&) = delete;
    system_link& operator=(const system_link&) = delete;
    ~system_link() {
        if (made_) DeleteFileW(link_.c_str());
    }
    bool made() const { return made_; }

  private:
    std::filesystem::path link_;
    bool made_ = false;
};

// The name of the file that a name reaches, links followed.
std::wstring final_path(const std::filesystem::path& name) {
    HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    wchar_t found[1024] = {};
    const DWORD length = GetFinalPathNameByHandleW(file, found, 1024, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    return length > 0 && length < 1024 ? std::wstring(found, length) : std::wstring();
}

// Every entry of the folder with its attributes and bytes (a folder's entries under its name),
// but the one skipped (a FIFO, which would wait for a writer).
std::map<std::wstring, std::string> byte_for_byte(const std::filesystem::path& where,
                                                  const std::wstring& skipped = {}) {
    std::map<std::wstring, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(where)) {
        if (!skipped.empty() && entry.path().filename() == skipped) continue;
        std::string content = std::to_string(GetFileAttributesW(entry.path().c_str()));
        if (!entry.is_directory()) {
            std::ifstream input(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << input.rdbuf();
            content += ": " + std::move(bytes).str();
        }
        state[entry.path().lexically_relative(where).native()] = content;
    }
    return state;
}

// Files of the names that temporary files of earlier versions had, and of the kind this version
// would give one, are the seller's own: no Confirm removes or changes any of them, nor a link or a
// folder of such a name. A run killed while it wrote leaves nothing to clear away.
TEST_F(wine_faults, confirm_leaves_every_file_it_did_not_make_as_it_was) {
    const std::vector<std::string> earlier_kinds = {
        "bdl1A2B.tmp",          "bdlf.tmp",
        "BDL0C0D.TMP",          "bdlCAFE.tmp",
        "bdl2024.tmp",          "BDL1.TMP",
        "bdl12345.tmp",         "bdl_probe_1_0.tmp",
        ".bdl_text.txt.ABC123", "bidloom-0123456789abcdef.tmp"};
    for (const std::string& name : earlier_kinds) {
        write_file(in_folder(name), "the seller's own " + name);
    }
    ASSERT_TRUE(SetFileAttributesW(in_folder("BDL1.TMP").c_str(), FILE_ATTRIBUTE_HIDDEN));
    std::filesystem::create_directory(in_folder("bdlF00D.tmp"));
    write_file(in_folder("bdlF00D.tmp") / "inside.txt", "kept");
    write_file(in_folder("notes.txt"), "what the link names");
    const system_link link("notes.txt", in_folder("bdlBEEF.tmp"));
    const auto before = byte_for_byte(folder.path());
    // A run killed while it wrote both files.
    holder killed(L"killed-while-staging \"" + in_folder("bdl_text.txt").native() + L"\" \"" +
                  in_folder("bdl_html.txt").native() + L"\"");
    ASSERT_TRUE(killed.holds());
    killed.finish();
    EXPECT_EQ(byte_for_byte(folder.path()), before);
    type_execute_confirm([] {});
    window.answers.push_back(answer::no);
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(window.questions.size(), 2u);
    auto after = byte_for_byte(folder.path());
    EXPECT_EQ(after.erase(L"bdl_text.txt"), 1u);
    EXPECT_EQ(after.erase(L"bdl_html.txt"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(file("bdl_text.txt"), typed);
    EXPECT_EQ(file("bdl_html.txt"), html);
    if (link.made()) {
        EXPECT_EQ(final_path(in_folder("bdlBEEF.tmp")), final_path(in_folder("notes.txt")));
    }
    SetFileAttributesW(in_folder("BDL1.TMP").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A run killed between the two replacements (here while another program holds bdl_html.txt and the
// second is tried again) loses nothing: the new text is in its place, the old HTML in its own, and
// the old text stays in the folder under a name of the program's own, not deleted with the run.
TEST_F(wine_faults, a_run_killed_between_the_two_replacements_keeps_the_old_text) {
    write_file(in_folder("bdl_text.txt"), "earlier text");
    write_file(in_folder("bdl_html.txt"), "earlier html");
    holder html_held(L"file \"" + in_folder("bdl_html.txt").native() + L"\"");
    ASSERT_TRUE(html_held.holds());
    holder killed(L"replacing \"" + in_folder("bdl_text.txt").native() + L"\" \"" +
                  in_folder("bdl_html.txt").native() + L"\"");
    ASSERT_TRUE(killed.holds());
    // Read as the other program shares it until the pair is in place, deletion included.
    const auto first_content = [&] {
        HANDLE text = CreateFileW(in_folder("bdl_text.txt").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (text == INVALID_HANDLE_VALUE) return std::string();
        std::string bytes(64, '\0');
        DWORD got = 0;
        ReadFile(text, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(text);
        bytes.resize(got);
        return bytes;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (first_content() != "the first file's new content" &&
           std::chrono::steady_clock::now() < deadline) {
        Sleep(5);
    }
    ASSERT_EQ(first_content(), "the first file's new content");
    killed.kill();
    html_held.finish();

    EXPECT_EQ(file("bdl_html.txt"), "earlier html");
    auto left = byte_for_byte(folder.path());
    EXPECT_EQ(left.erase(L"bdl_text.txt"), 1u);
    EXPECT_EQ(left.erase(L"bdl_html.txt"), 1u);
    ASSERT_EQ(left.size(), 1u);
    const std::wstring& kept = left.begin()->first;
    EXPECT_TRUE(kept.starts_with(L"bidloom-") && kept.ends_with(L".tmp") && kept.size() == 28)
        << std::filesystem::path(kept).string();
    EXPECT_TRUE(left.begin()->second.ends_with(": earlier text")) << left.begin()->second;
}

// A bdl_html.txt that is a FIFO of the system underneath (as a seller may leave one for another
// program to read) takes no content in place of its own: Confirm refuses it before it writes
// anything, the FIFO stays, the text file is not touched and the text stays in the window.
TEST_F(wine_faults, a_fifo_named_as_the_file_is_refused_and_nothing_is_touched) {
    write_file(in_folder("bdl_text.txt"), "earlier text");
    const std::filesystem::path fifo = in_folder("bdl_html.txt");
    const auto is_a_pipe = [&] {
        HANDLE opened = CreateFileW(fifo.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return false;
        const bool pipe = GetFileType(opened) == FILE_TYPE_PIPE;
        CloseHandle(opened);
        return pipe;
    };
    if (!made_by_the_system(L"Z:\\usr\\bin\\mkfifo", "", fifo, is_a_pipe)) {
        GTEST_SKIP() << "no FIFOs of the system here";
    }
    const auto before = byte_for_byte(folder.path(), L"bdl_html.txt");
    type_execute_confirm([] {});
    window.answers.push_back(answer::no);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(told_system_error(window, ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(window.text("ED_FORM"), html);
    EXPECT_TRUE(is_a_pipe());
    EXPECT_EQ(byte_for_byte(folder.path(), L"bdl_html.txt"), before);
    // Removed by the system underneath: Wine's own removal of the folder would wait on the FIFO.
    EXPECT_TRUE(made_by_the_system(L"Z:\\bin\\rm", "-f", fifo, [&] {
        return GetFileAttributesW(fifo.c_str()) == INVALID_FILE_ATTRIBUTES &&
               GetLastError() == ERROR_FILE_NOT_FOUND;
    }));
}

// bdl_text.txt and bdl_html.txt as symbolic links into another folder (the system's own under
// Wine) stay links; the files they name get the new pair, and nothing else appears there.
TEST_F(wine_faults, confirm_writes_through_links_and_keeps_them) {
    const std::filesystem::path shop = folder.path() / "shop";
    std::filesystem::create_directory(shop);
    write_file(shop / "listing.txt", "earlier text");
    write_file(shop / "listing.html", "earlier html");
    const system_link text_link("shop/listing.txt", in_folder("bdl_text.txt"));
    const system_link html_link("shop/listing.html", in_folder("bdl_html.txt"));
    if (!text_link.made() || !html_link.made()) GTEST_SKIP() << "no links of the system here";
    const std::wstring text_file = final_path(shop / "listing.txt");
    const std::wstring html_file = final_path(shop / "listing.html");
    ASSERT_EQ(final_path(in_folder("bdl_text.txt")), text_file);
    type_execute_confirm([] {});
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(final_path(in_folder("bdl_text.txt")), text_file);
    EXPECT_EQ(final_path(in_folder("bdl_html.txt")), html_file);
    EXPECT_EQ(file("shop/listing.txt"), typed);
    EXPECT_EQ(file("shop/listing.html"), html);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shop),
                            std::filesystem::directory_iterator()),
              2);
}

// A file given at start that is no file on a disk, or one larger than the window takes, ends
// start-up with the fatal-error notice at once, nothing read.
TEST_F(wine_faults, start_up_refuses_devices_pipes_and_files_too_large_for_the_window) {
    struct example {
        const char* name;
        std::filesystem::path file;
        DWORD error;
    };
    // A pipe that its server never writes to.
    const std::wstring pipe_name =
        L"\\\\.\\pipe\\bidloom-faults-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0,
                                   0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    // One byte more than the window takes, none of it written.
    const std::filesystem::path large = in_folder("large.txt");
    {
        HANDLE file = CreateFileW(large.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size{};
        size.QuadPart = static_cast<LONGLONG>(platform::win32::largest_file_bytes + 1);
        EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        CloseHandle(file);
    }
    const example examples[] = {
        {"the null device", L"NUL", ERROR_INVALID_PARAMETER},
        {"a pipe", pipe_name, ERROR_INVALID_PARAMETER},
        {"a file too large", large, ERROR_FILE_TOO_LARGE},
    };
    for (const example& each : examples) {
        SCOPED_TRACE(each.name);
        memory_window fresh;
        EXPECT_EQ(app::run(fresh, system, each.file.native()), 1);
        EXPECT_TRUE(told_system_error(fresh, static_cast<int>(each.error)));
        EXPECT_EQ(fresh.text("ED_FORM"), "");
    }
    CloseHandle(pipe);
}

// ソ and 表 end with the byte 5C, the separator of code page 932 paths.
TEST_F(wine_faults, double_byte_names_for_the_file_and_the_program_folder) {
    const std::filesystem::path beside = folder.path() / std::filesystem::path(u"ソフト表");
    std::filesystem::create_directory(beside);
    system.own_file = beside / "bidloom.exe";
    const std::filesystem::path listing = folder.path() / std::filesystem::path(u"商品説明ソ.txt");
    write_file(listing, typed);
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(listing), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(file("bdl_text.txt"), typed + "\r\n");
    EXPECT_EQ(file("bdl_html.txt"), html);
}

TEST_F(wine_faults, a_ten_mebibyte_line_reaches_both_files_whole) {
    const std::string unit = sjis(u"＃新品＃未開封 ");
    const std::string html_unit = sjis(u"<B>新品</B>未開封 ");
    std::string line, converted;
    while (line.size() < 10 * 1024 * 1024) {
        line += unit;
        converted += html_unit;
    }
    write_file(in_folder("listing.txt"), line);
    window.seller.press("BT_1");
    window.seller.click("T_CNVGO");
    window.seller.press("BT_1");
    window.answers.push_back(answer::yes);

    EXPECT_EQ(run(in_folder("listing.txt")), 0);

    EXPECT_TRUE(window.notices.empty());
    EXPECT_TRUE(file("bdl_text.txt") == line + "\r\n");
    EXPECT_TRUE(file("bdl_html.txt") == converted + "<BR>\r\n");
    EXPECT_TRUE(clipboard_text() == converted + "<BR>\r\n");
}

}  // namespace
}  // namespace bidloom::testing
