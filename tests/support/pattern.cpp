// std::regex is instantiated here only: GCC 12 under AddressSanitizer warns in libstdc++'s
// regex compiler (-Wmaybe-uninitialized on std::function members of its states) wherever the
// compiler is instantiated, and CMakeLists.txt silences that warning for this file alone. The
// smallest reproduction, 14 warnings with g++-12 -O2 -Wall -fsanitize=address and none without
// the sanitizer:
//   #include <regex>
//   bool m(const std::string& s, const std::string& p) { return std::regex_match(s, std::regex(p));
//   }
#include "tests/support/pattern.h"

#include <regex>

bool matches_whole(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}
