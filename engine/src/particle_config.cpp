// Reading particle descriptions (emitter-config plists). Artists' files and
// anything dropped into the resource folder pass through here, so every value
// is checked: wrong types are rejected, out-of-range values clamped, each with
// one log line. Needs only the log and the file-name rule, so it can be fuzzed
// on its own.
#include "engine/particles.hpp"

#include "engine/files.hpp"
#include "engine/log.hpp"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

namespace eng {
namespace {

constexpr float kMaxMagnitude = 1e6f; // speeds, angles, accelerations: beyond this is a typo
constexpr float kMaxSize = 1024.f;    // particle diameter in points
constexpr int kMaxLogLines = 16;      // per description; a broken file should not flood the log

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Problems found in one description: one line per key, and not too many.
class Report {
public:
    explicit Report(const std::string& source) : source_(source) {}

    // The format attribute counts the implicit this as argument 1, so key is 2, format is 3 and
    // the variable arguments start at 4. With it the compiler checks calls against their format
    // strings.
    void problem(const char* key, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        // A key is remembered even when its line falls past the limit. Where a value is wrong in
        // two ways, only the first finding is logged, so the more telling check has to come first.
        if (!reported_.insert(key).second) {
            return; // one line per key
        }
        // Problems 1 to 16 are logged in full, the 17th is replaced by the closing notice, and
        // later ones are dropped silently.
        if (++lines_ > kMaxLogLines) {
            if (lines_ == kMaxLogLines + 1) {
                log("particles: %s: more problems, not logged", source_.c_str());
            }
            return;
        }
        // Longer messages are cut to 255 characters plus the terminator, because vsnprintf is
        // bounded by the buffer size.
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        log("particles: %s: %s %s", source_.c_str(), key, text);
    }

private:
    // Held by reference, not copied, so the string passed in must outlive the Report.
    const std::string& source_;
    std::set<std::string> reported_;
    int lines_ = 0;
};

// --- value checks ----------------------------------------------------------------

void atLeast(Report& r, const char* key, float& v, float lo) {
    // A NaN fails this comparison and would pass through unchanged, which is why callers deal with
    // NaN first. The log call precedes the assignment so that the message shows the original
    // value.
    if (v < lo) {
        r.problem(key, "is %g, below %g; clamped", static_cast<double>(v), static_cast<double>(lo));
        v = lo;
    }
}

void atMost(Report& r, const char* key, float& v, float hi) {
    if (v > hi) {
        r.problem(key, "is %g, above %g; clamped", static_cast<double>(v), static_cast<double>(hi));
        v = hi;
    }
}

void within(Report& r, const char* key, float& v, float lo, float hi) {
    // NaN and both infinities become 0 before the range is applied, so the result lies in lo to hi
    // even if 0 does not: 0 would then be clamped like any other value.
    if (!std::isfinite(v)) {
        r.problem(key, "is not a finite number; 0 used");
        v = 0.f;
    }
    atLeast(r, key, v, lo);
    atMost(r, key, v, hi);
}

void withinInt(Report& r, const char* key, int& v, int lo, int hi) {
    if (v < lo) {
        r.problem(key, "is %d, below %d; clamped", v, lo);
        v = lo;
    } else if (v > hi) {
        r.problem(key, "is %d, above %d; capped", v, hi);
        v = hi;
    }
}

// Puts the numeric fields into range in place, sharing the caller's Report so that a key already
// complained about during reading gets no second line. The blend factors are left alone, since
// blendMode() has a result for any pair of integers.
void sanitizeWith(ParticleConfig& c, Report& r) {
    withinInt(r, "maxParticles", c.maxParticles, 0, ParticleConfig::kMaxParticlesCap);
    // An unknown type falls back to 0 instead of being clamped to the nearest valid one: 7 becomes
    // 0, not 1.
    if (c.emitterType != 0 && c.emitterType != 1) {
        r.problem("emitterType", "is %d, neither 0 (gravity) nor 1 (radius); gravity used", c.emitterType);
        c.emitterType = 0;
    }

    // Any negative duration means "for ever"; the game still ends it, so an
    // effect started by a tap can never pile up.
    if (std::isnan(c.duration)) {
        r.problem("duration", "is not a number; treated as endless");
        c.duration = -1.f;
    }
    if (c.duration < 0.f) {
        r.problem("duration", "is endless; capped at %g s", static_cast<double>(ParticleConfig::kMaxDuration));
        c.duration = ParticleConfig::kMaxDuration;
    } else {
        // Positive infinity needs no check of its own here; it compares above the cap and is
        // reduced to it.
        atMost(r, "duration", c.duration, ParticleConfig::kMaxDuration);
    }

    within(r, "particleLifespan", c.lifespan, 0.f, ParticleConfig::kMaxLifespan);
    // The upper bound is what the lifespan leaves free, so lifespan plus variance stays within
    // kMaxLifespan. It relies on c.lifespan having been clamped on the line before; with a
    // lifespan of 2, the variance may reach kMaxLifespan - 2.
    within(r, "particleLifespanVariance", c.lifespanVariance, 0.f, ParticleConfig::kMaxLifespan - c.lifespan);

    within(r, "angle", c.angle, -kMaxMagnitude, kMaxMagnitude);
    within(r, "angleVariance", c.angleVariance, 0.f, kMaxMagnitude);
    within(r, "speed", c.speed, -kMaxMagnitude, kMaxMagnitude);
    within(r, "speedVariance", c.speedVariance, 0.f, kMaxMagnitude);
    within(r, "gravityx", c.gravity.x, -kMaxMagnitude, kMaxMagnitude);
    within(r, "gravityy", c.gravity.y, -kMaxMagnitude, kMaxMagnitude);
    within(r, "radialAcceleration", c.radialAccel, -kMaxMagnitude, kMaxMagnitude);
    within(r, "radialAccelVariance", c.radialAccelVariance, 0.f, kMaxMagnitude);
    within(r, "tangentialAcceleration", c.tangentialAccel, -kMaxMagnitude, kMaxMagnitude);
    within(r, "tangentialAccelVariance", c.tangentialAccelVariance, 0.f, kMaxMagnitude);
    within(r, "sourcePositionVariancex", c.sourcePositionVariance.x, 0.f, kMaxMagnitude);
    within(r, "sourcePositionVariancey", c.sourcePositionVariance.y, 0.f, kMaxMagnitude);

    within(r, "startParticleSize", c.startSize, 0.f, kMaxSize);
    within(r, "startParticleSizeVariance", c.startSizeVariance, 0.f, kMaxSize);
    // Exactly -1 is exempt from the range. Other negative sizes are clamped to 0, so -2 means
    // shrinking to nothing, not keeping the start size.
    if (c.finishSize != -1.f) { // -1 keeps the start size
        within(r, "finishParticleSize", c.finishSize, 0.f, kMaxSize);
    }
    within(r, "finishParticleSizeVariance", c.finishSizeVariance, 0.f, kMaxSize);

    static const char* const kStart[4] = {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha"};
    static const char* const kStartVar[4] = {"startColorVarianceRed", "startColorVarianceGreen",
                                             "startColorVarianceBlue", "startColorVarianceAlpha"};
    static const char* const kFinish[4] = {"finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha"};
    static const char* const kFinishVar[4] = {"finishColorVarianceRed", "finishColorVarianceGreen",
                                              "finishColorVarianceBlue", "finishColorVarianceAlpha"};
    // The index ties each name to its colour channel, so the four name tables must keep the order
    // red, green, blue, alpha used in kKeys.
    for (int i = 0; i < 4; ++i) {
        within(r, kStart[i], c.startColor[i], 0.f, 1.f);
        within(r, kStartVar[i], c.startColorVariance[i], 0.f, 1.f);
        within(r, kFinish[i], c.finishColor[i], 0.f, 1.f);
        within(r, kFinishVar[i], c.finishColorVariance[i], 0.f, 1.f);
    }

    within(r, "rotationStart", c.rotationStart, -kMaxMagnitude, kMaxMagnitude);
    within(r, "rotationStartVariance", c.rotationStartVariance, 0.f, kMaxMagnitude);
    within(r, "rotationEnd", c.rotationEnd, -kMaxMagnitude, kMaxMagnitude);
    within(r, "rotationEndVariance", c.rotationEndVariance, 0.f, kMaxMagnitude);
    within(r, "maxRadius", c.maxRadius, 0.f, kMaxMagnitude);
    within(r, "maxRadiusVariance", c.maxRadiusVariance, 0.f, kMaxMagnitude);
    within(r, "minRadius", c.minRadius, 0.f, kMaxMagnitude);
    within(r, "rotatePerSecond", c.rotatePerSecond, -kMaxMagnitude, kMaxMagnitude);
    within(r, "rotatePerSecondVariance", c.rotatePerSecondVariance, 0.f, kMaxMagnitude);
}

// --- plist values ------------------------------------------------------------------

std::string_view trimmed(const char* text) {
    // The result is a view into the caller's text, without a copy or a terminator of its own, and
    // is valid only as long as that text. Text made up of nothing but white space gives an empty
    // view.
    std::string_view s(text);
    const auto isSpace = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The number in a <real> or <integer>; nullopt (logged) for any other value.
std::optional<double> numberOf(const pugi::xml_node& value, const char* key, Report& r) {
    const std::string_view tag = value.name();
    if (tag != "real" && tag != "integer") {
        r.problem(key, "should be a number, not <%.32s>; ignored", value.name());
        return std::nullopt;
    }
    std::string_view s = trimmed(value.child_value());
    // from_chars does not accept a leading plus sign, so it is dropped here.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double v = 0.0;
    // from_chars ignores the locale, so the decimal separator is a point on every system.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be used up: for "12px" the conversion succeeds but stops after "12",
    // and the value is rejected.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        r.problem(key, "is not a number; ignored");
        return std::nullopt;
    }
    // from_chars also accepts "inf" and "nan", hence the finite check. The limit of 3.0e38 lies
    // just under the largest float, about 3.4e38, so the later cast from double to float cannot go
    // out of range.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) {
        r.problem(key, "is not a finite number; ignored");
        return std::nullopt;
    }
    return v;
}

std::optional<int> integerOf(const pugi::xml_node& value, const char* key, Report& r) {
    const std::optional<double> v = numberOf(value, key, r);
    if (!v) {
        return std::nullopt;
    }
    // Truncation goes towards zero: 2.7 becomes 2 and -2.7 becomes -2. The number is still used,
    // only with a log line.
    if (*v != std::trunc(*v)) {
        r.problem(key, "is %g, not a whole number; truncated", *v);
    }
    // Clamp before the conversion; the range check proper follows in sanitize.
    return static_cast<int>(std::clamp(std::trunc(*v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

const char* stringOf(const pugi::xml_node& value, const char* key, Report& r) {
    // A null result means the wrong element type; an empty <string> yields an empty text instead,
    // which callers treat differently. The pointer belongs to the XML document and must not be
    // kept after it is gone.
    if (std::string_view(value.name()) != "string") {
        r.problem(key, "should be a <string>, not <%.32s>; ignored", value.name());
        return nullptr;
    }
    return value.child_value();
}

// --- embedded picture ----------------------------------------------------------------

int base64Value(unsigned char ch) {
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+' || ch == '-')
        return 62; // '-' and '_': the URL-safe alphabet
    if (ch == '/' || ch == '_')
        return 63;
    // The padding sign '=' also ends up here, so the decoder has to handle it before asking for a
    // value.
    return -1;
}

// Each character adds 6 bits, and a byte is taken off the top as soon as 8 are held. For "TW", 19
// and 22 combine to 1238 with 12 bits held; shifting right by 4 gives 77, the letter M, and 4 bits
// remain. On failure out may hold the bytes decoded so far.
bool decodeBase64(std::string_view text, std::vector<unsigned char>& out) {
    out.clear();
    // Four characters make three bytes; the extra 3 cover an incomplete last group, so the loop
    // does not need to reallocate.
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int held = 0;
    bool padding = false;
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            continue; // editors wrap long lines
        }
        if (ch == '=') {
            padding = true;
            continue;
        }
        const int v = base64Value(ch);
        // Once padding has been seen, only more padding or white space may follow.
        if (v < 0 || padding) {
            return false;
        }
        // Bits already written out are never cleared; they move off the top of the unsigned word,
        // and the mask below hides those still present.
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<unsigned char>((bits >> held) & 0xffu));
        }
    }
    // After whole groups of four, 0 bits are left over; after two extra characters 4, after three
    // 2, and after a single one 6, which is the case refused here. Missing '=' signs are therefore
    // accepted.
    return held < 6; // a lone 6-bit group is not a byte
}

bool isPng(const std::vector<unsigned char>& data) {
    // The size is tested first, so that memcmp does not read past the end of short data. Only the
    // signature is compared; the picture itself is not decoded.
    return data.size() >= sizeof kPngSignature && std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// Inflates gzip or zlib data; false with `why` when it is broken or would
// grow past the limit (a small file must not expand into gigabytes).
bool inflateBounded(const std::vector<unsigned char>& in, std::vector<unsigned char>& out, const char** why) {
    // Zero-initialising the stream makes zlib use its default allocator and gives it an empty
    // input to start with.
    z_stream s{};
    if (inflateInit2(&s, 15 + 32) != Z_OK) { // +32: detect gzip or zlib headers
        *why = "cannot start the decompressor";
        return false;
    }
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    out.clear();
    constexpr std::size_t kChunk = 64 * 1024;
    bool ok = false;
    for (;;) {
        if (out.size() >= ParticleConfig::kMaxImageBytes) {
            *why = "expands past the size limit";
            break;
        }
        const std::size_t used = out.size();
        // The last step shrinks to the room left under the limit, so out never grows beyond
        // kMaxImageBytes, even for a moment.
        const std::size_t grow = std::min(kChunk, ParticleConfig::kMaxImageBytes - used);
        out.resize(used + grow);
        s.next_out = out.data() + used;
        s.avail_out = static_cast<uInt>(grow);
        const int rc = inflate(&s, Z_NO_FLUSH);
        // Cuts the buffer back to the bytes actually produced; the next round takes its write
        // position from out.size().
        out.resize(used + (grow - s.avail_out));
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Progress was made, but the stream has not ended. If the input has run out, the next call
        // can make no progress, returns Z_BUF_ERROR with output space to spare, and the data is
        // reported as cut short.
        if (rc == Z_OK) {
            continue;
        }
        if (rc == Z_BUF_ERROR && s.avail_out == 0) {
            continue; // output full: grow and go on
        }
        *why = rc == Z_BUF_ERROR ? "is cut short" : "is not valid compressed data";
        break;
    }
    // Success and failure both leave the loop by break, so the decompressor state is released on
    // each path.
    inflateEnd(&s);
    return ok;
}

// Takes the text through base64, then decompression unless the bytes are already a PNG, and stores
// the result only if it starts with the PNG signature. On any failure c.textureImageData keeps
// what it held before.
void readImageData(const char* text, ParticleConfig& c, Report& r) {
    const std::string_view s(text);
    // An empty element counts as no embedded picture and is not worth a log line.
    if (trimmed(text).empty()) {
        return;
    }
    std::vector<unsigned char> packed;
    if (!decodeBase64(s, packed)) {
        r.problem("textureImageData", "is not base64; ignored");
        return;
    }
    if (isPng(packed)) { // stored without compression
        c.textureImageData = std::move(packed);
        return;
    }
    std::vector<unsigned char> png;
    const char* why = "";
    if (!inflateBounded(packed, png, &why)) {
        r.problem("textureImageData", "%s; ignored", why);
        return;
    }
    if (!isPng(png)) {
        r.problem("textureImageData", "is not a PNG picture; ignored");
        return;
    }
    c.textureImageData = std::move(png);
}

// --- keys ----------------------------------------------------------------------------

enum class Kind { Float, Int, Text };

// Links a plist key to the config field it fills. Float rules set only floatRef and Int rules only
// intRef; Text rules leave both null, and readValue picks their target by name. The kind must
// match the pointer that is set, since readValue calls it without a check.
struct KeyRule {
    const char* name;
    Kind kind;
    float* (*floatRef)(ParticleConfig&);
    int* (*intRef)(ParticleConfig&);
};

// The expression is written in terms of c, the lambda's parameter. The lambda captures nothing,
// which is what lets it convert to a plain function pointer.
#define FLOAT_KEY(key, expr)                                                                                           \
    KeyRule {                                                                                                          \
        key, Kind::Float, [](ParticleConfig& c) { return &(expr); }, nullptr                                           \
    }
#define INT_KEY(key, expr)                                                                                             \
    KeyRule {                                                                                                          \
        key, Kind::Int, nullptr, [](ParticleConfig& c) { return &(expr); }                                             \
    }
#define TEXT_KEY(key)                                                                                                  \
    KeyRule {                                                                                                          \
        key, Kind::Text, nullptr, nullptr                                                                              \
    }

// The keys that are read; any others are skipped without a log line. A new numeric key needs an
// entry here and, if its range matters, a check in sanitizeWith under the same name, so that both
// report it as one key.
const KeyRule kKeys[] = {
    INT_KEY("maxParticles", c.maxParticles),
    FLOAT_KEY("duration", c.duration),
    INT_KEY("emitterType", c.emitterType),
    FLOAT_KEY("particleLifespan", c.lifespan),
    FLOAT_KEY("particleLifespanVariance", c.lifespanVariance),
    FLOAT_KEY("angle", c.angle),
    FLOAT_KEY("angleVariance", c.angleVariance),
    FLOAT_KEY("speed", c.speed),
    FLOAT_KEY("speedVariance", c.speedVariance),
    FLOAT_KEY("gravityx", c.gravity.x),
    FLOAT_KEY("gravityy", c.gravity.y),
    FLOAT_KEY("radialAcceleration", c.radialAccel),
    FLOAT_KEY("radialAccelVariance", c.radialAccelVariance),
    FLOAT_KEY("tangentialAcceleration", c.tangentialAccel),
    FLOAT_KEY("tangentialAccelVariance", c.tangentialAccelVariance),
    FLOAT_KEY("sourcePositionVariancex", c.sourcePositionVariance.x),
    FLOAT_KEY("sourcePositionVariancey", c.sourcePositionVariance.y),
    FLOAT_KEY("startParticleSize", c.startSize),
    FLOAT_KEY("startParticleSizeVariance", c.startSizeVariance),
    FLOAT_KEY("finishParticleSize", c.finishSize),
    FLOAT_KEY("finishParticleSizeVariance", c.finishSizeVariance),
    FLOAT_KEY("startColorRed", c.startColor[0]),
    FLOAT_KEY("startColorGreen", c.startColor[1]),
    FLOAT_KEY("startColorBlue", c.startColor[2]),
    FLOAT_KEY("startColorAlpha", c.startColor[3]),
    FLOAT_KEY("startColorVarianceRed", c.startColorVariance[0]),
    FLOAT_KEY("startColorVarianceGreen", c.startColorVariance[1]),
    FLOAT_KEY("startColorVarianceBlue", c.startColorVariance[2]),
    FLOAT_KEY("startColorVarianceAlpha", c.startColorVariance[3]),
    FLOAT_KEY("finishColorRed", c.finishColor[0]),
    FLOAT_KEY("finishColorGreen", c.finishColor[1]),
    FLOAT_KEY("finishColorBlue", c.finishColor[2]),
    FLOAT_KEY("finishColorAlpha", c.finishColor[3]),
    FLOAT_KEY("finishColorVarianceRed", c.finishColorVariance[0]),
    FLOAT_KEY("finishColorVarianceGreen", c.finishColorVariance[1]),
    FLOAT_KEY("finishColorVarianceBlue", c.finishColorVariance[2]),
    FLOAT_KEY("finishColorVarianceAlpha", c.finishColorVariance[3]),
    FLOAT_KEY("rotationStart", c.rotationStart),
    FLOAT_KEY("rotationStartVariance", c.rotationStartVariance),
    FLOAT_KEY("rotationEnd", c.rotationEnd),
    FLOAT_KEY("rotationEndVariance", c.rotationEndVariance),
    FLOAT_KEY("maxRadius", c.maxRadius),
    FLOAT_KEY("maxRadiusVariance", c.maxRadiusVariance),
    FLOAT_KEY("minRadius", c.minRadius),
    FLOAT_KEY("rotatePerSecond", c.rotatePerSecond),
    FLOAT_KEY("rotatePerSecondVariance", c.rotatePerSecondVariance),
    INT_KEY("blendFuncSource", c.blendSource),
    INT_KEY("blendFuncDestination", c.blendDestination),
    TEXT_KEY("textureFileName"),
    TEXT_KEY("textureImageData"),
};

#undef FLOAT_KEY
#undef INT_KEY
#undef TEXT_KEY

// Matches the exact spelling, including case. The returned pointer refers to the static table, so
// it stays valid.
const KeyRule* findKey(std::string_view name) {
    for (const KeyRule& k : kKeys) {
        if (name == k.name) {
            return &k;
        }
    }
    return nullptr; // configName, sourcePositionx and the like: not ours to use
}

// A number of the wrong type or form leaves the field as it was, which is the default unless the
// same key was read earlier. When a key is repeated, the last usable value wins.
void readValue(const KeyRule& k, const pugi::xml_node& value, ParticleConfig& c, Report& r) {
    switch (k.kind) {
        case Kind::Float:
            if (const auto v = numberOf(value, k.name, r)) {
                *k.floatRef(c) = static_cast<float>(*v);
            }
            break;
        case Kind::Int:
            if (const auto v = integerOf(value, k.name, r)) {
                *k.intRef(c) = *v;
            }
            break;
        case Kind::Text: {
            const char* text = stringOf(value, k.name, r);
            if (text == nullptr) {
                break;
            }
            // Both text keys share one kind, so the picture data is told apart by name.
            if (std::strcmp(k.name, "textureImageData") == 0) {
                readImageData(text, c, r);
                break;
            }
            const std::string_view name = trimmed(text);
            // An empty or refused name clears the field, so an earlier value from a repeated key
            // does not survive it.
            if (name.empty()) {
                c.textureFileName.clear();
            } else if (name.size() > 255 || !Files::isPlainFileName(std::string(name))) {
                r.problem(k.name, "'%.64s' is not a plain file name; ignored", std::string(name).c_str());
                c.textureFileName.clear();
            } else {
                c.textureFileName.assign(name);
            }
            break;
        }
    }
}

} // namespace

// Fails only when the description as a whole is unusable: empty, too large, malformed, or without
// a plist dictionary. Faults in single values are logged and the rest is still used. On success
// *error is left untouched.
std::optional<ParticleConfig> ParticleConfig::parse(const char* xml, std::size_t length, const std::string& sourceName,
                                                    std::string* error) {
    const auto fail = [error](std::string why) -> std::optional<ParticleConfig> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    if (xml == nullptr || length == 0) {
        return fail("empty description");
    }
    // The size is checked before parsing, so an oversized input costs no parsing time or memory.
    if (length > kMaxDescriptionBytes) {
        return fail("description too large");
    }

    pugi::xml_document doc;
    // No DTD or entity expansion in pugixml: a plist cannot pull in files or blow up.
    const pugi::xml_parse_result parsed = doc.load_buffer(xml, length, pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        return fail(std::string("malformed XML: ") + parsed.description() + " at offset " +
                    std::to_string(parsed.offset));
    }
    const pugi::xml_node plist = doc.document_element();
    if (std::string_view(plist.name()) != "plist") {
        return fail("not a plist");
    }
    const pugi::xml_node dict = plist.child("dict");
    if (!dict) {
        return fail("the plist holds no dictionary");
    }

    ParticleConfig c;
    Report report(sourceName);
    // A plist dictionary is a flat run of key and value elements, so the loop steps from key to
    // key and takes the next element as the value. Nested dictionaries are not entered.
    for (pugi::xml_node node = dict.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "key") {
            continue; // stray text or values without a key
        }
        const std::string_view keyName = trimmed(node.child_value());
        pugi::xml_node value = node.next_sibling();
        // Text or other non-element nodes between a key and its value are passed over.
        while (value && value.type() != pugi::node_element) {
            value = value.next_sibling();
        }
        const KeyRule* rule = findKey(keyName);
        // A key followed directly by another key has no value, and the second must not be
        // swallowed. With <key>speed</key><key>angle</key><real>5</real>, speed is reported and
        // angle still becomes 5.
        if (!value || std::string_view(value.name()) == "key") {
            if (rule != nullptr) {
                report.problem(rule->name, "has no value; ignored");
            }
            continue;
        }
        node = value; // the value is consumed with its key
        if (rule != nullptr) {
            readValue(*rule, value, c, report);
        }
    }
    // Runs after all keys are read because some limits depend on other fields, and the file may
    // list them in any order.
    sanitizeWith(c, report);
    return c;
}

// Applies the same range checks to a config that is already in memory. It has a Report of its own,
// so the line limit and the one-line-per-key rule start afresh.
void ParticleConfig::sanitize(const std::string& sourceName) {
    Report report(sourceName);
    sanitizeWith(*this, report);
}

// Reduces the pair of OpenGL blend factors to one of three modes, tested in order. For example,
// 770/1 is additive, 774 as source is multiply with any destination, and 0/768 is multiply too.
// Unknown numbers end up as alpha.
BlendMode ParticleConfig::blendMode() const {
    constexpr int kZero = 0, kOne = 1, kSrcColor = 768, kSrcAlpha = 770, kDstColor = 774;
    if (blendDestination == kOne && (blendSource == kSrcAlpha || blendSource == kOne)) {
        return BlendMode::Additive;
    }
    // Source times destination colour, however the editor spelled it.
    if (blendSource == kDstColor || (blendSource == kZero && blendDestination == kSrcColor)) {
        return BlendMode::Multiply;
    }
    // 770/771 normal alpha, 1/771 premultiplied (drawn as alpha), and the rest.
    return BlendMode::Alpha;
}

} // namespace eng
