// Numbers in descriptions: the quick reader of plain decimals gives what the
// general reader gives, to the last bit, and where it declines the general
// reader still reads the number.
#include "core/files/decimal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// The two readers on one text: the same value to the bit and the same end.
void expectSameAsTheGeneralReader(const std::string& text) {
    SCOPED_TRACE(text);
    const char* first = text.data();
    const char* last = first + text.size();
    double ours = 0.0, general = 0.0;
    const auto a = eng::decimalFromChars(first, last, ours);
    const auto b = std::from_chars(first, last, general);
    ASSERT_EQ(a.ec, b.ec);
    if (b.ec != std::errc()) {
        return;
    }
    EXPECT_EQ(a.ptr - first, b.ptr - first);
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &ours, sizeof x);
    std::memcpy(&y, &general, sizeof y);
    EXPECT_EQ(x, y) << ours << " against " << general;
}

TEST(Decimal, PlainDecimalsAreReadToTheLastBit) {
    const char* texts[] = {
        "0",
        "-0",
        "770",
        "0.45",
        "-180",
        "0.1",
        "0.3",
        "1.",
        ".5",
        "-.5",
        "0.6200000000000001",
        "9007199254740991",
        "9007199254740993",
        "123456789012345678901234567890",
        "0.0000000000000000000001",
        "1e5",
        "2.5E-3",
        "12abc",
        "3.14.15",
        "-",
        ".",
        "",
        "+1",
        "inf",
        "nan",
        "-x",
        "0x10",
        "00000000000000000000000000012.5",
        "0.12345678901234567890123",
        "4503599627370495.5",
        "1.7976931348623157",
    };
    for (const char* t : texts) {
        expectSameAsTheGeneralReader(t);
    }
    // Decimals of every length the quick reader takes and a little past.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const int whole = static_cast<int>(rng() % 10), fraction = static_cast<int>(rng() % 25);
        std::string t = rng() % 2 ? "-" : "";
        for (int d = 0; d < whole; ++d) {
            t += static_cast<char>('0' + rng() % 10);
        }
        if (fraction > 0 || whole == 0) {
            t += '.';
        }
        for (int d = 0; d < fraction; ++d) {
            t += static_cast<char>('0' + rng() % 10);
        }
        expectSameAsTheGeneralReader(t);
    }
}

// The quick reader takes what descriptions hold and declines the rest.
TEST(Decimal, TheQuickReaderTakesPlainDecimalsOnly) {
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {{"0.45", true},
                          {"-180", true},
                          {"770", true},
                          {"1e5", false},
                          {"inf", false},
                          {"", false},
                          {"-", false},
                          {".", false},
                          {"0.12345678901234567890123", false},
                          {"123456789012345678", false}};
    for (const Case& c : cases) {
        double v = 0.0;
        const char* end = nullptr;
        EXPECT_EQ(eng::plainDecimal(c.text, c.text + std::strlen(c.text), v, end), c.taken) << c.text;
    }
}

} // namespace
