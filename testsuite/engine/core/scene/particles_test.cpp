/*
 * Checks particle effects from plist text to lit pixels. Small XML builders feed the parser and
 * its stepwise reader, and a log capture counts the lines they produce, so a changed value and its
 * report are tested together. Simulation tests then advance a bare node tree in fixed frames of a
 * sixtieth of a second and count living particles, while library tests follow when a description
 * file is read and when the kept result is used. The last group runs a headless engine and reads
 * pixels back. Captures swap one global log sink, so they must end in the reverse order of their
 * creation.
 */
#include "engine/context.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/particles.hpp"
#include "engine/picture_needs.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using eng::ParticleConfig;
using eng::ParticleSystem;

// The data folder comes from a macro set by the build. Wrapping it in a std::string first is what
// allows the folder name to be appended with plus.
const std::string kData = std::string(DRESSUP_TEST_DATA) + "/particles";
// Simulation tests count in these steps, so a time in seconds times 60 gives the frames to run: a
// lifespan of 0.5 s is 30 frames.
constexpr float kFrame = 1.f / 60.f;

// The same red 8x8 PNG three ways: gzip, zlib and stored as is.
const char* const kRedGzip = "H4sIAAAAAAACA+sM8HPn5ZLiYmBg4PX0cAkC0hwgzMEGJI/w7+sGUkKeLo4hFXOSf5w/"
                             "8EFePk1Ckovh0PX6Rv3CB4xAWQZPVz+XdU4JTQBGtohfSwAAAA==";
// All the forms must decode to the same 75 bytes, a size several tests below compare with.
// Replacing the picture means replacing each form and those sizes too.
const char* const kRedZlib =
    "eJzrDPBz5+WS4mJgYOD19HAJAtIcIMzBBiSP8O/rBlJCni6OIRVzkn+cP/BBXj5NQpKL4dD1+kb9wgeMQFkGT1c/l3VOCU0AUvsTJQ==";
const char* const kRedRaw =
    "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAADED76LAAAAEklEQVR4nGP4z8DwHx9mGBkKAMLXf4EvceABAAAAAElFTkSuQmCC";

// The body goes in as it stands, without escaping, so a caller can pass broken or odd markup on
// purpose and must escape any character that XML reserves.
std::string plist(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictBody + "</dict></plist>";
}

// An empty valueXml leaves a key with nothing behind it, which is how the cases for a key without
// a value are built.
std::string entry(const std::string& key, const std::string& valueXml) {
    return "<key>" + key + "</key>" + valueXml;
}
std::string real(const std::string& key, const std::string& v) {
    return entry(key, "<real>" + v + "</real>");
}

// A file that cannot be opened gives an empty string, not an error, so the tests check the size
// first. Otherwise a missing fixture would look like a parser that rejects empty text. Binary mode
// keeps the bytes as they are on disk.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records log lines for the life of a test.
class LogCapture {
public:
    // The sink holds a pointer to this object, so a capture has to stay where it was made until
    // its destructor runs. The sink in place before is kept, which lets captures nest: while an
    // inner one lives, the outer one receives nothing.
    LogCapture() {
        old_ = eng::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    // Puts back the sink found at construction. With nested captures the inner one must go first,
    // or a sink pointing at a dead object would be put back. Scopes give that order by themselves.
    ~LogCapture() { eng::setLogSink(old_); }
    // Counts lines holding both texts, in either order. The default empty second text is found in
    // any string, so with one argument only the first text decides.
    int naming(const std::string& a, const std::string& b = "") const {
        int n = 0;
        for (const auto& l : lines) {
            n += l.find(a) != std::string::npos && l.find(b) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::vector<std::string> lines;

private:
    eng::LogSink old_;
};

// --- parsing ------------------------------------------------------------------------

TEST(ParticleConfigParse, MissingKeysTakeNeutralDefaults) {
    LogCapture log;
    // An empty dictionary is still a valid description, so what comes out is the defaults alone,
    // after the range checks have run on them.
    const std::string xml = plist("");
    const auto c = ParticleConfig::parse(xml.data(), xml.size(), "bare.plist", nullptr);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->maxParticles, 0);
    EXPECT_EQ(c->emitterType, 0);
    EXPECT_EQ(c->finishSize, -1.f);
    // Start opaque and finish transparent: particles fade out unless a description says otherwise.
    // The still emitter further down has to undo this to keep its colour.
    EXPECT_EQ(c->startColor[3], 1.f);
    EXPECT_EQ(c->finishColor[3], 0.f);
    EXPECT_EQ(c->blendMode(), eng::BlendMode::Alpha);
    EXPECT_TRUE(c->textureFileName.empty());
    EXPECT_TRUE(c->textureImageData.empty());
    // No duration is "for ever", which the game caps; that alone is logged.
    EXPECT_EQ(c->duration, ParticleConfig::kMaxDuration);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.naming("bare.plist", "duration"), 1);

    // A rejected duration falls back to endless and is capped: still one line.
    log.lines.clear();
    const std::string nan = plist(real("duration", "nan"));
    const auto d = ParticleConfig::parse(nan.data(), nan.size(), "nan.plist", nullptr);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->duration, ParticleConfig::kMaxDuration);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ParticleConfigParse, ReadsAnEditorsDescription) {
    LogCapture log;
    const std::string xml = readFile(kData + "/ring.plist");
    // Stops here if the fixture is missing, before an empty text could be taken for a parser
    // failure.
    ASSERT_FALSE(xml.empty());
    const auto c = ParticleConfig::parse(xml.data(), xml.size(), "ring.plist", nullptr);
    ASSERT_TRUE(c);
    // The streamed front() is evaluated only when the expectation fails, that is, when there is a
    // line to show. The same form below relies on this with an empty list too.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(c->maxParticles, 30);
    EXPECT_FLOAT_EQ(c->duration, 0.4f);
    EXPECT_EQ(c->emitterType, 1);
    EXPECT_FLOAT_EQ(c->lifespan, 0.6f);
    EXPECT_FLOAT_EQ(c->maxRadius, 30.f);
    EXPECT_FLOAT_EQ(c->minRadius, 3.f);
    EXPECT_FLOAT_EQ(c->rotatePerSecond, 260.f);
    EXPECT_FLOAT_EQ(c->startColor[1], 0.86f);
    EXPECT_FLOAT_EQ(c->finishSize, 5.f);
    EXPECT_EQ(c->blendMode(), eng::BlendMode::Additive);
    EXPECT_EQ(c->textureFileName, "ring_dot.png");
    ASSERT_EQ(c->textureImageData.size(), 75u);
    // Compares the eight bytes of the PNG signature, which shows that the data was both decoded
    // and unpacked and not merely stored at the right length.
    EXPECT_EQ(std::memcmp(c->textureImageData.data(), "\x89PNG\r\n\x1a\n", 8), 0);
}

// One description entry or more with the value expected from it. A case tests the value and the
// log together: a changed value that goes unreported fails, and so does a good value that is
// reported.
struct ValueCase {
    const char* name;
    std::string body;      // dict entries, after a finite duration
    // Exactly one line is expected in all when this is set, so a case must not contain a second
    // faulty value.
    const char* loggedKey; // the one key a line must name; null: no line at all
    // Looks at the parsed config. It runs even where a value was rejected, because a bad value
    // costs only its own key and never the whole description.
    std::function<void(const ParticleConfig&)> check;
};

