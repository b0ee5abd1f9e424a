// The embedded picture of a description, read a slice a step: every form of it
// (good, corrupt, cut short, too large) read in steps gives what one parse
// gives, and a large one takes steps of a bounded size.
#include "engine/log.hpp"
#include "engine/particles.hpp"
#include "robustness/hostile_files.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using eng::ParticleConfig;
using eng::ParticleConfigReader;

class LogCapture {
public:
    LogCapture() {
        old_ = eng::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { eng::setLogSink(old_); }
    std::vector<std::string> lines;

private:
    eng::LogSink old_;
};

std::string gzipOf(const std::string& raw) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); // +16: a gzip header
    std::string out(deflateBound(&z, static_cast<uLong>(raw.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A "picture": the PNG signature and bytes that barely compress, so the
// inflate has as much to make as the stream says.
std::string pictureOf(std::size_t size) {
    std::string png = robust::kPngSignature;
    std::uint32_t x = 2463534242u;
    while (png.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        png += static_cast<char>(x & 0xffu);
    }
    return png;
}

std::string describing(const std::string& imageText) {
    return "<plist><dict><key>duration</key><real>1</real><key>textureImageData</key><string>" + imageText +
           "</string><key>maxParticles</key><integer>5</integer></dict></plist>";
}

struct Read {
    std::optional<ParticleConfig> config;
    std::vector<std::string> lines;
    int steps = 0;
};

Read readInSteps(const std::string& text) {
    LogCapture log;
    ParticleConfigReader reader(std::vector<std::uint8_t>(text.begin(), text.end()), "p.plist");
    Read r;
    while (reader.step()) {
        ++r.steps;
    }
    r.config = reader.finish(nullptr);
    r.lines = log.lines;
    return r;
}

Read readAtOnce(const std::string& text) {
    LogCapture log;
    Read r;
    r.config = ParticleConfig::parse(text.data(), text.size(), "p.plist", nullptr);
    r.lines = log.lines;
    return r;
}

TEST(ParticleConfigReader, AnEmbeddedPictureOfAnyFormReadInStepsGivesWhatOneParseGives) {
    constexpr std::size_t kSlice = ParticleConfigReader::kPictureSliceBytes;
    const std::string small = pictureOf(1000), large = pictureOf(5 * kSlice + 123);
    const std::string gzLarge = gzipOf(large);
    const std::string bomb = gzipOf(std::string(ParticleConfig::kMaxImageBytes + 1, '\0'));
    std::string corrupt = gzipOf(large);
    for (std::size_t i = 40; i < 80; ++i) {
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    }
    const struct {
        const char* name;
        std::string text;      // the key's value
        std::size_t bytes;     // of the picture read; 0: refused
        const char* lineHas;   // its one line; null: none
        std::size_t minSlices; // of text or inflate: the steps are bounded
    } cases[] = {
        {"gzip", robust::base64(gzipOf(small)), small.size(), nullptr, 0},
        {"zlib, lines wrapped", "\n  " + robust::base64(robust::zlibOf(small)).insert(60, "\n  ") + "\n", small.size(),
         nullptr, 0},
        {"stored as is", robust::base64(small), small.size(), nullptr, 0},
        {"large, gzip", robust::base64(gzLarge), large.size(), nullptr, large.size() / kSlice},
        {"large, stored as is", robust::base64(large), large.size(), nullptr, robust::base64(large).size() / kSlice},
        {"blank", "  \n ", 0, nullptr, 0},
        {"not base64", robust::base64(gzLarge).insert(100000, "*"), 0, "is not base64", 100000 / kSlice},
        {"a lone six bits at its end", "QUJDR", 0, "is not base64", 0},
        {"data after the padding", "QQ==QQ==", 0, "is not base64", 0},
        {"corrupt", robust::base64(corrupt), 0, "is not valid compressed data", 0},
        {"cut short", robust::base64(gzLarge.substr(0, gzLarge.size() / 2)), 0, "is cut short", 2},
        {"nothing compressed", "====", 0, "is cut short", 0},
        {"not a PNG inside", robust::base64(gzipOf("just some text")), 0, "is not a PNG picture", 0},
        {"a bomb", robust::base64(bomb), 0, "expands past the size limit", ParticleConfig::kMaxImageBytes / kSlice},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string text = describing(tc.text);
        const Read steps = readInSteps(text), once = readAtOnce(text);
        ASSERT_TRUE(steps.config);
        ASSERT_TRUE(once.config);
        EXPECT_EQ(steps.lines, once.lines);
        EXPECT_EQ(steps.config->textureImageData, once.config->textureImageData);
        EXPECT_EQ(steps.config->textureImageData.size(), tc.bytes);
        if (tc.bytes == small.size()) {
            EXPECT_EQ(std::string(steps.config->textureImageData.begin(), steps.config->textureImageData.end()), small);
        } else if (tc.bytes == large.size()) {
            EXPECT_EQ(std::string(steps.config->textureImageData.begin(), steps.config->textureImageData.end()), large);
        }
        if (tc.lineHas != nullptr) {
            ASSERT_EQ(steps.lines.size(), 1u);
            EXPECT_NE(steps.lines[0].find(std::string("p.plist: textureImageData ") + tc.lineHas), std::string::npos)
                << steps.lines[0];
        } else {
            EXPECT_TRUE(steps.lines.empty()) << steps.lines.front();
        }
        // The rest of the description still counts.
        EXPECT_EQ(steps.config->maxParticles, 5);
        EXPECT_EQ(steps.config->duration, 1.f);
        // The XML, the values and the checks, and the picture's slices.
        EXPECT_GE(steps.steps, 3 + static_cast<int>(tc.minSlices));
    }
}

// A compressed picture's inflate comes in steps of its own: its header, its
// blocks, its end (a browser compiles the inflate's parts on their first
// run), none of them in the step that reads its text.
TEST(ParticleConfigReader, ASmallCompressedPictureIsInflatedInStepsOfItsOwn) {
    const std::string small = pictureOf(1000);
    for (const auto& packed : {gzipOf(small), robust::zlibOf(small)}) {
        const Read gz = readInSteps(describing(robust::base64(packed)));
        const Read stored = readInSteps(describing(robust::base64(small)));
        ASSERT_EQ(gz.config->textureImageData.size(), small.size());
        EXPECT_GE(gz.steps, stored.steps + 2);
    }
}

} // namespace
