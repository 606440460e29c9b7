// How every file reader and writer says how it went: it returns a FileResult, success or one
// failure with its kind and one line of text. The caller decides what a failure means (carry
// on, or print the line and end with a status); readers and writers print nothing themselves.
// Writers declare theirs [[nodiscard]]; a reader whose failure the presentation tolerates (a
// picture) does not, so its callers may leave the result unread.
#pragma once

#include <string>
#include <utility>

enum class FileFault {
    none,
    cannot_open,   // the file is missing or cannot be opened (the system's reason in the text)
    bad_content,   // the file is outside its format: too short, a count or field out of range
    cannot_write,  // the file cannot be made or written completely (the system's reason)
};

class FileResult {
  public:
    FileResult() = default;  // success
    FileResult(FileFault fault, std::string text) : fault_(fault), text_(std::move(text)) {}

    bool ok() const { return fault_ == FileFault::none; }
    FileFault fault() const { return fault_; }
    // One line, no newline: the reader's or writer's own words for the fault, naming the file
    // where the caller's message would not; empty on success.
    const std::string& text() const { return text_; }

  private:
    FileFault fault_ = FileFault::none;
    std::string text_;
};