// The cases show two kinds of repair. A number outside its range moves to the nearest limit, as a
// count of 5000 goes to the cap and -3 to 0. A value of the wrong type, or one that is no finite
// number, is dropped and the field keeps what it had, as speed stays 0 for 12abc.
TEST(ParticleConfigParse, ValuesAreTypeCheckedAndClamped) {
    const std::vector<ValueCase> cases = {
        {"plain values", real("speed", "85") + real("gravityy", "-90") + entry("maxParticles", "<integer>60</integer>"),
         nullptr,
         [](const ParticleConfig& c) {
             EXPECT_EQ(c.speed, 85.f);
             EXPECT_EQ(c.gravity.y, -90.f);
             EXPECT_EQ(c.maxParticles, 60);
         }},
        {"integer written as real, padded and signed", real("maxParticles", " +40.0 ") + real("angle", "\n 90 "),
         nullptr,
         [](const ParticleConfig& c) {
             EXPECT_EQ(c.maxParticles, 40);
             EXPECT_EQ(c.angle, 90.f);
         }},
        {"count over the cap", entry("maxParticles", "<integer>5000</integer>"), "maxParticles",
         [](const ParticleConfig& c) { EXPECT_EQ(c.maxParticles, ParticleConfig::kMaxParticlesCap); }},
        {"count beyond int", real("maxParticles", "1e15"), "maxParticles",
         [](const ParticleConfig& c) { EXPECT_EQ(c.maxParticles, ParticleConfig::kMaxParticlesCap); }},
        {"negative count", entry("maxParticles", "<integer>-3</integer>"), "maxParticles",
         [](const ParticleConfig& c) { EXPECT_EQ(c.maxParticles, 0); }},
        {"fractional count", real("maxParticles", "12.5"), "maxParticles",
         [](const ParticleConfig& c) { EXPECT_EQ(c.maxParticles, 12); }},
        {"endless duration", real("duration", "-1"), "duration",
         [](const ParticleConfig& c) { EXPECT_EQ(c.duration, ParticleConfig::kMaxDuration); }},
        {"other negative duration", real("duration", "-7.5"), "duration",
         [](const ParticleConfig& c) { EXPECT_EQ(c.duration, ParticleConfig::kMaxDuration); }},
        {"overlong duration", real("duration", "100"), "duration",
         [](const ParticleConfig& c) { EXPECT_EQ(c.duration, ParticleConfig::kMaxDuration); }},
        {"NaN duration keeps the earlier value", real("duration", "nan"), "duration",
         [](const ParticleConfig& c) { EXPECT_EQ(c.duration, 1.f); }},
        {"NaN lifespan", real("particleLifespan", "nan"), "particleLifespan",
         [](const ParticleConfig& c) { EXPECT_EQ(c.lifespan, 0.f); }},
        {"negative lifespan", real("particleLifespan", "-2"), "particleLifespan",
         [](const ParticleConfig& c) { EXPECT_EQ(c.lifespan, 0.f); }},
        {"lifespan and variance past the longest life",
         real("particleLifespan", "8") + real("particleLifespanVariance", "5"), "particleLifespanVariance",
         [](const ParticleConfig& c) {
             // The lifespan itself stays and the variance gives way: 8 with a variance of 5 could
             // reach 13, so the variance shrinks until the sum is the longest life. That is why
             // the log line names the variance.
             EXPECT_EQ(c.lifespan, 8.f);
             EXPECT_FLOAT_EQ(c.lifespan + c.lifespanVariance, ParticleConfig::kMaxLifespan);
         }},
        {"infinite size", real("startParticleSize", "inf"), "startParticleSize",
         [](const ParticleConfig& c) { EXPECT_EQ(c.startSize, 0.f); }},
        {"beyond float range", real("speed", "1e300"), "speed",
         [](const ParticleConfig& c) { EXPECT_EQ(c.speed, 0.f); }},
        {"negative size", real("startParticleSize", "-5"), "startParticleSize",
         [](const ParticleConfig& c) { EXPECT_EQ(c.startSize, 0.f); }},
        {"finish size -1 keeps the start size", real("finishParticleSize", "-1"), nullptr,
         [](const ParticleConfig& c) { EXPECT_EQ(c.finishSize, -1.f); }},
        {"other negative finish size", real("finishParticleSize", "-3"), "finishParticleSize",
         [](const ParticleConfig& c) { EXPECT_EQ(c.finishSize, 0.f); }},
        {"colour above 1", real("startColorGreen", "1.7"), "startColorGreen",
         [](const ParticleConfig& c) { EXPECT_EQ(c.startColor[1], 1.f); }},
        {"colour below 0", real("finishColorVarianceBlue", "-0.2"), "finishColorVarianceBlue",
         [](const ParticleConfig& c) { EXPECT_EQ(c.finishColorVariance[2], 0.f); }},
        {"unknown emitter type", entry("emitterType", "<integer>7</integer>"), "emitterType",
         [](const ParticleConfig& c) { EXPECT_EQ(c.emitterType, 0); }},
        {"number as a string", entry("maxParticles", "<string>60</string>"), "maxParticles",
         [](const ParticleConfig& c) { EXPECT_EQ(c.maxParticles, 0); }},
        {"boolean for a number", entry("speed", "<true/>"), "speed",
         [](const ParticleConfig& c) { EXPECT_EQ(c.speed, 0.f); }},
        {"trailing junk", real("speed", "12abc"), "speed", [](const ParticleConfig& c) { EXPECT_EQ(c.speed, 0.f); }},
        {"empty number", real("angle", ""), "angle", [](const ParticleConfig& c) { EXPECT_EQ(c.angle, 0.f); }},
        {"file name as a number", entry("textureFileName", "<integer>3</integer>"), "textureFileName",
         [](const ParticleConfig& c) { EXPECT_TRUE(c.textureFileName.empty()); }},
        {"key followed by a key", entry("speed", "") + real("angle", "45"), "speed",
         [](const ParticleConfig& c) {
             // The first key has no value and is dropped. The parser must not take the following
             // key for the value, or angle would be lost together with speed.
             EXPECT_EQ(c.speed, 0.f);
             EXPECT_EQ(c.angle, 45.f); // the next key still counts
         }},
        {"key without a value at the end", real("angle", "45") + "<key>speed</key>", "speed",
         [](const ParticleConfig& c) { EXPECT_EQ(c.angle, 45.f); }},
        {"keys the game does not use", entry("configName", "<string>x</string>") + real("sourcePositionx", "300"),
         nullptr, [](const ParticleConfig& c) { EXPECT_EQ(c.speed, 0.f); }},
        {"later entry wins", real("speed", "1") + real("speed", "2"), nullptr,
         [](const ParticleConfig& c) { EXPECT_EQ(c.speed, 2.f); }},
        {"plain picture name", entry("textureFileName", "<string> spark.png </string>"), nullptr,
         [](const ParticleConfig& c) { EXPECT_EQ(c.textureFileName, "spark.png"); }},
        {"picture name climbing out", entry("textureFileName", "<string>../secret.png</string>"), "textureFileName",
         [](const ParticleConfig& c) { EXPECT_TRUE(c.textureFileName.empty()); }},
        {"picture name with a folder", entry("textureFileName", "<string>/etc/dot.png</string>"), "textureFileName",
         [](const ParticleConfig& c) { EXPECT_TRUE(c.textureFileName.empty()); }},
        {"picture name with a backslash", entry("textureFileName", "<string>a\\b.png</string>"), "textureFileName",
         [](const ParticleConfig& c) { EXPECT_TRUE(c.textureFileName.empty()); }},
        {"embedded picture, gzip", entry("textureImageData", std::string("<string>") + kRedGzip + "</string>"), nullptr,
         [](const ParticleConfig& c) { EXPECT_EQ(c.textureImageData.size(), 75u); }},
        {"embedded picture, zlib, wrapped",
         entry("textureImageData", "<string>\n" + std::string(kRedZlib).insert(40, "\n  ") + "\n</string>"), nullptr,
         [](const ParticleConfig& c) { EXPECT_EQ(c.textureImageData.size(), 75u); }},
        {"embedded picture, not compressed", entry("textureImageData", std::string("<string>") + kRedRaw + "</string>"),
         nullptr, [](const ParticleConfig& c) { EXPECT_EQ(c.textureImageData.size(), 75u); }},
        {"embedded data not base64", entry("textureImageData", "<string>%%%not base64%%%</string>"), "textureImageData",
         [](const ParticleConfig& c) { EXPECT_TRUE(c.textureImageData.empty()); }},
        {"embedded data not a picture",
         entry("textureImageData", "<string>H4sIAAAAAAACA8tIzcnJ11HIyy9RSFQoyEwuKS1KBQDOQZDUFAAAAA==</string>"),
         "textureImageData", [](const ParticleConfig& c) { EXPECT_TRUE(c.textureImageData.empty()); }},
        {"embedded data cut short",
         entry("textureImageData", "<string>H4sIAAAAAAACA+sM8HPn5ZLiYmBg4PX0cAkC0hwgzMEGJI/w7+sGUg==</string>"),
         "textureImageData", [](const ParticleConfig& c) { EXPECT_TRUE(c.textureImageData.empty()); }},
        {"embedded data as a number", entry("textureImageData", "<integer>1</integer>"), "textureImageData",
         [](const ParticleConfig& c) { EXPECT_TRUE(c.textureImageData.empty()); }},
    };
    for (const ValueCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        LogCapture log;
        // A finite duration comes first, since the endless default would add a capping line to
        // each case. The later entry wins, so cases about duration still override the 1, and the
        // NaN case shows it surviving a rejected value.
        const std::string xml = plist(real("duration", "1") + tc.body);
        std::string error;
        const auto c = ParticleConfig::parse(xml.data(), xml.size(), "case.plist", &error);
        ASSERT_TRUE(c) << error;
        tc.check(*c);
        if (tc.loggedKey == nullptr) {
            EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        } else {
            // The total is checked apart from the name, so an extra line about some other key
            // fails the case as well.
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.naming("case.plist", tc.loggedKey), 1) << (log.lines.empty() ? "" : log.lines.front());
        }
    }
}

