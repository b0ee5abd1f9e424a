// WebP pictures (the form the browser build ships its pictures in): their
// size from the header, their exact pixels from the decoder, and a broken or
// cut-short file as one line while the game goes on.
#include "engine/picture_limits.hpp"
#include "engine/picture_pipeline.hpp"
#include "engine/texture.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// 8 x 4 pictures made by cwebp from the pattern below (-lossless -exact, and
// -q 90 for the lossy ones).
// Lossless, with alpha: every alpha from see-through to opaque.
const unsigned char kLosslessAlpha[] = {
    0x52, 0x49, 0x46, 0x46, 0x3e, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x4c, 0x32, 0x00,
    0x00, 0x00, 0x2f, 0x07, 0xc0, 0x00, 0x10, 0x91, 0x0a, 0x44, 0xf4, 0x3f, 0x26, 0x11, 0xd1, 0xff, 0x80, 0x82,
    0xb6, 0x6d, 0x98, 0xee, 0x18, 0xdb, 0xf8, 0xb3, 0x1a, 0x04, 0xb1, 0x60, 0x8a, 0xfb, 0xe3, 0xd8, 0xe7, 0xff,
    0xc9, 0x84, 0x21, 0x63, 0x56, 0xca, 0xeb, 0x95, 0x53, 0x80, 0x61, 0x80, 0xa3, 0x70, 0xcf, 0x1b
};
// Lossless, opaque (no alpha in the file).
const unsigned char kLosslessOpaque[] = {
    0x52, 0x49, 0x46, 0x46, 0x34, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x4c, 0x28, 0x00,
    0x00, 0x00, 0x2f, 0x07, 0xc0, 0x00, 0x00, 0x91, 0x8c, 0xe8, 0x7f, 0x4c, 0x22, 0xa2, 0xff, 0x01, 0x05, 0x6d,
    0xdb, 0x30, 0x3d, 0x1b, 0xb6, 0xf1, 0xe7, 0x74, 0x21, 0x88, 0x05, 0x53, 0xbc, 0x3f, 0x8e, 0x3e, 0xff, 0x1f,
    0x13, 0x60, 0x73, 0x7d, 0xf5, 0x0d
};
// Lossy with lossless alpha: the extended form (VP8X, ALPH, VP8).
const unsigned char kLossyAlpha[] = {
    0x52, 0x49, 0x46, 0x46, 0xb4, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x58, 0x0a, 0x00,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x03, 0x00, 0x00, 0x41, 0x4c, 0x50, 0x48, 0x20, 0x00,
    0x00, 0x00, 0x01, 0x3f, 0x40, 0xa4, 0x6d, 0x1b, 0xdb, 0x4c, 0x9d, 0x8e, 0x3e, 0x22, 0x02, 0xcb, 0x4f, 0x10,
    0x66, 0x1b, 0x29, 0x8c, 0x65, 0x2c, 0x63, 0x39, 0xff, 0xd7, 0x31, 0x44, 0xf4, 0x3f, 0xb0, 0x7d, 0x56, 0x50,
    0x38, 0x20, 0x6e, 0x00, 0x00, 0x00, 0xf0, 0x02, 0x00, 0x9d, 0x01, 0x2a, 0x08, 0x00, 0x04, 0x00, 0x00, 0xc0,
    0x12, 0x25, 0xb0, 0x02, 0x74, 0x72, 0x00, 0xb5, 0x00, 0xf4, 0x00, 0xc9, 0x00, 0xf2, 0x00, 0x06, 0x06, 0x9f,
    0xba, 0xc0, 0x00, 0xfa, 0x9f, 0xff, 0xf1, 0x97, 0x7f, 0xf5, 0xee, 0x15, 0x3c, 0x83, 0xdd, 0xeb, 0x34, 0x80,
    0xc8, 0xff, 0xff, 0xdf, 0xf1, 0x4c, 0x4e, 0x5c, 0x62, 0xff, 0xff, 0x4b, 0x0f, 0xa0, 0x19, 0x2f, 0x07, 0x25,
    0x94, 0x1b, 0xc2, 0x9f, 0xa4, 0x70, 0x45, 0x6e, 0x0d, 0xff, 0xa9, 0x7c, 0xcf, 0x53, 0xa6, 0xff, 0xe6, 0xe1,
    0xbe, 0x8f, 0xa8, 0x09, 0xff, 0xd1, 0x38, 0x3f, 0xff, 0x59, 0xfc, 0x6f, 0x47, 0x16, 0x4f, 0xff, 0xec, 0x81,
    0x1d, 0x67, 0xff, 0x43, 0x7f, 0xed, 0x2c, 0x00
};
// Lossy, opaque: a bare VP8 chunk.
const unsigned char kLossy[] = {
    0x52, 0x49, 0x46, 0x46, 0x72, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x20, 0x66, 0x00,
    0x00, 0x00, 0xf0, 0x02, 0x00, 0x9d, 0x01, 0x2a, 0x08, 0x00, 0x04, 0x00, 0x00, 0xc0, 0x12, 0x25, 0xb0, 0x02,
    0x74, 0xba, 0x01, 0x40, 0x02, 0xd4, 0x03, 0xd0, 0x02, 0xf0, 0x00, 0x18, 0x1a, 0xcd, 0xbd, 0xc0, 0x00, 0xfe,
    0xd2, 0xb6, 0x37, 0xfd, 0x52, 0xe8, 0x95, 0xe8, 0x95, 0x40, 0x7f, 0xdf, 0xf8, 0x19, 0x12, 0x83, 0xff, 0x57,
    0xa7, 0xaf, 0x7a, 0xdf, 0x07, 0x19, 0xf8, 0x36, 0x3e, 0x7e, 0x37, 0xc1, 0x15, 0xb8, 0x37, 0xf7, 0x6b, 0xd5,
    0x75, 0x5a, 0xdf, 0xfc, 0xff, 0xfd, 0xec, 0x9a, 0x80, 0x9f, 0xff, 0xc2, 0x70, 0x7f, 0x95, 0x1f, 0x48, 0xd1,
    0xc5, 0x93, 0xff, 0xab, 0xfb, 0xcd, 0x9f, 0xff, 0xc1, 0xbf, 0xf5, 0x1e, 0x00, 0x00
};

