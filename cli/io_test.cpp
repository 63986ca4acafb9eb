/*
 * Checks what happens when a file changes between its opening and its reading, and which files
 * count as the same. The first test opens a generated text, alters the file on disk, then runs the
 * whole conversion on the source opened earlier, so the refusal is seen as a user would get it. It
 * ends by asking the source directly for bytes past its old end. The second test compares the ids
 * of opened files.
 */
#include "cli/io.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "cli/pipeline.hpp"
#include "text/testing/fixtures.hpp"

namespace bidloom::cli {
namespace {

namespace fs = std::filesystem;

// Without a mode the file is emptied first; std::ios::app adds to its end. The stream closes on
// return, so the bytes are in the file before the next step.
void write_file(const fs::path& path, std::string_view bytes, std::ios::openmode mode = {}) {
    std::ofstream out(path, std::ios::binary | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A listing of several blocks.
std::string listing() {
    // Whole lines of 23 bytes are added until 3 MiB is reached: 136,771 lines, 3,145,733 bytes.
    std::string text;
    while (text.size() < (std::size_t{3} << 20)) text += "\x81\x94line of a listing\x81\x94\r\n";
    return text;
}

// A file written between its opening and its reading is refused, whatever was done to it; nothing
// is read past the size that it had when it was opened.
TEST(Input, AFileThatChangesWhileItIsReadIsRefused) {
    const testing::temporary_folder folder;
    const fs::path file = folder.path() / "listing.txt";
    const std::string text = listing();
    struct change {
        const char* what;
        std::function<void()> make;
    };
    const change changes[] = {
        {"nothing", [] {}},
        {"cut short", [&] { fs::resize_file(file, 1 << 20); }},
        {"cut to nothing", [&] { fs::resize_file(file, 0); }},
        {"grown", [&] { write_file(file, "more\r\n", std::ios::app); }},
        {"written over in its own size",
         [&] {
             write_file(file, std::string(text.size(), 'x'));
             // The size gives nothing away here, and a rewrite soon after the opening could leave
             // the same write time on a coarse clock, so the time is moved on by an hour.
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
         }},
    };
    // Execute alone goes straight to the output; the default holds it, or reads the file twice
    // where it is larger than that bound.
    const std::pair<conversion, std::size_t> ways[] = {
        {conversion::breaks_only, std::size_t{128} << 20},
        {conversion::execute_and_convert, std::size_t{128} << 20},
        {conversion::execute_and_convert, 0},
    };
    for (const auto& [what, hold_limit] : ways) {
        options chosen;
        chosen.what = what;
        for (const change& c : changes) {
            // Written anew each time, as the change before it left the file altered.
            write_file(file, text);
            opened_input input = open_input(file.string());
            ASSERT_TRUE(input.source);
            EXPECT_TRUE(input.id);
            // After the opening and before the conversion's first read: the source already holds
            // the old size.
            c.make();
            conversion_settings settings;
            settings.input_name = "listing.txt";
            settings.piece_size = 64 << 10;
            settings.hold_limit = hold_limit;
            std::size_t written = 0;
            const stream_outcome outcome =
                stream_conversion(*input.source, chosen, settings, [&](std::string_view bytes) {
                    written += bytes.size();
                    return true;
                });
            // The control case: an untouched file must convert, or the refusals below would prove
            // nothing.
            if (std::string_view(c.what) == "nothing") {
                EXPECT_EQ(outcome.status, success) << outcome.message;
                EXPECT_GT(written, text.size());
                continue;
            }
            EXPECT_EQ(outcome.status, bad_input) << c.what;
            EXPECT_EQ(outcome.message, "bidloom-convert: listing.txt changed while it was read\n")
                << c.what;
        }
    }
    // The size seen at opening bounds every read.
    write_file(file, text);
    const opened_input input = open_input(file.string());
    write_file(file, "more\r\n", std::ios::app);
    EXPECT_EQ(input.source->size(), text.size());
    char bytes[64];
    // 64 bytes are asked for and 16 lie there by now, but only the 10 before the old end may come.
    EXPECT_EQ(input.source->read_at(text.size() - 10, bytes, sizeof bytes), 10u);
    EXPECT_EQ(input.source->read_at(text.size(), bytes, sizeof bytes), 0u);
}

TEST(Input, RegularFilesAreKnownByTheirIdentity) {
    const testing::temporary_folder folder;
    const fs::path a = folder.path() / "a.txt";
    const fs::path b = folder.path() / "b.txt";
    write_file(a, "a\r\n");
    write_file(b, "a\r\n");
    const opened_input first = open_input(a.string());
    const opened_input again = open_input(a.string());
    const opened_input other = open_input(b.string());
    // Stops the test here if an id is missing, since the lines below dereference them.
    ASSERT_TRUE(first.id && again.id && other.id);
    EXPECT_EQ(*first.id, *again.id);
    EXPECT_NE(*first.id, *other.id);
    // A second name for the same file must give the same id, while b.txt, with equal bytes, must
    // not.
    fs::create_hard_link(a, folder.path() / "link.txt");
    EXPECT_EQ(*open_input((folder.path() / "link.txt").string()).id, *first.id);
}

}  // namespace
}  // namespace bidloom::cli