// A config made by hand meets the ranges a description meets: the same
// value comes out of both ways in, each with one line naming the key.
TEST(ParticleConfigSanitize, HandMadeValuesMeetTheRangesOfDescriptions) {
    // Holds one fault in both forms, as plist entries and as an assignment to a config field, with
    // a single expected result for the two.
    struct Case {
        // Compared with the duration key to decide about the prefix, and expected in the log line
        // of both ways in.
        const char* key;
        std::string entries; // in the description, after a finite duration unless it names its own
        std::function<void(ParticleConfig&)> set;
        // Gives the field as a float whatever its type, so that counts and emitter types fit the
        // same comparison as the real values.
        std::function<float(const ParticleConfig&)> get;
        float expected;
    };
    // The limits can be read off the results: an angle of -3e6 stops at -1e6, a size of 4096 at
    // 1024, a colour variance of 2 at 1 and a negative variance at 0. An emitter type of 3 goes to
    // 0, not to the nearest known type.
    const Case cases[] = {
        {"maxParticles", entry("maxParticles", "<integer>5000</integer>"),
         [](ParticleConfig& c) { c.maxParticles = 5000; },
         [](const ParticleConfig& c) { return static_cast<float>(c.maxParticles); },
         static_cast<float>(ParticleConfig::kMaxParticlesCap)},
        {"maxParticles", entry("maxParticles", "<integer>-4</integer>"), [](ParticleConfig& c) { c.maxParticles = -4; },
         [](const ParticleConfig& c) { return static_cast<float>(c.maxParticles); }, 0.f},
        {"emitterType", entry("emitterType", "<integer>3</integer>"), [](ParticleConfig& c) { c.emitterType = 3; },
         [](const ParticleConfig& c) { return static_cast<float>(c.emitterType); }, 0.f},
        {"duration", real("duration", "-1"), [](ParticleConfig& c) { c.duration = -1.f; },
         [](const ParticleConfig& c) { return c.duration; }, ParticleConfig::kMaxDuration},
        {"duration", real("duration", "60"), [](ParticleConfig& c) { c.duration = 60.f; },
         [](const ParticleConfig& c) { return c.duration; }, ParticleConfig::kMaxDuration},
        {"particleLifespanVariance", real("particleLifespan", "8") + real("particleLifespanVariance", "5"),
         [](ParticleConfig& c) {
             c.lifespan = 8.f;
             c.lifespanVariance = 5.f;
         },
         [](const ParticleConfig& c) { return c.lifespanVariance; }, ParticleConfig::kMaxLifespan - 8.f},
        {"angle", real("angle", "-3e6"), [](ParticleConfig& c) { c.angle = -3e6f; },
         [](const ParticleConfig& c) { return c.angle; }, -1e6f},
        {"tangentialAccelVariance", real("tangentialAccelVariance", "-1"),
         [](ParticleConfig& c) { c.tangentialAccelVariance = -1.f; },
         [](const ParticleConfig& c) { return c.tangentialAccelVariance; }, 0.f},
        {"sourcePositionVariancey", real("sourcePositionVariancey", "5e7"),
         [](ParticleConfig& c) { c.sourcePositionVariance.y = 5e7f; },
         [](const ParticleConfig& c) { return c.sourcePositionVariance.y; }, 1e6f},
        {"startParticleSize", real("startParticleSize", "4096"), [](ParticleConfig& c) { c.startSize = 4096.f; },
         [](const ParticleConfig& c) { return c.startSize; }, 1024.f},
        {"finishParticleSize", real("finishParticleSize", "-3"), [](ParticleConfig& c) { c.finishSize = -3.f; },
         [](const ParticleConfig& c) { return c.finishSize; }, 0.f},
        {"finishColorVarianceAlpha", real("finishColorVarianceAlpha", "2"),
         [](ParticleConfig& c) { c.finishColorVariance[3] = 2.f; },
         [](const ParticleConfig& c) { return c.finishColorVariance[3]; }, 1.f},
        {"startColorVarianceGreen", real("startColorVarianceGreen", "-0.5"),
         [](ParticleConfig& c) { c.startColorVariance[1] = -0.5f; },
         [](const ParticleConfig& c) { return c.startColorVariance[1]; }, 0.f},
        {"rotatePerSecond", real("rotatePerSecond", "9e9"), [](ParticleConfig& c) { c.rotatePerSecond = 9e9f; },
         [](const ParticleConfig& c) { return c.rotatePerSecond; }, 1e6f},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.entries);
        // Cases about duration bring their own entry. The rest need a finite one in front, because
        // a capped endless duration would add a second line and break the count of one.
        const bool ownDuration = std::string(tc.key) == "duration";
        LogCapture parsedLog;
        const std::string xml = plist((ownDuration ? "" : real("duration", "1")) + tc.entries);
        const auto parsed = ParticleConfig::parse(xml.data(), xml.size(), "case.plist", nullptr);
        ASSERT_TRUE(parsed);
        EXPECT_FLOAT_EQ(tc.get(*parsed), tc.expected);
        EXPECT_EQ(parsedLog.lines.size(), 1u);
        EXPECT_EQ(parsedLog.naming("case.plist", tc.key), 1);

        // Takes over the sink from parsedLog, which is still alive, so the lines of the two ways
        // are counted apart. Being declared later it is destroyed first and hands the sink back.
        LogCapture madeLog;
        ParticleConfig made;
        // The counterpart of the duration entry in the parsed text. It has to come before tc.set,
        // which overwrites it in the duration cases.
        made.duration = 1.f;
        tc.set(made);
        // The text passed here takes the place of the file name in the log lines.
        made.sanitize("made");
        EXPECT_FLOAT_EQ(tc.get(made), tc.expected);
        EXPECT_EQ(madeLog.lines.size(), 1u);
        EXPECT_EQ(madeLog.naming("made", tc.key), 1);
    }
    // Values already in range pass both ways untouched and unreported.
    LogCapture quiet;
    ParticleConfig made;
    made.duration = 0.5f;
    made.maxParticles = 30;
    made.emitterType = 1;
    // -1 is a value with a meaning of its own, to keep the start size, so it must get past the
    // check that raises other negative finish sizes to 0.
    made.finishSize = -1.f;
    made.startColor[2] = 0.25f;
    made.sanitize("made");
    EXPECT_EQ(made.duration, 0.5f);
    EXPECT_EQ(made.maxParticles, 30);
    EXPECT_EQ(made.emitterType, 1);
    EXPECT_EQ(made.finishSize, -1.f);
    EXPECT_EQ(made.startColor[2], 0.25f);
    EXPECT_TRUE(quiet.lines.empty());
}

