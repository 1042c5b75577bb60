// The fallbacks behind Compat.h. Both are built everywhere so the desktop's tests hold
// them to the standard library's results.
#include "platform/base/Compat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace compat {

std::to_chars_result FloatToCharsFallback(char* first, char* last, float value) {
  char buffer[48];
  int length = 0;
  if (std::isnan(value)) {
    length = std::snprintf(buffer, sizeof buffer, "%s", std::signbit(value) ? "-nan" : "nan");
  } else if (std::isinf(value)) {
    length = std::snprintf(buffer, sizeof buffer, "%s", value < 0 ? "-inf" : "inf");
  } else {
    // Nine significant digits always read back to the same float; fewer often do.
    for (int digits = 1; digits <= 9; ++digits) {
      length = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
      if (std::strtof(buffer, nullptr) == value) break;
    }
  }
  if (length <= 0 || length > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buffer, static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

std::from_chars_result FloatFromCharsFallback(const char* first, const char* last, float& value) {
  // strtof takes what from_chars refuses (blanks, '+', hexadecimal) and needs a terminated
  // string; a number has no business being longer than this.
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const bool digitOrPoint = p != last && ((*p >= '0' && *p <= '9') || *p == '.');
  const bool word = p != last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
  if (!digitOrPoint && !word) return {first, std::errc::invalid_argument};
  std::string text(first, static_cast<std::size_t>(std::min<std::ptrdiff_t>(last - first, 512)));
  // "0x1p3" reads as 0 followed by "x1p3", as from_chars reads it.
  if (const std::size_t zero = static_cast<std::size_t>(p - first);
      text.size() > zero + 1 && text[zero] == '0' && (text[zero + 1] == 'x' || text[zero + 1] == 'X'))
    text.resize(zero + 1);
  errno = 0;
  char* end = nullptr;
  const float parsed = std::strtof(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  // A subnormal result is a value, not an overflow, though strtof flags it too.
  if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc()};
}

#if defined(__cpp_lib_to_chars)
std::to_chars_result FloatToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
#else
std::to_chars_result FloatToChars(char* first, char* last, float value) {
  return FloatToCharsFallback(first, last, value);
}
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  return FloatFromCharsFallback(first, last, value);
}
#endif

}  // namespace compat
