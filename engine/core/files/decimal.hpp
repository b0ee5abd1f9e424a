// Reading a decimal number the way std::from_chars does (no leading space or
// plus sign, no hexadecimal, the "C" locale's point), also where the C++
// library has no floating-point from_chars yet (the browser build's).
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>

namespace eng {

inline std::from_chars_result decimalFromChars(const char* first, const char* last, double& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    const bool digitOrPoint =
        p != last && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
    const bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (!digitOrPoint) {
        return {first, std::errc::invalid_argument};
    }
    const std::string text(first, hex ? p + 1 : last); // hexadecimal: only its leading 0 counts
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) {
        return {first, std::errc::invalid_argument};
    }
    value = v;
    return {first + (end - text.c_str()), std::errc()};
#else
    return std::from_chars(first, last, value);
#endif
}

} // namespace eng