TEST(ParticleConfigParse, EmbeddedPictureDecodesToTheSameBytesEveryWay) {
    // Wraps the text in a minimal description and returns only the picture bytes. A refused
    // picture would come back empty, which the size check on the first result catches before the
    // others are compared with it.
    const auto decode = [](const char* b64) {
        const std::string xml = plist(entry("textureImageData", std::string("<string>") + b64 + "</string>"));
        return ParticleConfig::parse(xml.data(), xml.size(), "x", nullptr)->textureImageData;
    };
    const auto raw = decode(kRedRaw);
    ASSERT_EQ(raw.size(), 75u);
    EXPECT_EQ(decode(kRedGzip), raw);
    EXPECT_EQ(decode(kRedZlib), raw);
}

TEST(ParticleConfigParse, ACompressionBombIsRefusedNotInflated) {
    LogCapture log;
    const std::string xml = readFile(kData + "/bomb.plist");
    // Makes sure that the fixture was found and is of real size. With an empty file the refusal
    // below would prove nothing.
    ASSERT_GT(xml.size(), 1000u);
    const auto c = ParticleConfig::parse(xml.data(), xml.size(), "bomb.plist", nullptr);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->textureImageData.empty());
    // The refusal is reported once under the picture's key, like any other bad value, and parsing
    // goes on with the remaining keys.
    EXPECT_EQ(log.naming("bomb.plist", "textureImageData"), 1);
    EXPECT_EQ(c->maxParticles, 60); // the rest of the description still counts
}

TEST(ParticleConfigParse, AFloodOfBadValuesIsLoggedBriefly) {
    LogCapture log;
    // Nineteen keys each get a NaN, so logging without a limit would give 19 lines. The test wants
    // at least 10, fewer than 19, and one closing line that stands for the rest.
    std::string body;
    for (const char* key : {"angle", "speed", "gravityx", "gravityy", "rotationStart", "rotationEnd", "minRadius",
                            "maxRadius", "startParticleSize", "finishParticleSize", "radialAcceleration",
                            "tangentialAcceleration", "startColorRed", "startColorGreen", "startColorBlue",
                            "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha"}) {
        body += real(key, "nan");
    }
    const std::string xml = plist(real("duration", "1") + body);
    ASSERT_TRUE(ParticleConfig::parse(xml.data(), xml.size(), "flood.plist", nullptr));
    EXPECT_GE(log.lines.size(), 10u);
    EXPECT_LT(log.lines.size(), 19u);
    EXPECT_EQ(log.naming("flood.plist", "more problems"), 1);
}

