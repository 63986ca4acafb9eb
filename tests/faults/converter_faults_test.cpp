// bidloom-convert against input that no listing is: a directory, an endless device, a FIFO, and
// memory running out under a limit of the shell. Each ends with exit 2 and a message naming the
// cause, or converts in the memory that a limit leaves. The limit of `ulimit -v` needs a converter
// built without the sanitizers, which reserve more address room than any such limit.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "text/testing/fixtures.hpp"

namespace {

using bidloom::testing::read_file;

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

class converter_faults : public ::testing::Test {
  protected:
    std::string path(const char* name) const { return (folder_.path() / name).string(); }

    // Runs `command` through the shell, its standard output and error into files (standard output
    // to /dev/null where `keep_output` is false).
    run_result run(const std::string& command, bool keep_output = true) {
        const std::string out = keep_output ? "'" + path("stdout") + "'" : "/dev/null";
        const std::string line =
            "sh -c '" + command + "' >" + out + " 2>'" + path("stderr") + "' </dev/null";
        const int raw = std::system(line.c_str());
        run_result result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (keep_output) result.out = read_file(path("stdout"));
        result.err = read_file(path("stderr"));
        return result;
    }

    bidloom::testing::temporary_folder folder_;
};

const std::string convert = BIDLOOM_CONVERT;

TEST_F(converter_faults, a_directory_an_endless_device_and_a_missing_file_are_refused) {
    struct refused {
        std::string argument;
        std::string message;
    };
    const refused cases[] = {
        {folder_.path().string(),
         "bidloom-convert: cannot read " + folder_.path().string() + ": it is a directory\n"},
        // NUL bytes end no line, and are dropped: a line that never ends.
        {"/dev/zero",
         "bidloom-convert: cannot read /dev/zero: it holds a line of more than 256 "
         "MiB, more than the converter holds\n"},
        {path("missing"),
         "bidloom-convert: cannot read " + path("missing") + ": No such file or directory\n"},
    };
    for (const refused& c : cases) {
        const run_result result = run(convert + " \"" + c.argument + "\"");
        EXPECT_EQ(result.status, 2) << c.argument;
        EXPECT_EQ(result.out, "") << c.argument;
        EXPECT_EQ(result.err, c.message);
    }
}

TEST_F(converter_faults, a_fifo_is_read_as_a_pipe_is) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const run_result result = run("printf \"a\\r\\nb\" >\"" + path("fifo") + "\" & " + convert +
                                  " \"" + path("fifo") + "\"; wait");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "a<BR>\r\nb<BR>\r\n");
}

#if defined(BIDLOOM_CONVERT_UNSANITIZED)
const std::string unsanitized = BIDLOOM_CONVERT_UNSANITIZED;
#else
const std::string unsanitized = convert;
#endif

// A file cut short while the converter writes its result: the converter waits on a full pipe
// while the reader cuts the file, and then finds it shorter than it was.
TEST_F(converter_faults, a_file_cut_short_while_it_is_read_is_refused) {
    const std::string file = path("s.txt");
    const run_result result =
        run("seq 1 30000000 >\"" + file + "\"; { " + unsanitized + " \"" + file +
            "\"; echo $? >\"" + path("status") + "\"; } | { head -c 1 >/dev/null; truncate -s " +
            "1000000 \"" + file + "\"; cat >/dev/null; }");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(path("status")), "2\n");
    EXPECT_EQ(result.err, "bidloom-convert: " + file + " changed while it was read\n");
}

// The longest line held is 256 MiB, counted on the line itself before its line end.
TEST_F(converter_faults, the_line_limit_is_that_of_each_line) {
    const std::string long_line(std::size_t{256} << 20, 'x');
    {
        std::ofstream out(path("at_limit.txt"), std::ios::binary);
        out << "short\n" << long_line;
    }
    const run_result held = run(unsanitized + " \"" + path("at_limit.txt") + "\" | wc -c");
    EXPECT_EQ(held.err, "");
    EXPECT_EQ(std::stoull(held.out), 11 + long_line.size() + 6);
    {
        std::ofstream out(path("over_limit.txt"), std::ios::binary);
        out << long_line << "x\n";
    }
    std::filesystem::remove(path("at_limit.txt"));
    const run_result refused = run("{ " + unsanitized + " \"" + path("over_limit.txt") +
                                   "\"; echo $? >\"" + path("status") + "\"; } | wc -c");
    EXPECT_EQ(read_file(path("status")), "2\n");
    EXPECT_EQ(refused.out, "0\n");
    EXPECT_EQ(refused.err, "bidloom-convert: cannot read " + path("over_limit.txt") +
                               ": it holds a line of more than 256 MiB, more than the converter "
                               "holds\n");
}

#if defined(BIDLOOM_CONVERT_UNSANITIZED)

// 200 MB of address room: the program, its threads' stacks and a few blocks fit.
constexpr const char* limit = "ulimit -v 200000; ";

TEST_F(converter_faults, memory_running_out_is_reported) {
    // Endless input from a device is held up to its line limit, which the memory limit stops.
    const run_result result = run(std::string(limit) + unsanitized + " /dev/zero");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "bidloom-convert: out of memory\n");
}

TEST_F(converter_faults, a_listing_larger_than_the_memory_limit_is_converted_in_blocks) {
    // 256 MiB of lines, more than the limit leaves, converted a block at a time.
    {
        std::string lines;
        for (int i = 0; i < 4096; ++i) lines += "\x81\x94\x96\x7B\x81\x94 line of a listing\r\n";
        lines.resize(std::size_t{64} << 10);
        std::ofstream out(path("large.txt"), std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    }
    const run_result result =
        run(std::string(limit) + unsanitized + " \"" + path("large.txt") + "\" | wc -c", true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_GT(std::stoull(result.out), std::uint64_t{256} << 20);
}
#endif

}  // namespace
