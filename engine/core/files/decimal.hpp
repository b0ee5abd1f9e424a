// Reading a decimal number the way std::from_chars does (no leading space or
// plus sign, no hexadecimal, the "C" locale's point), also where the C++
// library has no floating-point from_chars yet (the browser build's).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace eng {

// The plain decimals a description is made of ("0.45", "-180", "770"): at
// most 15 or so digits and no exponent, read exactly with one division of
// two doubles that hold their values exactly (so rounded once, as the
// general reader rounds). False for anything else, left to the general
// reader: a slow phone spends more on a general read than on the rest of
// a description.
inline bool plainDecimal(const char* first, const char* last, double& value, const char*& end) {
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExact = std::uint64_t{1} << 53; // below this a double holds every integer
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) {
        ++p;
    }
    std::uint64_t mantissa = 0;
    int scale = 0;
    bool digits = false;
    const auto digit = [&p, last] { return p != last && *p >= '0' && *p <= '9'; };
    for (; digit(); ++p, digits = true) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        if (mantissa >= kExact) {
            return false;
        }
    }
    if (p != last && *p == '.') {
        for (++p; digit(); ++p, digits = true, ++scale) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            if (mantissa >= kExact || scale >= 22) {
                return false;
            }
        }
    }
    if (!digits || (p != last && (*p == 'e' || *p == 'E'))) {
        return false;
    }
    const double v = static_cast<double>(mantissa) / kPowers[scale];
    value = negative ? -v : v;
    end = p;
    return true;
}

inline std::from_chars_result decimalFromChars(const char* first, const char* last, double& value) {
    if (const char* end = nullptr; plainDecimal(first, last, value, end)) {
        return {end, std::errc()};
    }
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