// These texts fail as a whole, unlike a bad value inside a dictionary: parse returns nothing and
// the error text says why. The error texts are matched by a fragment, so the wording around it may
// change.
TEST(ParticleConfigParse, TextThatIsNotAPlistDictionaryIsRejected) {
    const struct {
        const char* name;
        std::string text;
        // A part of the error text, enough to tell the kinds of failure apart.
        const char* errorHas;
    } cases[] = {
        {"nothing", "", "empty"},
        {"malformed XML", "<plist><dict><key>a</key>", "malformed"},
        {"unclosed tag", plist(real("speed", "1")).substr(0, 60), "malformed"},
        {"not XML at all", "\x89PNG\r\n\x1a\n binary", "malformed"},
        {"another root", "<html><body/></html>", "not a plist"},
        {"plist of an array", "<plist><array><real>1</real></array></plist>", "no dictionary"},
        {"bare dict", "<dict><key>speed</key><real>1</real></dict>", "not a plist"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::string error;
        EXPECT_FALSE(ParticleConfig::parse(tc.text.data(), tc.text.size(), "bad.plist", &error));
        EXPECT_NE(error.find(tc.errorHas), std::string::npos) << error;
    }
    // A null pointer with length 0 and no place for an error text must be refused without being
    // read or written.
    EXPECT_FALSE(ParticleConfig::parse(nullptr, 0, "null.plist", nullptr));
}

// A read ahead parses a step a call: the XML, the values, the embedded
// picture (only where there is one, in steps of its own), the range checks. Each step does its
// own part (its log lines come then, none earlier), and the steps together
// give what one parse gives, lines in the same order.
TEST(ParticleConfigReader, EachStepDoesItsPartAndAllTogetherGiveTheWholeParse) {
    // A picture that unpacks cleanly adds four steps to the usual three, hence the count of 7 in
    // the table.
    const std::string picture = entry("textureImageData", std::string("<string>") + kRedGzip + "</string>");
    const struct {
        const char* name;
        std::string text;
        // Text that fails in the XML step ends there, so it counts 1. A picture whose text is no
        // base64 fails in its first step, so that case counts 4 and not 7.
        int steps;
        // The log lines each step adds (the XML, values, picture, checks).
        std::vector<int> linesAfter;
    } cases[] = {
        {"plain", plist(real("duration", "1") + real("speed", "10")), 3, {0, 0, 0}},
        // Its text, the inflate's header, its block, its end.
        {"a picture", plist(real("duration", "1") + picture), 7, {0, 0, 0, 0, 0, 0, 0}},
        {"a bad value, a bad picture, a range",
         plist(entry("speed", "<string>fast</string>") + entry("textureImageData", "<string>!!</string>") +
               real("startColorRed", "7") + real("duration", "1")),
         4,
         {0, 1, 2, 3}},
        {"a value without a key's value", plist(entry("angle", "") + real("duration", "-1")), 3, {0, 1, 2}},
        {"malformed XML", "<plist><dict><key>a</key>", 1, {0}},
        {"no dictionary", "<plist><array/></plist>", 1, {0}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<std::string> whole;
        // Starts as a text no parser would give, and so does the reader's error below, so a
        // failure that leaves one of them unset shows up as a difference.
        std::string wholeError = "-";
        std::optional<ParticleConfig> expected;
        {
            LogCapture log;
            expected = ParticleConfig::parse(tc.text.data(), tc.text.size(), "case.plist", &wholeError);
            whole = log.lines;
        }
        LogCapture log;
        // The reader gets its own copy of the bytes, built from the case's text, so it does not
        // depend on that buffer between steps.
        eng::ParticleConfigReader reader(std::vector<std::uint8_t>(tc.text.begin(), tc.text.end()), "case.plist");
        std::vector<int> linesAfter;
        while (!reader.done()) {
            ASSERT_TRUE(reader.step());
            // Notes the running total after the step, not the increase. In the case with three
            // faults it goes 0, 1, 2, 3: nothing for the XML, then one line each for the value,
            // the picture and the range check.
            linesAfter.push_back(static_cast<int>(log.lines.size()));
            // The longest case takes 7 steps, so a reader that never reports itself done is
            // stopped here and does not hang the run.
            ASSERT_LE(linesAfter.size(), 8u) << "the steps never end";
        }
        EXPECT_EQ(static_cast<int>(linesAfter.size()), tc.steps);
        EXPECT_EQ(linesAfter, tc.linesAfter);
        EXPECT_FALSE(reader.step()) << "a step after the last";
        std::string error = "-";
        const auto got = reader.finish(&error);
        // The whole list is compared, so the same lines in another order would fail too.
        EXPECT_EQ(log.lines, whole);
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (!got) {
            EXPECT_EQ(error, wholeError);
            continue;
        }
        EXPECT_EQ(got->duration, expected->duration);
        EXPECT_EQ(got->speed, expected->speed);
        EXPECT_EQ(got->startColor[0], expected->startColor[0]);
        EXPECT_EQ(got->textureImageData, expected->textureImageData);
    }
    // Finishing at any point takes the steps left.
    const std::string text = plist(real("duration", "1") + picture);
    // From 0, where finish does all the work, up to 7, where it only hands over the result. Each
    // value in between leaves the picture or the checks at a different point.
    for (int taken = 0; taken <= 7; ++taken) {
        SCOPED_TRACE(taken);
        eng::ParticleConfigReader reader(std::vector<std::uint8_t>(text.begin(), text.end()), "x.plist");
        for (int i = 0; i < taken; ++i) {
            reader.step();
        }
        const auto got = reader.finish(nullptr);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->duration, 1.f);
        EXPECT_EQ(got->textureImageData.size(), 75u);
        EXPECT_TRUE(reader.done());
    }
}

// The pairs show which side decides. A destination of 1 gives Additive here with both sources, a
// source of 774 gives Multiply with both destinations, and a pair that is not known falls back to
// Alpha.
TEST(ParticleConfigParse, BlendFactorsMapToBlendModes) {
    const struct {
        int src, dst;
        eng::BlendMode mode;
    } cases[] = {
        {770, 1, eng::BlendMode::Additive}, {1, 1, eng::BlendMode::Additive},
        {770, 771, eng::BlendMode::Alpha},  {1, 771, eng::BlendMode::Alpha}, // premultiplied
        {774, 0, eng::BlendMode::Multiply}, {774, 771, eng::BlendMode::Multiply},
        {0, 768, eng::BlendMode::Multiply}, {12345, -6, eng::BlendMode::Alpha},
    };
    for (const auto& tc : cases) {
        ParticleConfig c;
        c.blendSource = tc.src;
        c.blendDestination = tc.dst;
        EXPECT_EQ(c.blendMode(), tc.mode) << tc.src << "/" << tc.dst;
    }
}

// --- simulation ---------------------------------------------------------------------

// A still emitter: no motion, no variance, fixed size and colour.
ParticleConfig stillConfig(int maxParticles, float lifespan, float duration) {
    ParticleConfig c;
    c.maxParticles = maxParticles;
    c.lifespan = lifespan;
    c.duration = duration;
    c.startSize = 16.f;
    // The default finish alpha is 0. Without this line particles would fade over their life and
    // the brightness checks would depend on their age.
    c.finishColor[3] = 1.f;
    return c;
}

// Runs systems under a plain node with no engine, context or textures, so the tests depend on time
// steps alone.
class ParticleSimulation : public ::testing::Test {
protected:
    // Declared before the tree and therefore destroyed after it, so the sink is still valid while
    // leftover systems are torn down.
    LogCapture log;
    eng::Node parent;

    // The tree owns the system and the pointer returned is only borrowed. It dangles once the
    // system removes itself, so tests look for a tag on the parent instead of asking the pointer.
    ParticleSystem* add(const ParticleConfig& c) { return parent.add(ParticleSystem::createWithConfig(c, nullptr)); }
    // One engine frame for the tree: the walk, which ends with the deferred removals.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            parent.advance(kFrame);
        }
    }
};

// Each run is shorter than the lifespan, so nothing has died yet and the living count equals the
// number emitted. For 30 particles over 0.25 s that is 120 a second, and 12 frames or 0.2 s give
// 24.
TEST_F(ParticleSimulation, EmissionFollowsMaxParticlesOverLifespan) {
    const struct {
        int maxParticles;
        float lifespan;
        int frames;
        int expected;
    } cases[] = {
        {60, 1.f, 30, 30},   // 60 a second
        {120, 2.f, 45, 45},  // 60 a second
        {30, 0.25f, 12, 24}, // 120 a second: two a frame
        {10, 1.f, 30, 5},    // one every six frames
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.maxParticles);
        auto* s = add(stillConfig(tc.maxParticles, tc.lifespan, 5.f));
        s->setAutoRemoveOnFinish(false);
        for (int i = 0; i < tc.frames; ++i) {
            frames(1);
            ASSERT_LE(s->particleCount(), static_cast<std::size_t>(tc.maxParticles));
        }
        // One particle of leeway covers where the first one falls and the rounding of fractions
        // that are carried from frame to frame.
        EXPECT_NEAR(static_cast<double>(s->particleCount()), tc.expected, 1.0);
        // Takes the finished case out of the tree, so the next one does not advance it as well.
        s->removeFromParent();
    }
}

TEST_F(ParticleSimulation, ParticlesDieWhenTheirLifespanIsOver) {
    auto* s = add(stillConfig(30, 0.5f, 5.f)); // one a frame
    s->setAutoRemoveOnFinish(false);
    frames(1);
    // Stopping ends the emission but leaves the living particle alone, so its age can be followed
    // by itself.
    s->stopSystem();
    ASSERT_EQ(s->particleCount(), 1u);
    // The lifespan of 0.5 s is 30 frames. After 29 the particle must live and after 31 it must be
    // gone; frame 30 is left out because summed float steps may land on either side of it.
    frames(28);
    EXPECT_EQ(s->particleCount(), 1u);
    frames(2);
    EXPECT_FALSE(s->isEmitting());
    EXPECT_EQ(s->particleCount(), 0u);
}

