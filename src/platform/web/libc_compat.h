// What the browser build's C and C++ libraries (emscripten 3.1.6: libc++ 13, musl without Linux's
// own calls) lack of what the desktop's have, given to every file of that build (cmake/web.cmake
// includes it first) so that no game or engine file needs to know.
#pragma once
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

// Linux's rename that refuses to replace a file. The page runs on one thread and nothing else
// writes its files, so looking first is as good as the kernel's check.
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
inline int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags) {
  if ((flags & RENAME_NOREPLACE) && faccessat(newdirfd, newpath, F_OK, 0) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(olddirfd, oldpath, newdirfd, newpath);
}
#endif

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

#if _LIBCPP_VERSION < 14000
// The shortest text that reads back as the same double, fixed or scientific, whichever is shorter
// (fixed on a tie): what C++17's to_chars without a format gives.
inline to_chars_result to_chars(char* first, char* last, double value) {
  char best[400];
  size_t bestLength = sizeof best;
  char text[400];
  int exponent = 0;
  for (int precision = 0; precision <= 17; ++precision) {
    int n = snprintf(text, sizeof text, "%.*e", precision, value);
    if (n > 0 && (std::strtod(text, nullptr) == value || value != value)) {
      std::memcpy(best, text, static_cast<size_t>(n));
      bestLength = static_cast<size_t>(n);
      if (const char* e = std::strchr(text, 'e')) exponent = std::atoi(e + 1);
      break;
    }
  }
  // Fixed can only be as short where the exponent is small.
  if (value == value && exponent > -6 && exponent < 24) {
    for (int precision = 0; precision <= 30; ++precision) {
      int n = snprintf(text, sizeof text, "%.*f", precision, value);
      if (n > 0 && std::strtod(text, nullptr) == value) {
        if (static_cast<size_t>(n) <= bestLength) {
          std::memcpy(best, text, static_cast<size_t>(n));
          bestLength = static_cast<size_t>(n);
        }
        break;
      }
    }
  }
  if (bestLength > static_cast<size_t>(last - first)) return {last, errc::value_too_large};
  std::memcpy(first, best, bestLength);
  return {first + bestLength, errc()};
}
#endif

}  // namespace std
