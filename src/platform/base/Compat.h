// What the standard library gives on the desktop and the browser's compiler lacks: the
// coroutine header (it ships as <experimental/coroutine> there), std::bit_cast, and
// floating-point to_chars/from_chars. Code names these through `compat::` so the desktop
// keeps the standard versions and the browser build compiles the same sources.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
#endif

#if __has_include(<bit>)
#include <bit>
#endif

namespace compat {

#if __has_include(<coroutine>)
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
#else
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
#endif

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
To BitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

/// The shortest text that reads back to the same float, as std::to_chars writes it. The
/// fallback picks the fewest significant digits that read back exactly; its text can
/// differ from the library's in form ("1e+10" for "10000000000") but never in value.
std::to_chars_result FloatToChars(char* first, char* last, float value);
std::to_chars_result FloatToCharsFallback(char* first, char* last, float value);
/// std::from_chars for a float in its general format (no leading blanks or '+', no hex).
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
std::from_chars_result FloatFromCharsFallback(const char* first, const char* last, float& value);

}  // namespace compat