TEST_F(ParticleSimulation, TheCountNeverExceedsMaxParticles) {
    ParticleConfig c = stillConfig(50, 1.f, 10.f);
    // Lifespans now range from 0.1 to 1.9 s around a mean of 1 s. Emission goes on at 50 a second,
    // so long-lived particles can fill the array and the limit itself has to hold new ones back.
    c.lifespanVariance = 0.9f; // the long-lived ones crowd the array
    auto* s = add(c);
    std::size_t peak = 0;
    for (int i = 0; i < 300; ++i) {
        frames(1);
        ASSERT_LE(s->particleCount(), 50u);
        peak = std::max(peak, s->particleCount());
    }
    // Reaching exactly 50 proves that the limit was really met in the run, so the upper bound in
    // the loop was not an idle check.
    EXPECT_EQ(peak, 50u);
    // A stalled frame does not overfill it either.
    s->update(5.f);
    EXPECT_LE(s->particleCount(), 50u);
}

TEST_F(ParticleSimulation, AFiniteSystemRemovesItselfWhenDone) {
    // The live count is global, so the test compares with the value at its start and not with
    // zero.
    const std::size_t before = ParticleSystem::liveCount();
    auto* s = add(stillConfig(60, 0.5f, 0.5f));
    s->setTag(7);
    EXPECT_EQ(ParticleSystem::liveCount(), before + 1);
    // Half a second of emission is 30 frames, and the last particle lives 30 more, so the system
    // should go at about frame 60. The checks sit at frames 57 and 62, on either side.
    frames(30); // duration over
    EXPECT_FALSE(s->isEmitting());
    EXPECT_GT(s->particleCount(), 0u);
    frames(27); // the last particle, born at 0.5 s, still lives
    ASSERT_EQ(parent.childByTag(7), s);
    frames(5);
    // Looks the system up by tag because s points at a destroyed object by now.
    EXPECT_EQ(parent.childByTag(7), nullptr);
    EXPECT_EQ(ParticleSystem::liveCount(), before);
}

TEST_F(ParticleSimulation, WithoutAutoRemoveAFinishedSystemStays) {
    auto* s = add(stillConfig(60, 0.25f, 0.25f));
    s->setAutoRemoveOnFinish(false);
    // Emission and the last life together take 0.5 s, or 30 frames. Running twice that shows that
    // the finished system stays for good and not just for a moment.
    frames(60);
    EXPECT_TRUE(s->isFinished());
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_EQ(parent.children().size(), 1u);
}

TEST_F(ParticleSimulation, EndlessEmissionIsCappedAndLogged) {
    ParticleConfig c = stillConfig(30, 0.5f, -1.f);
    auto* s = add(c);
    // The cap is applied when the system is made, before a frame has run, and its config already
    // holds the changed value.
    EXPECT_EQ(s->config().duration, ParticleConfig::kMaxDuration);
    EXPECT_EQ(log.naming("duration", "capped"), 1);
    s->setTag(3);
    // Derived from the cap, so the test follows if that changes. Emission is checked two frames
    // before the end and one frame after it, which leaves room for rounding in the summed steps.
    const int emitFrames = static_cast<int>(ParticleConfig::kMaxDuration * 60.f);
    frames(emitFrames - 2);
    EXPECT_TRUE(s->isEmitting());
    frames(3);
    EXPECT_FALSE(s->isEmitting());
    // One frame more than the 0.5 s lifespan, enough for the last particle to die and the system
    // to leave.
    frames(31);
    EXPECT_EQ(parent.childByTag(3), nullptr);
}

TEST_F(ParticleSimulation, EmitsNothingFromAnEmptyDescriptionAndLeaves) {
    // Each config has one zero: no particles, no lifespan, no duration. The zero lifespan matters
    // most, since the emission rate divides by it. None of them may linger as a node that never
    // finishes.
    for (const ParticleConfig& c : {stillConfig(0, 1.f, 1.f), stillConfig(20, 0.f, 1.f), stillConfig(20, 1.f, 0.f)}) {
        auto* s = add(c);
        s->setTag(9);
        frames(2);
        EXPECT_EQ(parent.childByTag(9), nullptr);
    }
}

TEST_F(ParticleSimulation, UpdatingOutsideATreeWalkIsSafe) {
    // Removal at once (no walk in progress) must not touch the dead system.
    auto* s = add(stillConfig(60, 0.1f, 0.1f));
    // Emission and life last 0.1 s each, so the system is done after about 12 of these 20 updates.
    // The loop asks the parent before each one, because the last update destroys s.
    for (int i = 0; i < 20 && !parent.children().empty(); ++i) {
        s->update(kFrame);
    }
    EXPECT_TRUE(parent.children().empty());
}

// --- the engine's description library ----------------------------------------------

// A description is the engine's once read: later sparkles neither read nor
// look at the file (it may even be gone), and a new engine reads it anew.
TEST(ParticleLibrary, AUsableDescriptionIsReadOncePerEngine) {
    testkit::TempDir dir;
    const std::string copy = dir.path() + "/steady.plist";
    std::filesystem::copy_file(kData + "/steady.plist", copy);
    {
        testkit::HeadlessEngine h{200, 200, false, dir.path()};
        ASSERT_NE(ParticleSystem::create(h->context(), "steady.plist"), nullptr);
        // With the file gone, a further create can succeed only from what the library holds.
        std::filesystem::remove(copy);
        h.logs.clear();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(ParticleSystem::create(h->context(), "steady.plist"), nullptr) << "tap " << i;
        }
        EXPECT_TRUE(h.logs.empty());
        // One entry after four creates: the library keeps one description per name, not one per
        // system.
        EXPECT_EQ(h->context().particles->size(), 1u);
    }
    testkit::HeadlessEngine fresh{200, 200, false, dir.path()};
    // The file is still absent, so the null result shows that descriptions belong to the engine
    // and not to the process.
    EXPECT_EQ(ParticleSystem::create(fresh->context(), "steady.plist"), nullptr);
    EXPECT_TRUE(fresh.logged("particles: cannot read description 'steady.plist': No such file or directory"));
}

// A bare context (no engine) has no library: each load reads the file.
TEST(ParticleLibrary, WithoutALibraryEveryLoadReadsTheFile) {
    testkit::TempDir dir;
    std::filesystem::copy_file(kData + "/steady.plist", dir.path() + "/steady.plist");
    eng::Files files;
    files.setResourceDir(dir.path());
    // Only the files are set here. The first create has to work, so that the null after the file
    // is removed can be put down to the second read.
    eng::Context bare;
    bare.files = &files;
    ASSERT_NE(ParticleSystem::create(bare, "steady.plist"), nullptr);
    std::filesystem::remove(dir.path() + "/steady.plist");
    LogCapture log;
    EXPECT_EQ(ParticleSystem::create(bare, "steady.plist"), nullptr);
    EXPECT_EQ(log.naming("steady.plist", "cannot read"), 1);
}

