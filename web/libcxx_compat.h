#pragma once
// Debian's Emscripten (3.1.6) comes with libc++ 13, which lacks two C++20 pieces the
// game's services use. The browser build includes this ahead of every source file; with
// a newer libc++ it adds nothing.
#ifdef __cplusplus
#include <version>
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <charconv>
#include <cstdio>
#include <system_error>

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// Scientific notation with a given precision, the one form the services ask for. The C
// library's printf (musl) writes the exact decimal value, as to_chars does.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  if (format != chars_format::scientific) return {last, errc::invalid_argument};
  const int written = std::snprintf(first, static_cast<size_t>(last - first), "%.*e", precision, value);
  if (written < 0 || written >= last - first) return {last, errc::value_too_large};
  return {first + written, errc{}};
}

}  // namespace std
#endif
#endif
