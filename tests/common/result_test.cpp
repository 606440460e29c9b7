// The result type's early return: TRY hands the first failure on unchanged, kind and text, and
// nothing after it runs; a success runs on to the end.
#include "common/result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Result<int> parse_digit(char c) {
    if (c < '0' || c > '9')
        return Failure{FileFault::bad_content, std::string("not a digit: ") + c};
    return c - '0';
}

// Adds the digits of `text` into `sum`, one step at a time, and counts the steps taken.
Result<> add_digits(const std::string& text, int& sum, int& steps) {
    for (char c : text) {
        ++steps;
        const Result<int> digit = parse_digit(c);
        TRY(digit);
        sum += *digit;
    }
    return {};
}

TEST(Result, TryReturnsTheFirstFailureAndStops) {
    struct Case {
        const char* text;
        bool ok;
        int sum;
        int steps;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {"123", true, 6, 3, ""},
        {"", true, 0, 0, ""},
        {"1x3y", false, 1, 2, "not a digit: x"},
        {"z", false, 0, 1, "not a digit: z"},
    };
    for (const Case& c : cases) {
        int sum = 0;
        int steps = 0;
        const Result<> r = add_digits(c.text, sum, steps);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        EXPECT_EQ(r.fault(), c.ok ? FileFault::none : FileFault::bad_content) << c.text;
        EXPECT_EQ(r.text(), c.failure) << c.text;
        EXPECT_EQ(sum, c.sum) << c.text;
        EXPECT_EQ(steps, c.steps) << c.text;
    }
}

}  // namespace