// Read ahead of a tap a step a call (the file, then the parse's steps):
// each call one step, none once read; a tap between the steps reads it
// whole, and a broken one is named once however it is read.
TEST(ParticleLibrary, AReadAheadTakesAStepACallAndATapBetweenTheStepsReadsItWhole) {
    testkit::TempDir dir;
    std::filesystem::copy_file(kData + "/steady.plist", dir.path() + "/steady.plist");
    std::filesystem::copy_file(kData + "/steady.plist", dir.path() + "/tapped.plist");
    std::filesystem::copy_file(kData + "/embedded.plist", dir.path() + "/embedded.plist");
    eng::Files files;
    files.setResourceDir(dir.path());
    eng::ParticleLibrary library;
    LogCapture log;

    // The file, the parse's start, the XML, the values, the checks, the
    // result kept; with a picture embedded, its decode takes steps of its own
    // (its text, the inflate's header, block, end).
    for (const auto& [name, steps] : {std::pair{"steady.plist", 6}, std::pair{"embedded.plist", 10}}) {
        SCOPED_TRACE(name);
        for (int i = 0; i < steps; ++i) {
            EXPECT_FALSE(library.isRead(files, name)) << "read whole in " << i << " steps";
            EXPECT_TRUE(library.prepare(files, name)) << "step " << i;
        }
        EXPECT_TRUE(library.isRead(files, name));
    }
    EXPECT_EQ(library.size(), 2u);
    // Removing the file turns a needless second read into a visible failure.
    std::filesystem::remove(dir.path() + "/steady.plist");
    EXPECT_FALSE(library.prepare(files, "steady.plist")) << "a read description was read again";
    // Set to the opposite of what is expected before the call, so find must really write the flag.
    // The later calls follow the same pattern, as each starts from the value left by the one
    // before.
    bool firstRead = true;
    library.find(files, "steady.plist", firstRead);
    EXPECT_FALSE(firstRead) << "a tap read it again";
    EXPECT_TRUE(log.lines.empty());

    // The file changes between the steps and a tap wants it: the tap reads
    // what is there now, and the read ahead has nothing left to do.
    EXPECT_TRUE(library.prepare(files, "tapped.plist"));
    EXPECT_TRUE(library.prepare(files, "tapped.plist")) << "the parse's start";
    EXPECT_TRUE(library.prepare(files, "tapped.plist")) << "its XML";
    // Three steps have been taken on the old bytes by now. The new text has a value of the wrong
    // type, so a log line naming maxParticles can come only from the new content.
    testkit::writeBytes(dir.path() + "/tapped.plist", plist(entry("maxParticles", "<string>many</string>")));
    EXPECT_FALSE(library.isRead(files, "tapped.plist"));
    library.find(files, "tapped.plist", firstRead);
    EXPECT_TRUE(firstRead);
    EXPECT_EQ(log.naming("tapped.plist", "maxParticles"), 1) << "the tap read the bytes of before";
    // The half-done read ahead must be dropped here. If it went on, it would replace the newer
    // result with one from the old bytes.
    EXPECT_FALSE(library.prepare(files, "tapped.plist"));
    EXPECT_TRUE(library.isRead(files, "tapped.plist"));
    EXPECT_EQ(log.naming("tapped.plist", "maxParticles"), 1);

    // Broken read ahead: one line, and read again only once mended.
    testkit::writeBytes(dir.path() + "/broken.plist", "<plist><dict>");
    for (int i = 0; i < 4; ++i) { // the file, the parse's start, the XML, the line
        EXPECT_FALSE(library.isRead(files, "broken.plist"));
        EXPECT_TRUE(library.prepare(files, "broken.plist"));
    }
    // A failed description counts as read too. The failure is kept, so neither prepare nor find
    // tries the file again or reports it a second time.
    EXPECT_TRUE(library.isRead(files, "broken.plist"));
    EXPECT_FALSE(library.prepare(files, "broken.plist"));
    library.find(files, "broken.plist", firstRead);
    EXPECT_FALSE(firstRead);
    EXPECT_EQ(log.naming("broken.plist"), 1);
}

// A sparkle read ahead of a tap is drawn once under the scene (capture_test
// has what shows); making it, moving it on and drawing it take a frame
// each, as a browser compiles each part's code on its first run.
class SparkleAheadLayer : public eng::Layer {
public:
    eng::PictureNeeds pictureNeeds() const override {
        return {.shown = {}, .next = {}, .aheadOfTap = {"particle_star.png"}};
    }
    eng::TapNeeds tapNeeds() const override {
        return {.sounds = {}, .effects = {"Hair_partical.plist"}, .photo = false};
    }
};

TEST(ParticleLibrary, ASparkleReadAheadIsMadeMovedAndDrawnInFramesOfTheirOwn) {
    testkit::HeadlessEngine headless{96, 128, true};
    auto layer = std::make_unique<SparkleAheadLayer>();
    ASSERT_TRUE(eng::buildLayer(headless->context(), *layer));
    auto scene = eng::Scene::create();
    scene->add(std::move(layer));
    headless->runWithScene(std::move(scene));
    // Taken once the scene is running, so that only a system made afterwards counts as the
    // sparkle.
    const std::size_t before = ParticleSystem::liveCount();
    int made = -1, drawn = -1;
    // Its picture decodes on the pool's threads first: frames until it is drawn.
    for (int f = 0; f < 5000 && drawn < 0; ++f) {
        headless.frames(1);
        SDL_Delay(1);
        if (made < 0 && ParticleSystem::liveCount() > before) {
            made = f;
        }
        if (headless->renderer().drawCalls() > 0) { // the scene itself draws nothing
            drawn = f;
        }
    }
    ASSERT_GE(made, 0) << "no sparkle made ahead; drawn " << drawn;
    // Made in one frame, moved in the next and drawn in the one after: a sparkle made in frame 12
    // is drawn in frame 14. Doing two of these in one frame would make the difference smaller.
    EXPECT_EQ(drawn, made + 2);
}

// --- loading and drawing ------------------------------------------------------------

class ParticleDrawing : public ::testing::Test {
protected:
    // The test data is the resource folder, so descriptions and pictures are found by their bare
    // names.
    testkit::HeadlessEngine h{200, 200, false, kData};
    // Borrowed: the engine owns the scene from SetUp on.
    eng::Scene* scene = nullptr;

    void SetUp() override {
        // The design size equals the window size, so one design point is one pixel and positions
        // can be compared directly. Only the vertical axis is turned over.
        h->view()->setDesignResolution(200, 200, eng::FitPolicy::ExactFit);
        auto s = eng::Scene::create();
        scene = s.get();
        h->runWithScene(std::move(s));
    }
    // Uses an expectation and a null return because gtest's ASSERT macros cannot be used in a
    // function that returns a value. Removal at the end is switched off so the returned pointer
    // stays valid however long a test runs.
    ParticleSystem* place(std::unique_ptr<ParticleSystem> s, eng::Vec2 at) {
        EXPECT_TRUE(s);
        if (!s) {
            return nullptr;
        }
        s->setPosition(at);
        s->setAutoRemoveOnFinish(false);
        return scene->add(std::move(s));
    }
    // Coordinates are pixels counted from the top, so a design height of y is row 200 - y. The
    // threshold of 60 out of 765 leaves out near black but accepts dim particles.
    bool lit(int x, int y) const {
        const eng::Color4B c = h.pixel(x, y);
        return c.r + c.g + c.b > 60;
    }
    // Counts like LogCapture's naming, but over the lines the headless engine records.
    int linesNaming(const std::string& a, const std::string& b = "") const {
        int n = 0;
        for (const auto& l : h.logs) {
            n += l.find(a) != std::string::npos && l.find(b) != std::string::npos ? 1 : 0;
        }
        return n;
    }
};

TEST_F(ParticleDrawing, AStillSystemLightsItsEmitterOnlyInOneDrawCall) {
    place(ParticleSystem::create(h->context(), "steady.plist"), {100, 100});
    h.frames(20);
    // After 20 frames there are many particles, yet they share one picture and go out in one
    // batch.
    EXPECT_EQ(h->renderer().drawCalls(), 1);
    EXPECT_TRUE(lit(100, 100));
    EXPECT_TRUE(lit(94, 106)); // inside the 16-point quad
    EXPECT_FALSE(lit(100, 120));
    EXPECT_FALSE(lit(10, 10));
}

