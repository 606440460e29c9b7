// How every step that can fail says how it went, in the presentation and its tools alike: a
// Result<T> holds the value (none for Result<>), or one failure with its kind and one line of
// text. The caller decides what a failure means (carry on, or print the line and end with a
// status, common/exit_status.h); the step itself prints nothing. TRY hands a failure on to the
// caller at once:
//
//   Result<> save(const Song& song) {
//       TRY(check(song));
//       const Result<Bytes> bytes = encode(song);
//       TRY(bytes);
//       return write_whole_file(path, *bytes);
//   }
//
// Writers declare theirs [[nodiscard]]; a reader whose failure the presentation tolerates (a
// picture) does not, so its callers may leave the result unread.
#pragma once

#include <optional>
#include <string>
#include <utility>

enum class FileFault {
    none,
    cannot_open,   // the file is missing or cannot be opened (the system's reason in the text)
    bad_content,   // the file is outside its format: too short, a count or field out of range
    cannot_write,  // the file cannot be made or written completely (the system's reason)
    failed,        // a step that is not a file's: a library or device that refuses (its text)
};

// One failure: its kind and one line, no newline, in the step's own words (naming the file
// where the caller's message would not).
struct Failure {
    FileFault fault = FileFault::failed;
    std::string text;
};

template <class T = void>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}
    Result(FileFault fault, std::string text) : failure_{fault, std::move(text)} {}

    bool ok() const { return value_.has_value(); }
    FileFault fault() const { return ok() ? FileFault::none : failure_.fault; }
    const std::string& text() const { return failure_.text; }  // empty on success
    const Failure& failure() const { return failure_; }

    // The value; only on success.
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

  private:
    std::optional<T> value_;
    Failure failure_;
};

template <>
class Result<void> {
  public:
    Result() = default;  // success
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}
    Result(FileFault fault, std::string text) : Result(Failure{fault, std::move(text)}) {}

    bool ok() const { return ok_; }
    FileFault fault() const { return ok_ ? FileFault::none : failure_.fault; }
    const std::string& text() const { return failure_.text; }
    const Failure& failure() const { return failure_; }

  private:
    Failure failure_;
    bool ok_ = true;
};

// The result of a file reader or writer.
using FileResult = Result<>;

// Returns the failure of `result` (any Result) from the function it stands in, at once.
#define TRY(result)                                                   \
    do {                                                              \
        const auto& try_result_ = (result);                           \
        if (!try_result_.ok()) return Failure(try_result_.failure()); \
    } while (0)