std::string bytesOf(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
#define BYTES(a) bytesOf(a, sizeof a)

constexpr int kWidth = 8;
constexpr int kHeight = 4;

// The pattern's pixel, R G B A: colours under every alpha, see-through ones too.
std::array<std::uint8_t, 4> expected(int x, int y, bool alpha) {
    static constexpr std::uint8_t kAlphas[] = {0, 1, 64, 127, 128, 200, 254, 255};
    return {static_cast<std::uint8_t>((x * 37 + y * 11) & 255), static_cast<std::uint8_t>((x * 5 + y * 71 + 3) & 255),
            static_cast<std::uint8_t>((255 - x * 13 - y) & 255), alpha ? kAlphas[x] : std::uint8_t{255}};
}

std::array<std::uint8_t, 4> pixelAt(SDL_Surface* s, int x, int y) {
    Uint32 v = 0;
    std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    std::array<std::uint8_t, 4> p{};
    SDL_GetRGBA(v, s->format, &p[0], &p[1], &p[2], &p[3]);
    return p;
}

TEST(WebpPictures, TheHeaderGivesTheSizeOfEachForm) {
    for (const std::string& bytes : {BYTES(kLosslessAlpha), BYTES(kLosslessOpaque), BYTES(kLossyAlpha), BYTES(kLossy)}) {
        std::string why;
        const auto header =
            eng::checkPictureHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &why);
        ASSERT_TRUE(header.has_value()) << why;
        EXPECT_EQ(header->format, eng::PictureHeader::Format::Webp);
        EXPECT_EQ(header->width, kWidth);
        EXPECT_EQ(header->height, kHeight);
    }
}

