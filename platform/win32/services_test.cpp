// The Windows services: files, clipboard, own path and date.

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure.hpp"
#include "platform/win32/files.hpp"
#include "platform/win32/module_path.hpp"
#include "platform/win32/services.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {
namespace {

namespace fs = std::filesystem;

std::string content_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Through the stream's buffer, not byte by byte: the large files' tests read a hundred
    // mebibytes, which an unoptimised byte loop takes tens of seconds for.
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

void write(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A path for a failure's message: its ASCII characters, "?" for the others.
std::string narrow_for_trace(std::wstring_view path) {
    std::string text;
    for (const wchar_t c : path) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
}

int error_of(auto&& operation) {
    try {
        operation();
    } catch (const failure& f) {
        return f.error_number;
    }
    return 0;
}

class ServicesTest : public ::testing::Test {
  protected:
    services system;
    fs::path folder;

    void SetUp() override {
        // A folder name with a double-byte character whose second byte is a backslash (ソ).
        folder = fs::temp_directory_path() /
                 (L"bidloom-services-\x30BD-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(folder))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder);
    }
    std::size_t files_in_folder() {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

TEST_F(ServicesTest, ReplaceWritesExactlyTheBytesWhetherOrNotTheFileExisted) {
    const fs::path file = folder / L"bdl_html.txt";
    const std::string first("abc<BR>\r\n\0\x1A\x83\x5C", 14);
    replace_file(file, first);
    EXPECT_EQ(content_of(file), first);
    write(file, std::string(100000, 'x'));
    replace_file(file, "short");
    EXPECT_EQ(content_of(file), "short");
    replace_file(file, "");
    EXPECT_EQ(content_of(file), "");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(files_in_folder(), 1u) << "a temporary file was left behind";
}

TEST_F(ServicesTest, ReplaceWorksWhileAnotherProgramReadsTheFile) {
    const fs::path file = folder / L"bdl_text.txt";
    write(file, "old");
    HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    replace_file(file, "new");
    CloseHandle(reader);
    EXPECT_EQ(content_of(file), "new");
}

// The new content is a new file; it takes the old one's attributes, as a replacement keeps them.
TEST_F(ServicesTest, AReplacedFileKeepsItsAttributes) {
    const fs::path file = folder / L"bdl_text.txt";
    write(file, "old");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    replace_file(file, "new");
    EXPECT_EQ(content_of(file), "new");
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(files_in_folder(), 1u);
}

// A file's access list in the system's text for it; empty where it cannot be read.
std::wstring access_list(const fs::path& file) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    std::wstring result;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

// A file that only its owner may open (a list of that one entry, protected from the folder's)
// keeps that list when it is replaced: nobody else may read the new content either. (Under Wine
// the list is the file's Unix permissions, rwx for the owner and nothing for the others.)
TEST_F(ServicesTest, AReplacedPrivateFileKeepsItsAccessList) {
    const fs::path file = folder / L"bdl_text.txt";
    write(file, "old");
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    alignas(TOKEN_USER) unsigned char user[256] = {};
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
    CloseHandle(token);
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid));
    const std::wstring only_the_owner = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        only_the_owner.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    ASSERT_TRUE(SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor));
    LocalFree(descriptor);
    const std::wstring before = access_list(file);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.find(L";WD)"), std::wstring::npos) << narrow_for_trace(before);

    replace_file(file, "new");

    EXPECT_EQ(content_of(file), "new");
    EXPECT_EQ(access_list(file), before) << narrow_for_trace(access_list(file));
    EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(ServicesTest, ReplaceWithARelativeNameLandsInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    write("bdl_text.txt", "old");
    replace_file(L"bdl_text.txt", "new");
    fs::current_path(before);
    EXPECT_EQ(content_of(folder / L"bdl_text.txt"), "new");
}

TEST_F(ServicesTest, AReadOnlyTargetStaysReadOnlyAndIsReported) {
    const fs::path file = folder / L"bdl_text.txt";
    write(file, "kept");
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(error_of([&] { replace_file(file, "lost"); }), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(content_of(file), "kept");
    EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(ServicesTest, AMissingFolderIsReportedWithTheSystemsNumberAndText) {
    try {
        replace_file(folder / L"missing" / L"bdl_text.txt", "x");
        FAIL() << "no failure";
    } catch (const failure& f) {
        EXPECT_TRUE(f.error_number == ERROR_PATH_NOT_FOUND || f.error_number == ERROR_DIRECTORY)
            << f.error_number;
        EXPECT_EQ(f.explanation, explanation_of(static_cast<unsigned long>(f.error_number)));
    }
}

TEST_F(ServicesTest, ReadGivesEveryByteAndSharesTheFileWithWriters) {
    const fs::path file = folder / L"\x5546\x54C1.txt";  // 商品.txt
    const std::string bytes("a\r\nb\0c\x1A", 7);
    write(file, bytes);
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(system.read_file(file), bytes);
    CloseHandle(writer);
    write(file, "");
    EXPECT_EQ(system.read_file(file), "");
}

TEST_F(ServicesTest, ReadingAMissingFileFailsWithFileNotFoundAndItsExplanation) {
    try {
        system.read_file(folder / L"none.txt");
        FAIL() << "no failure";
    } catch (const failure& f) {
        EXPECT_EQ(f.error_number, ERROR_FILE_NOT_FOUND);
        EXPECT_FALSE(f.explanation.empty());
        EXPECT_NE(f.explanation.back(), '\n');
    }
}

// The second file of a pair that cannot take its place (its name taken by a folder once both were
// staged): the first file is the old one again, with its attributes, or gone where there was none;
// no temporary or backup file stays.
TEST_F(ServicesTest, APairWhoseSecondCannotBeReplacedPutsTheFirstBack) {
    for (const bool first_existed : {true, false}) {
        SCOPED_TRACE(first_existed ? "an earlier text file" : "no earlier text file");
        const fs::path text = folder / L"bdl_text.txt";
        const fs::path html = folder / L"bdl_html.txt";
        if (first_existed) {
            write(text, "earlier text");
            ASSERT_TRUE(SetFileAttributesW(text.c_str(), FILE_ATTRIBUTE_HIDDEN));
        }
        {
            const auto first = system.stage_file(text, "new text");
            const auto second = system.stage_file(html, "new html");
            fs::create_directories(html / L"kept");
            try {
                system.replace_pair(*first, *second);
                FAIL() << "the HTML file took a folder's place";
            } catch (const pair_failure& error) {
                EXPECT_TRUE(error.second);
                EXPECT_EQ(error.explanation,
                          explanation_of(static_cast<unsigned long>(error.error_number)));
            }
        }
        if (first_existed) {
            EXPECT_EQ(content_of(text), "earlier text");
            EXPECT_TRUE(GetFileAttributesW(text.c_str()) & FILE_ATTRIBUTE_HIDDEN);
        } else {
            EXPECT_FALSE(fs::exists(text));
        }
        EXPECT_EQ(files_in_folder(), first_existed ? 2u : 1u);
        fs::remove_all(html);
        SetFileAttributesW(text.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove(text);
    }
}

TEST_F(ServicesTest, APairReplacesBothFilesOnlyOnceBothAreWritten) {
    write(folder / L"bdl_text.txt", "earlier text");
    {
        const auto first = system.stage_file(folder / L"bdl_text.txt", "new text");
        const auto second = system.stage_file(folder / L"bdl_html.txt", "new html");
        EXPECT_EQ(content_of(folder / L"bdl_text.txt"), "earlier text");
        EXPECT_FALSE(fs::exists(folder / L"bdl_html.txt"));
        system.replace_pair(*first, *second);
    }
    EXPECT_EQ(content_of(folder / L"bdl_text.txt"), "new text");
    EXPECT_EQ(content_of(folder / L"bdl_html.txt"), "new html");
    EXPECT_EQ(files_in_folder(), 2u);
}

std::wstring known_folder(REFKNOWNFOLDERID id) {
    PWSTR found = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found))) folder = found;
    CoTaskMemFree(found);
    return folder;
}

// Under Wine, the name of a folder on the Z: drive, which shows the whole Unix file system and so
// every other drive's folders once more; empty elsewhere.
std::wstring through_the_unix_drive(const std::wstring& folder) {
    using unix_name_of = char* (*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<unix_name_of>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return {};
    char* name = unix_name(folder.c_str());
    if (name == nullptr) return {};
    std::wstring through = L"Z:";
    for (const char* at = name; *at != '\0'; ++at)
        through += *at == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*at));
    HeapFree(GetProcessHeap(), 0, name);
    return through;
}

// A program under "Program Files" is installed however the folder's name is spelt, or by whatever
// other name the system reaches it, and so is one in a folder of that name on another drive; one
// beside it or elsewhere is not.
TEST(InstalledCopy, IsAProgramUnderProgramFiles) {
    const std::wstring programs = known_folder(FOLDERID_ProgramFiles);
    const std::wstring programs_x86 = known_folder(FOLDERID_ProgramFilesX86);
    ASSERT_FALSE(programs.empty());
    std::wstring upper = programs;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    wchar_t short_name[MAX_PATH] = {};
    const DWORD short_length = GetShortPathNameW(programs.c_str(), short_name, MAX_PATH);
    struct example {
        std::wstring folder;
        bool installed;
    };
    std::vector<example> examples = {
        {programs + L"\\Bidloom\\", true},
        {programs + L"\\", true},
        {programs + L"\\Vendor\\Bidloom 1.2\\", true},
        {upper + L"\\BIDLOOM\\", true},
        {L"\\\\?\\" + programs + L"\\Bidloom\\", true},
        {programs + L"/Bidloom/", true},
        {programs + L" Old\\Bidloom\\", false},
        {programs.substr(0, programs.size() - 1) + L"\\", false},
        {L"C:\\Tools\\Bidloom\\", false},
        // A folder for programs on another drive, as installers make one there.
        {L"D:\\Program Files\\Bidloom\\", true},
        {L"E:\\program files (x86)\\Vendor\\Bidloom\\", true},
        {L"D:\\Program Files Old\\Bidloom\\", false},
        {L"D:\\ProgramFiles\\Bidloom\\", false},
        {L"D:\\Shop\\Program Files.txt\\", false},
        {fs::temp_directory_path().native() + L"Bidloom\\", false},
    };
    if (!programs_x86.empty()) examples.push_back({programs_x86 + L"\\Bidloom\\", true});
    if (short_length > 0 && short_length < MAX_PATH) {
        examples.push_back({std::wstring(short_name) + L"\\", true});
    }
    if (const std::wstring unix_drive = through_the_unix_drive(programs); !unix_drive.empty()) {
        examples.push_back({unix_drive + L"\\", true});
        examples.push_back({unix_drive + L" Old\\", false});
    }
    for (const example& each : examples) {
        EXPECT_EQ(is_installed_copy(each.folder), each.installed) << narrow_for_trace(each.folder);
    }
}

// The attempt to create a file leaves nothing behind; a folder that cannot be reached (missing, or
// a name too long for it) is one where no file can be made, so that the files go to the data
// folder rather than nowhere.
TEST_F(ServicesTest, WhereFilesMayBeCreatedIsFoundOutWithoutATrace) {
    const std::wstring here = folder.native() + L"\\";
    EXPECT_TRUE(may_create_files_in(here));
    EXPECT_EQ(files_in_folder(), 0u);
    EXPECT_FALSE(may_create_files_in(here + L"missing\\"));
    EXPECT_FALSE(may_create_files_in(here + std::wstring(300, L'n') + L"\\"));
    EXPECT_EQ(files_in_folder(), 0u);
}

TEST_F(ServicesTest, TheDataFolderIsBidloomInLocalAppDataAndIsMadeWithItsParents) {
    EXPECT_EQ(user_data_folder(), known_folder(FOLDERID_LocalAppData) + L"\\Bidloom\\");
    const std::wstring nested = folder.native() + L"\\a\\b\\Bidloom\\";
    make_folder(nested);
    EXPECT_TRUE(fs::is_directory(nested));
    make_folder(nested);
    EXPECT_NE(error_of([&] { make_folder(L"Q:\\no-such-drive\\Bidloom\\"); }), 0);
}

// Every byte in pieces no larger than asked, whatever the writer takes of each; a writer that
// takes nothing ends the loop with a failure.
TEST(WriteInPieces, EveryByteInPiecesBelowTheLimitAndShortWritesContinued) {
    static_assert(write_piece_bytes < (std::size_t{1} << 31));
    std::string bytes(1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    std::string written;
    std::size_t largest = 0;
    std::size_t calls = 0;
    write_in_pieces(bytes, 64, [&](std::string_view piece) {
        largest = std::max(largest, piece.size());
        // Every third call takes only part of its piece.
        const std::size_t taken = ++calls % 3 == 0 ? piece.size() / 2 + 1 : piece.size();
        written.append(piece.substr(0, taken));
        return taken;
    });
    EXPECT_EQ(written, bytes);
    EXPECT_EQ(largest, 64u);

    EXPECT_EQ(error_of([&] {
                  write_in_pieces(bytes, 64, [](std::string_view) { return std::size_t{0}; });
              }),
              ERROR_WRITE_FAULT);
}

std::string clipboard_bytes(UINT format) {
    std::string bytes;
    if (!OpenClipboard(nullptr)) return "(not opened)";
    HANDLE data = GetClipboardData(format);
    if (data != nullptr) {
        const auto* start = static_cast<const char*>(GlobalLock(data));
        bytes.assign(start, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

TEST_F(ServicesTest, ClipboardGetsTheBytesTheUnicodeTextAndTheJapaneseLocale) {
    const std::string html = "\x90\xC2<BR>\r\n\xB8\xD8";  // 青<BR> CR LF ｸﾘ
    ASSERT_EQ(system.put_on_clipboard(html), clipboard_result::placed);
    const std::string ansi = clipboard_bytes(CF_TEXT);
    ASSERT_GT(ansi.size(), html.size());
    EXPECT_EQ(ansi.substr(0, html.size() + 1), html + '\0');
    const std::string unicode = clipboard_bytes(CF_UNICODETEXT);
    const std::wstring expected = L"\x9752<BR>\r\n\xFF78\xFF98";
    ASSERT_GE(unicode.size(), (expected.size() + 1) * 2);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(unicode.data())), expected);
    const std::string locale = clipboard_bytes(CF_LOCALE);
    ASSERT_GE(locale.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(locale.data()), 0x0411u);
}

TEST_F(ServicesTest, ABusyClipboardIsTriedForAboutASecondAndReportedBusy) {
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
        OpenClipboard(owner);
        SetEvent(opened);
        WaitForSingleObject(release, 10000);
        CloseClipboard();
        DestroyWindow(owner);
    });
    WaitForSingleObject(opened, 10000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(system.put_on_clipboard("x"), clipboard_result::busy);
    const auto waited = std::chrono::steady_clock::now() - start;
    SetEvent(release);
    holder.join();
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_LE(waited, std::chrono::milliseconds(3000));
    CloseHandle(opened);
    CloseHandle(release);
}

TEST_F(ServicesTest, OwnPathNamesThisProgramAndTodayIsTheLocalDate) {
    const fs::path own = system.own_path();
    EXPECT_TRUE(own.is_absolute());
    EXPECT_EQ(own.filename(), L"win32_layer_test.exe");
    EXPECT_TRUE(fs::exists(own));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const local_date today = system.today();
    EXPECT_EQ(today.year, now.wYear);
    EXPECT_EQ(today.month, now.wMonth);
    EXPECT_EQ(today.day, now.wDay);
}

// A GetModuleFileNameW that knows the path below and behaves as the system's does: a buffer too
// small gets the path cut, with the buffer's size as the answer.
std::wstring queried_path;
std::vector<DWORD> asked_sizes;
DWORD WINAPI fake_module_file_name(HMODULE, LPWSTR buffer, DWORD size) {
    asked_sizes.push_back(size);
    if (queried_path.empty()) return 0;
    if (queried_path.size() >= size) {
        queried_path.copy(buffer, size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    queried_path.copy(buffer, queried_path.size());
    buffer[queried_path.size()] = L'\0';
    return static_cast<DWORD>(queried_path.size());
}

TEST(ModulePath, TheBufferGrowsUntilALongPathFits) {
    struct {
        std::size_t length;
        std::size_t queries;
    } const cases[] = {{20, 1}, {259, 1}, {260, 2}, {600, 3}, {32767, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        queried_path = L"C:\\" + std::wstring(c.length - 9, L'a') + L"\\X.EXE";
        asked_sizes.clear();
        ASSERT_EQ(queried_path.size(), c.length);
        const std::wstring path = module_path(fake_module_file_name);
        EXPECT_EQ(path.size(), c.length);
        EXPECT_TRUE(path == queried_path);
        EXPECT_EQ(asked_sizes.size(), c.queries);
    }
}

TEST(ModulePath, NoAnswerOrAPathBeyondTheLongestGivesNothing) {
    queried_path.clear();
    EXPECT_TRUE(module_path(fake_module_file_name).empty());
    queried_path = std::wstring(40000, L'a');
    asked_sizes.clear();
    EXPECT_TRUE(module_path(fake_module_file_name).empty());
    EXPECT_EQ(asked_sizes.back(), 32768u);
}

}  // namespace
}  // namespace bidloom::platform::win32
