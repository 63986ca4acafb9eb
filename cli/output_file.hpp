#pragma once
// A result written under a name that nobody types beside the file it replaces, and put in that
// file's place whole, at once: the old file, or none, until then. A converter's result can be
// made again, so it is not flushed to the disk.

#include <string>

namespace bidloom::cli {

struct output_failure {
    std::string reason;  // a sentence without its subject
};

class replacement_file {
  public:
    // Throws output_failure where nothing can be created beside `target`.
    explicit replacement_file(std::string target);
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;
    // Where nothing was put in place, nothing is left.
    ~replacement_file();

    int descriptor() const { return fd_; }

    // Reads what new files are given, once, before any thread that may create one runs.
    static void read_umask();
    // Puts the written file in the target's place; throws output_failure.
    void put_in_place();

  private:
    std::string target_;
    std::string temporary_;  // empty while the file has no name (Linux's O_TMPFILE)
    int fd_ = -1;
    bool replaces_file_ = false;  // the target was a regular file when this one was made
};

}  // namespace bidloom::cli