TEST_F(ParticleDrawing, PicturesComeFromTheFileOrFromTheEmbeddedData) {
    const struct {
        const char* file;
        const char* textureName;
        bool red;
    } cases[] = {
        {"steady.plist", "dot.png", false},
        {"embedded.plist", "embedded.plist#embedded", true},
        {"path_texture.plist", "path_texture.plist#embedded", true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.file);
        auto s = ParticleSystem::create(h->context(), tc.file);
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->texture());
        EXPECT_EQ(s->texture()->name(), tc.textureName);
        auto* placed = place(std::move(s), {100, 100});
        h.frames(5);
        const eng::Color4B c = h.pixel(100, 100);
        EXPECT_GT(c.r, 200);
        // Red is told from white by the green channel alone, as both have a strong red one.
        EXPECT_EQ(c.g > 200, !tc.red);
        // All cases use the same spot, so a system left behind would colour the pixel of the next
        // one.
        placed->removeFromParent();
    }
    // The absent file beside embedded data is not an error; a path is.
    EXPECT_EQ(linesNaming("absent.png"), 0);
    EXPECT_EQ(linesNaming("path_texture.plist", "textureFileName"), 1);
}

TEST_F(ParticleDrawing, WithoutAPictureParticlesAreColouredQuads) {
    place(ParticleSystem::create(h->context(), "no_texture.plist"), {60, 60});
    EXPECT_EQ(linesNaming("absent.png"), 1);
    ParticleConfig c = stillConfig(60, 1.f, 1.f);
    // The start and the finish colour both lose green and blue, as the colour moves from one to
    // the other over a particle's life.
    c.startColor[1] = c.startColor[2] = 0.f; // red
    c.finishColor[1] = c.finishColor[2] = 0.f;
    place(ParticleSystem::createWithConfig(c, nullptr), {140, 140});
    h.frames(5);
    const eng::Color4B white = h.pixel(60, 140); // design y up: pixel row 200 - 60
    const eng::Color4B red = h.pixel(140, 60);
    EXPECT_GT(white.g, 200);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 40);
    // This pixel is the design point (140, 60), where nothing was placed. It would be lit if the
    // rows were not turned over.
    EXPECT_FALSE(lit(140, 140));
}

TEST_F(ParticleDrawing, NodeOpacityAndScaleReachTheParticles) {
    auto* s = place(ParticleSystem::create(h->context(), "steady.plist"), {100, 100});
    h.frames(3);
    EXPECT_TRUE(lit(100, 100));
    EXPECT_FALSE(lit(100, 120)); // 20 px out: beyond an 8 px half-size
    // Half of 48 is 24, which now covers the pixel 20 away that was dark a moment ago.
    s->setScale(3.f);            // 48-point quads
    h.frames(1);
    EXPECT_TRUE(lit(100, 120));
    // One white particle at half opacity over black is half bright.
    auto* one = place(ParticleSystem::createWithConfig(stillConfig(60, 1.f, 1.f), nullptr), {40, 40});
    h.frames(1);
    // One frame emitted one particle. Stopping keeps it at one, since overlapping half-transparent
    // particles would add up to more than half brightness.
    one->stopSystem();
    one->setOpacity(128);
    h.frames(1);
    ASSERT_EQ(one->particleCount(), 1u);
    EXPECT_NEAR(h.pixel(40, 160).g, 128, 8);
    one->removeFromParent();
    s->setOpacity(0);
    h.frames(1);
    EXPECT_FALSE(lit(100, 100));
    // At opacity 0 the draw is skipped altogether, not sent with invisible colours. The other
    // system was removed above so that it cannot add a call of its own.
    EXPECT_EQ(h->renderer().drawCalls(), 0);
}

TEST_F(ParticleDrawing, ParticlesMoveWithTheirModes) {
    ParticleConfig fall = stillConfig(60, 1.f, 1.f);
    // After 30 frames, or 0.5 s, the oldest particles have fallen about 400 x 0.5 x 0.5 / 2 = 50
    // points, which fits the rows sampled below.
    fall.gravity = {0.f, -400.f};
    fall.startSize = 6.f;
    auto* falling = place(ParticleSystem::createWithConfig(fall, nullptr), {50, 150});

    ParticleConfig ring = stillConfig(240, 1.f, 1.f);
    ring.emitterType = 1;
    // Equal radii keep a particle at 30 points for its whole life, so a dark centre is a fair
    // test. The angle variance of 180 to either side spreads the particles over the full circle.
    ring.maxRadius = ring.minRadius = 30.f;
    ring.angleVariance = 180.f;
    ring.rotatePerSecond = 90.f;
    ring.startSize = 6.f;
    // Seeded before the first frame runs, so the particles come out at the same angles each time
    // and the count on the ring does not vary between runs.
    place(ParticleSystem::createWithConfig(ring, nullptr), {140, 60})->setRandomSeed(12345);

    h.frames(30);
    // Gravity pulls the stream below the emitter; nothing rises above it.
    int below = 0;
    for (int dy = 10; dy < 60; ++dy) {
        below += lit(50, 50 + dy) ? 1 : 0;
    }
    EXPECT_GT(below, 10);
    EXPECT_FALSE(lit(50, 30));
    EXPECT_GT(falling->particleCount(), 20u);
    // The radius-mode system keeps its particles on the ring, none at the centre.
    EXPECT_FALSE(lit(140, 140));
    // Sixteen points, 22.5 degrees apart, are sampled on the circle. Twelve are enough, because
    // random angles may leave small gaps.
    int onRing = 0;
    for (int i = 0; i < 16; ++i) {
        const double a = i * 3.14159265 / 8;
        onRing += lit(140 + static_cast<int>(std::lround(30 * std::cos(a))),
                      140 + static_cast<int>(std::lround(30 * std::sin(a))))
                      ? 1
                      : 0;
    }
    EXPECT_GE(onRing, 12);
}

TEST_F(ParticleDrawing, UnusableDescriptionsGiveNullAndOneLine) {
    // A missing file, unusable content and a path that climbs out of the folder end the same way
    // for the caller: null, with one line that names the file as it was asked for.
    for (const char* file : {"missing.plist", "empty.plist", "not_plist.plist", "broken.plist", "../particles/x"}) {
        SCOPED_TRACE(file);
        // Records are emptied for each file, so a line from the one before cannot satisfy the
        // count.
        h.clearRecords();
        EXPECT_EQ(ParticleSystem::create(h->context(), file), nullptr);
        EXPECT_EQ(h.logs.size(), 1u);
        EXPECT_EQ(linesNaming(file), 1);
    }
}

TEST_F(ParticleDrawing, TheGamesDescriptionsLoadCleanly) {
    // Switches from the test data to the resources the game ships, so the descriptions and their
    // pictures are both looked up there.
    h->files().setResourceDir(DRESSUP_RESOURCES);
    for (const char* file :
         {"Hair_partical.plist", "dress_change_part.plist", "star_blue.plist", "star_earring.plist"}) {
        SCOPED_TRACE(file);
        h.clearRecords();
        auto* s = place(ParticleSystem::create(h->context(), file), {100, 100});
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->texture(), nullptr);
        // An empty log means that no value was clamped or dropped and no picture was missing, a
        // stricter test than merely getting a system back.
        EXPECT_TRUE(h.logs.empty()) << h.logs.front();
        h.frames(10);
        EXPECT_GT(s->particleCount(), 0u);
        EXPECT_LE(s->particleCount(), static_cast<std::size_t>(s->config().maxParticles));
    }
}

} // namespace