// A lossless file decodes to the very pixels it was made from, the colours
// of see-through pixels too (a scaled sprite's edge blends them in).
TEST(WebpPictures, ALosslessPictureDecodesToItsOwnPixels) {
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        testkit::TempDir dir;
        testkit::writeBytes(dir.path() + "/p.png", alpha ? BYTES(kLosslessAlpha) : BYTES(kLosslessOpaque));
        eng::PictureBudget budget;
        eng::DecodedPicture p = eng::decodePictureFile("p.png", dir.path() + "/p.png", eng::PictureNeed::Now, budget);
        ASSERT_NE(p.surface, nullptr) << p.why;
        ASSERT_EQ(p.surface->w, kWidth);
        ASSERT_EQ(p.surface->h, kHeight);
        ASSERT_EQ(p.surface->format->BytesPerPixel, 4);
        EXPECT_EQ(p.bytes, eng::pictureBytes(kWidth, kHeight));
        EXPECT_EQ(budget.used(), p.bytes);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                EXPECT_EQ(pixelAt(p.surface, x, y), expected(x, y, alpha)) << "at " << x << "," << y;
            }
        }
        SDL_FreeSurface(p.surface);
    }
}

// Named like the game's pictures (the site keeps their names), through the
// cache's own load and its workers' preload alike; the lossy forms decode too.
TEST(WebpPictures, TheCacheTakesThemUnderAPngsNameBothWays) {
    testkit::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> files = {{"a.png", BYTES(kLosslessAlpha)},
                                                                    {"b.png", BYTES(kLosslessOpaque)},
                                                                    {"c.png", BYTES(kLossyAlpha)},
                                                                    {"d.png", BYTES(kLossy)}};
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        testkit::writeBytes(dir.path() + "/" + name, bytes);
        names.push_back(name);
    }
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "preloaded" : "its own load");
        testkit::HeadlessEngine h(768, 1024, true, dir.path());
        if (preloaded) {
            h->textures().preload(names);
        }
        for (const std::string& name : names) {
            eng::TexturePtr t = h->textures().get(name);
            ASSERT_NE(t, nullptr) << name;
            EXPECT_EQ(t->width(), kWidth);
            EXPECT_EQ(t->height(), kHeight);
        }
        EXPECT_TRUE(h.logs.empty()) << ::testing::PrintToString(h.logs);
    }
}

struct BrokenWebp {
    const char* name;
    std::string bytes;
    const char* why; // in the one line
};

std::vector<BrokenWebp> brokenWebps() {
    const std::string good = BYTES(kLosslessAlpha);
    std::string nonsense = good;
    for (std::size_t i = 30; i < nonsense.size(); ++i) {
        nonsense[i] = '\x5a'; // the header kept, the picture's data not
    }
    std::string huge = good; // a lossless header claiming 16384 x 16384
    huge[21] = '\xff';
    huge[22] = '\xff';
    huge[23] = '\xff';
    huge[24] = static_cast<char>((huge[24] & 0xf0) | 0x0f);
    std::string noPicture = good;
    noPicture.replace(12, 4, "JUNK");
    return {
        {"Nonsense", nonsense, "a broken WebP"},
        {"CutShort", good.substr(0, good.size() - 20), "a WebP cut short (50 of its 70 bytes)"},
        {"OnlyItsHeader", good.substr(0, 30), "a WebP cut short"},
        {"ClaimsTooMuch", huge, "16384 x 16384"},
        {"NoPictureChunk", noPicture, "a WebP without a picture header"},
    };
}

void PrintTo(const BrokenWebp& c, std::ostream* os) {
    *os << c.name;
}

class BrokenWebpPictures : public ::testing::TestWithParam<BrokenWebp> {};

// One line naming the picture and why, no texture however often it is asked
// for, on both ways; the rest of the pictures still load.
TEST_P(BrokenWebpPictures, AreOneLineAndTheRestLoad) {
    const BrokenWebp& c = GetParam();
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "preloaded" : "its own load");
        testkit::TempDir dir;
        testkit::writeBytes(dir.path() + "/broken.png", c.bytes);
        testkit::writeBytes(dir.path() + "/good.png", BYTES(kLosslessAlpha));
        testkit::HeadlessEngine h(768, 1024, true, dir.path());
        if (preloaded) {
            h->textures().preload({"broken.png", "good.png"});
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(h->textures().get("broken.png"), nullptr);
        }
        EXPECT_NE(h->textures().get("good.png"), nullptr);
        std::vector<std::string> lines;
        for (const std::string& l : h.logs) {
            if (l.find("broken.png") != std::string::npos) {
                lines.push_back(l);
            }
        }
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(h.logs);
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenWebpPictures, ::testing::ValuesIn(brokenWebps()),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
