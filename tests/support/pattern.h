// Regular expressions for the tests' expected lines, compiled in one place (see pattern.cpp).
#pragma once

#include <string>

// True when the whole of `text` matches `pattern` (ECMAScript syntax, as std::regex).
bool matches_whole(const std::string& text, const std::string& pattern);
