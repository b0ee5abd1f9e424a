// Reading particle descriptions (emitter-config plists). Artists' files and
// anything dropped into the resource folder pass through here, so every value
// is checked: wrong types are rejected, out-of-range values clamped, each with
// one log line. Needs only the log and the file-name rule, so it can be fuzzed
// on its own.
#include "engine/particles.hpp"

#include "decimal.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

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

    void problem(const char* key, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        if (!reported_.insert(key).second) {
            return; // one line per key
        }
        if (++lines_ > kMaxLogLines) {
            if (lines_ == kMaxLogLines + 1) {
                log("particles: %s: more problems, not logged", source_.c_str());
            }
            return;
        }
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        log("particles: %s: %s %s", source_.c_str(), key, text);
    }

private:
    const std::string& source_;
    std::set<std::string> reported_;
    int lines_ = 0;
};

// --- value checks ----------------------------------------------------------------

void atLeast(Report& r, const char* key, float& v, float lo) {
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

// --- plist values ------------------------------------------------------------------

std::string_view trimmed(const char* text) {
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
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double v = 0.0;
    const auto [end, ec] = decimalFromChars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        r.problem(key, "is not a number; ignored");
        return std::nullopt;
    }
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
    if (*v != std::trunc(*v)) {
        r.problem(key, "is %g, not a whole number; truncated", *v);
    }
    // Clamp before the conversion; the range check proper follows in sanitize.
    return static_cast<int>(std::clamp(std::trunc(*v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

const char* stringOf(const pugi::xml_node& value, const char* key, Report& r) {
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
    return -1;
}

// Base64 text fed a slice at a time (a picture's text may be megabytes long).
class Base64Decoder {
public:
    // False once the text is not base64.
    bool feed(std::string_view text, std::vector<unsigned char>& out) {
        for (const char c : text) {
            const auto ch = static_cast<unsigned char>(c);
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
                continue; // editors wrap long lines
            }
            if (ch == '=') {
                padding_ = true;
                continue;
            }
            const int v = base64Value(ch);
            if (v < 0 || padding_) {
                return false;
            }
            bits_ = (bits_ << 6) | static_cast<std::uint32_t>(v);
            held_ += 6;
            if (held_ >= 8) {
                held_ -= 8;
                out.push_back(static_cast<unsigned char>((bits_ >> held_) & 0xffu));
            }
        }
        return true;
    }
    // The whole text was fed: a lone 6-bit group is not a byte.
    bool complete() const { return held_ < 6; }

private:
    std::uint32_t bits_ = 0;
    int held_ = 0;
    bool padding_ = false;
};

bool isPng(const std::vector<unsigned char>& data) {
    return data.size() >= sizeof kPngSignature && std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// The embedded picture, decoded a slice a step: its base64 text, then the
// inflate of its gzip or zlib stream, each step making at most a slice of
// bytes (a slow phone's frame holds one; a browser also compiles the
// inflate's parts on their first run, so its header and its blocks come in
// steps of their own). A broken or oversized picture is one log line.
class PictureReader {
public:
    static constexpr std::size_t kSlice = ParticleConfigReader::kPictureSliceBytes;

    PictureReader(const char* text, ParticleConfig& config, Report& report)
        : text_(text), config_(config), report_(report) {
        if (trimmed(text).empty()) {
            phase_ = Phase::Done; // no picture
        }
    }
    ~PictureReader() {
        if (inflating_) {
            inflateEnd(&z_);
        }
    }
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    bool done() const { return phase_ == Phase::Done; }

    void step() {
        switch (phase_) {
            case Phase::Text:
                return readText();
            case Phase::Inflate:
                return inflateSlice();
            case Phase::Done:
                return;
        }
    }

private:
    enum class Phase { Text, Inflate, Done };

    void refuse(const char* why) {
        report_.problem("textureImageData", "%s; ignored", why);
        phase_ = Phase::Done;
    }

    void readText() {
        const std::size_t n = std::min(kSlice, text_.size() - read_);
        if (read_ == 0) {
            packed_.reserve(text_.size() / 4 * 3 + 3);
        }
        if (!base64_.feed(text_.substr(read_, n), packed_)) {
            return refuse("is not base64");
        }
        read_ += n;
        if (read_ < text_.size()) {
            return;
        }
        if (!base64_.complete()) {
            return refuse("is not base64");
        }
        if (isPng(packed_)) { // stored without compression
            config_.textureImageData = std::move(packed_);
            phase_ = Phase::Done;
            return;
        }
        phase_ = Phase::Inflate;
    }

    // A slice of the inflate, within the picture's bound: a small file must
    // not expand into gigabytes.
    void inflateSlice() {
        if (!inflating_) {
            if (inflateInit2(&z_, 15 + 32) != Z_OK) { // +32: detect gzip or zlib headers
                return refuse("cannot start the decompressor");
            }
            inflating_ = true;
            z_.next_in = packed_.data();
            z_.avail_in = static_cast<uInt>(packed_.size());
        }
        if (png_.size() >= ParticleConfig::kMaxImageBytes) {
            return refuse("expands past the size limit");
        }
        const std::size_t used = png_.size();
        const std::size_t grow = std::min(kSlice, ParticleConfig::kMaxImageBytes - used);
        png_.resize(used + grow);
        z_.next_out = png_.data() + used;
        z_.avail_out = static_cast<uInt>(grow);
        // Z_BLOCK: back after the header and after each block.
        const int rc = inflate(&z_, Z_BLOCK);
        const bool full = z_.avail_out == 0;
        png_.resize(used + (grow - z_.avail_out));
        if (rc == Z_STREAM_END) {
            if (!isPng(png_)) {
                return refuse("is not a PNG picture");
            }
            config_.textureImageData = std::move(png_);
            phase_ = Phase::Done;
            return;
        }
        if (rc == Z_OK || (rc == Z_BUF_ERROR && full)) {
            return; // more next step
        }
        refuse(rc == Z_BUF_ERROR ? "is cut short" : "is not valid compressed data");
    }

    std::string_view text_;
    ParticleConfig& config_;
    Report& report_;
    Phase phase_ = Phase::Text;
    std::size_t read_ = 0; // of the text
    Base64Decoder base64_;
    std::vector<unsigned char> packed_;
    std::vector<unsigned char> png_;
    z_stream z_{};
    bool inflating_ = false;
};

// --- keys ----------------------------------------------------------------------------

// What a key's value is read as.
enum class Kind {
    Number,      // <real> or <integer>
    WholeNumber, // the same, truncated
    FileName,    // a <string> naming a picture beside the description
    ImageData,   // a <string>: base64 of a PNG, gzip or zlib compressed or not
};

// The values a key accepts, and what becomes of the others.
enum class Range {
    Any,               // taken as read
    Clamped,           // into [lo, hi]; a number that is not finite becomes 0
    Capped,            // whole numbers into [lo, hi]
    Emitter,           // 0 (gravity) or 1 (radius); anything else is gravity
    Endless,           // negative or not a number: endless, capped at hi as a long one is
    RestOfLifespan,    // into [lo, hi - lifespan]: no particle outlives the longest life
    MinusOneOrClamped, // -1 (the start size kept) or Clamped
};

// Where a key's value goes: a number of the config's own, one of a
// colour's four or one of a pair's two, or a whole number. Data, not a
// function a key: a browser compiles each function on its first call, and
// fifty of them were much of a slow phone's frame.
struct Field {
    float ParticleConfig::*number = nullptr;
    float (ParticleConfig::*colour)[4] = nullptr;
    Vec2 ParticleConfig::*pair = nullptr;
    int ParticleConfig::*whole = nullptr;
    int index = 0; // of the colour's four; of the pair, 0 x and 1 y
};

using NumberField = Field;
using WholeField = int ParticleConfig::*;

constexpr Field own(float ParticleConfig::*number) {
    return {number, nullptr, nullptr, nullptr, 0};
}
constexpr Field ofColour(float (ParticleConfig::*colour)[4], int index) {
    return {nullptr, colour, nullptr, nullptr, index};
}
constexpr Field ofPair(Vec2 ParticleConfig::*pair, int index) {
    return {nullptr, nullptr, pair, nullptr, index};
}

struct Key {
    const char* name;
    Kind kind;
    Field field{};
    Range range = Range::Any;
    float lo = 0.f, hi = 0.f;

    float* number(ParticleConfig& c) const {
        if (field.colour != nullptr) {
            return &(c.*field.colour)[field.index];
        }
        if (field.pair != nullptr) {
            return field.index == 0 ? &(c.*field.pair).x : &(c.*field.pair).y;
        }
        return &(c.*field.number);
    }
    int* whole(ParticleConfig& c) const { return &(c.*field.whole); }
};

constexpr Key number(const char* name, Range range, float lo, float hi, NumberField field) {
    return {name, Kind::Number, field, range, lo, hi};
}
constexpr Key whole(const char* name, Range range, int lo, int hi, WholeField field) {
    return {name,  Kind::WholeNumber,      {nullptr, nullptr, nullptr, field, 0},
            range, static_cast<float>(lo), static_cast<float>(hi)};
}
constexpr Key whole(const char* name, WholeField field) {
    return whole(name, Range::Any, 0, 0, field);
}
// A speed, an angle, an acceleration, a spread: beyond this is a typo.
constexpr Key signedAmount(const char* name, NumberField field) {
    return number(name, Range::Clamped, -kMaxMagnitude, kMaxMagnitude, field);
}
constexpr Key amount(const char* name, NumberField field) {
    return number(name, Range::Clamped, 0.f, kMaxMagnitude, field);
}
constexpr Key size(const char* name, NumberField field) {
    return number(name, Range::Clamped, 0.f, kMaxSize, field);
}
constexpr Key colour(const char* name, NumberField field) {
    return number(name, Range::Clamped, 0.f, 1.f, field);
}

// Every key the game reads, in the order the values are checked (and their
// problems logged) once the whole description is read. Other keys
// (configName, sourcePositionx and the like) are not ours to use.
constexpr Key kKeys[] = {
    whole("maxParticles", Range::Capped, 0, ParticleConfig::kMaxParticlesCap, &ParticleConfig::maxParticles),
    whole("emitterType", Range::Emitter, 0, 1, &ParticleConfig::emitterType),
    number("duration", Range::Endless, 0.f, ParticleConfig::kMaxDuration, own(&ParticleConfig::duration)),
    number("particleLifespan", Range::Clamped, 0.f, ParticleConfig::kMaxLifespan, own(&ParticleConfig::lifespan)),
    number("particleLifespanVariance", Range::RestOfLifespan, 0.f, ParticleConfig::kMaxLifespan,
           own(&ParticleConfig::lifespanVariance)),
    signedAmount("angle", own(&ParticleConfig::angle)),
    amount("angleVariance", own(&ParticleConfig::angleVariance)),
    signedAmount("speed", own(&ParticleConfig::speed)),
    amount("speedVariance", own(&ParticleConfig::speedVariance)),
    signedAmount("gravityx", ofPair(&ParticleConfig::gravity, 0)),
    signedAmount("gravityy", ofPair(&ParticleConfig::gravity, 1)),
    signedAmount("radialAcceleration", own(&ParticleConfig::radialAccel)),
    amount("radialAccelVariance", own(&ParticleConfig::radialAccelVariance)),
    signedAmount("tangentialAcceleration", own(&ParticleConfig::tangentialAccel)),
    amount("tangentialAccelVariance", own(&ParticleConfig::tangentialAccelVariance)),
    amount("sourcePositionVariancex", ofPair(&ParticleConfig::sourcePositionVariance, 0)),
    amount("sourcePositionVariancey", ofPair(&ParticleConfig::sourcePositionVariance, 1)),
    size("startParticleSize", own(&ParticleConfig::startSize)),
    size("startParticleSizeVariance", own(&ParticleConfig::startSizeVariance)),
    number("finishParticleSize", Range::MinusOneOrClamped, 0.f, kMaxSize, own(&ParticleConfig::finishSize)),
    size("finishParticleSizeVariance", own(&ParticleConfig::finishSizeVariance)),
    colour("startColorRed", ofColour(&ParticleConfig::startColor, 0)),
    colour("startColorVarianceRed", ofColour(&ParticleConfig::startColorVariance, 0)),
    colour("finishColorRed", ofColour(&ParticleConfig::finishColor, 0)),
    colour("finishColorVarianceRed", ofColour(&ParticleConfig::finishColorVariance, 0)),
    colour("startColorGreen", ofColour(&ParticleConfig::startColor, 1)),
    colour("startColorVarianceGreen", ofColour(&ParticleConfig::startColorVariance, 1)),
    colour("finishColorGreen", ofColour(&ParticleConfig::finishColor, 1)),
    colour("finishColorVarianceGreen", ofColour(&ParticleConfig::finishColorVariance, 1)),
    colour("startColorBlue", ofColour(&ParticleConfig::startColor, 2)),
    colour("startColorVarianceBlue", ofColour(&ParticleConfig::startColorVariance, 2)),
    colour("finishColorBlue", ofColour(&ParticleConfig::finishColor, 2)),
    colour("finishColorVarianceBlue", ofColour(&ParticleConfig::finishColorVariance, 2)),
    colour("startColorAlpha", ofColour(&ParticleConfig::startColor, 3)),
    colour("startColorVarianceAlpha", ofColour(&ParticleConfig::startColorVariance, 3)),
    colour("finishColorAlpha", ofColour(&ParticleConfig::finishColor, 3)),
    colour("finishColorVarianceAlpha", ofColour(&ParticleConfig::finishColorVariance, 3)),
    signedAmount("rotationStart", own(&ParticleConfig::rotationStart)),
    amount("rotationStartVariance", own(&ParticleConfig::rotationStartVariance)),
    signedAmount("rotationEnd", own(&ParticleConfig::rotationEnd)),
    amount("rotationEndVariance", own(&ParticleConfig::rotationEndVariance)),
    amount("maxRadius", own(&ParticleConfig::maxRadius)),
    amount("maxRadiusVariance", own(&ParticleConfig::maxRadiusVariance)),
    amount("minRadius", own(&ParticleConfig::minRadius)),
    signedAmount("rotatePerSecond", own(&ParticleConfig::rotatePerSecond)),
    amount("rotatePerSecondVariance", own(&ParticleConfig::rotatePerSecondVariance)),
    whole("blendFuncSource", &ParticleConfig::blendSource),
    whole("blendFuncDestination", &ParticleConfig::blendDestination),
    {"textureFileName", Kind::FileName},
    {"textureImageData", Kind::ImageData},
};

// The keys by name, sorted as the program is built: a description looks up
// fifty names (a scan of every name each time is felt on a slow phone), and
// its first read sorts nothing (a browser compiles a sort's code on its
// first run).
constexpr auto kKeysByName = [] {
    std::array<const Key*, std::size(kKeys)> sorted{};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        sorted[i] = &kKeys[i];
    }
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        for (std::size_t j = i; j > 0 && std::string_view(sorted[j]->name) < std::string_view(sorted[j - 1]->name);
             --j) {
            std::swap(sorted[j], sorted[j - 1]);
        }
    }
    return sorted;
}();

const Key* findKey(std::string_view name) {
    std::size_t lo = 0, hi = kKeysByName.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (std::string_view(kKeysByName[mid]->name) < name) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < kKeysByName.size() && std::string_view(kKeysByName[lo]->name) == name ? kKeysByName[lo] : nullptr;
}

void readFileName(const Key& k, const char* text, ParticleConfig& c, Report& r) {
    const std::string_view name = trimmed(text);
    if (name.empty()) {
        c.textureFileName.clear();
    } else if (name.size() > 255 || !Files::isPlainFileName(std::string(name))) {
        r.problem(k.name, "'%.64s' is not a plain file name; ignored", std::string(name).c_str());
        c.textureFileName.clear();
    } else {
        c.textureFileName.assign(name);
    }
}

void readValue(const Key& k, const pugi::xml_node& value, ParticleConfig& c, Report& r) {
    switch (k.kind) {
        case Kind::Number:
            if (const auto v = numberOf(value, k.name, r)) {
                *k.number(c) = static_cast<float>(*v);
            }
            break;
        case Kind::WholeNumber:
            if (const auto v = integerOf(value, k.name, r)) {
                *k.whole(c) = *v;
            }
            break;
        case Kind::FileName:
            if (const char* text = stringOf(value, k.name, r)) {
                readFileName(k, text, c, r);
            }
            break;
        case Kind::ImageData:
            break; // read in steps of its own (PictureReader)
    }
}

// Brings one key's value into its range.
void check(const Key& k, ParticleConfig& c, Report& r) {
    switch (k.range) {
        case Range::Any:
            break;
        case Range::Clamped:
            within(r, k.name, *k.number(c), k.lo, k.hi);
            break;
        case Range::Capped:
            withinInt(r, k.name, *k.whole(c), static_cast<int>(k.lo), static_cast<int>(k.hi));
            break;
        case Range::Emitter: {
            int& type = *k.whole(c);
            if (type != 0 && type != 1) {
                r.problem(k.name, "is %d, neither 0 (gravity) nor 1 (radius); gravity used", type);
                type = 0;
            }
            break;
        }
        case Range::Endless: {
            // Any negative duration means "for ever"; the game still ends it,
            // so an effect started by a tap can never pile up.
            float& v = *k.number(c);
            if (std::isnan(v)) {
                r.problem(k.name, "is not a number; treated as endless");
                v = -1.f;
            }
            if (v < 0.f) {
                r.problem(k.name, "is endless; capped at %g s", static_cast<double>(k.hi));
                v = k.hi;
            } else {
                atMost(r, k.name, v, k.hi);
            }
            break;
        }
        case Range::RestOfLifespan:
            within(r, k.name, *k.number(c), k.lo, k.hi - c.lifespan);
            break;
        case Range::MinusOneOrClamped:
            if (*k.number(c) != -1.f) {
                within(r, k.name, *k.number(c), k.lo, k.hi);
            }
            break;
    }
}

void sanitizeWith(ParticleConfig& c, Report& r) {
    for (const Key& k : kKeys) {
        check(k, c, r);
    }
}

} // namespace

// The steps of one parse, and what each leaves for the next.
struct ParticleConfigReader::State {
    enum class Step { Xml, Values, Picture, Checks, Done };

    State(std::vector<std::uint8_t> text, std::string name)
        : bytes(std::move(text)), source(std::move(name)), report(source) {}

    std::vector<std::uint8_t> bytes;
    std::string source;
    Report report; // refers to `source`: the state never moves
    Step next = Step::Xml;
    pugi::xml_document doc;
    pugi::xml_node dict;
    ParticleConfig config;
    // A key given twice takes its last value; the embedded picture, the one
    // costly value, is decoded only for that one.
    const Key* imageKey = nullptr;
    pugi::xml_node imageValue;
    std::optional<PictureReader> picture;
    bool failed = false;
    std::string error;

    void fail(std::string why) {
        failed = true;
        error = std::move(why);
        next = Step::Done;
    }

    void readXml() {
        next = Step::Values;
        if (bytes.empty()) {
            return fail("empty description");
        }
        if (bytes.size() > ParticleConfig::kMaxDescriptionBytes) {
            return fail("description too large");
        }
        // No DTD or entity expansion in pugixml: a plist cannot pull in
        // files or blow up. Parsed where it lies: the state keeps the bytes.
        const pugi::xml_parse_result parsed =
            doc.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
        if (!parsed) {
            return fail(std::string("malformed XML: ") + parsed.description() + " at offset " +
                        std::to_string(parsed.offset));
        }
        const pugi::xml_node plist = doc.document_element();
        if (std::string_view(plist.name()) != "plist") {
            return fail("not a plist");
        }
        dict = plist.child("dict");
        if (!dict) {
            return fail("the plist holds no dictionary");
        }
    }

    void readValues() {
        next = Step::Picture;
        for (pugi::xml_node node = dict.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element || std::string_view(node.name()) != "key") {
                continue; // stray text or values without a key
            }
            const std::string_view keyName = trimmed(node.child_value());
            pugi::xml_node value = node.next_sibling();
            while (value && value.type() != pugi::node_element) {
                value = value.next_sibling();
            }
            const Key* rule = findKey(keyName);
            if (!value || std::string_view(value.name()) == "key") {
                if (rule != nullptr) {
                    report.problem(rule->name, "has no value; ignored");
                }
                continue;
            }
            node = value; // the value is consumed with its key
            if (rule != nullptr && rule->kind == Kind::ImageData) {
                imageKey = rule;
                imageValue = value;
            } else if (rule != nullptr) {
                readValue(*rule, value, config, report);
            }
        }
    }

    // A slice of the embedded picture a step, until it is decoded or refused.
    void readPicture() {
        if (!picture) {
            const char* text = stringOf(imageValue, imageKey->name, report);
            picture.emplace(text != nullptr ? text : "", config, report);
        }
        picture->step();
        if (picture->done()) {
            picture.reset();
            next = Step::Checks;
        }
    }

    void checkValues() {
        next = Step::Done;
        sanitizeWith(config, report);
        doc.reset(); // the text's nodes are not needed any more
        bytes = {};
    }
};

ParticleConfigReader::ParticleConfigReader(std::vector<std::uint8_t> bytes, std::string sourceName)
    : s_(std::make_unique<State>(std::move(bytes), std::move(sourceName))) {}

ParticleConfigReader::~ParticleConfigReader() = default;
ParticleConfigReader::ParticleConfigReader(ParticleConfigReader&&) noexcept = default;
ParticleConfigReader& ParticleConfigReader::operator=(ParticleConfigReader&&) noexcept = default;

bool ParticleConfigReader::step() {
    using Step = State::Step;
    State& s = *s_;
    if (s.next == Step::Picture && s.imageKey == nullptr) {
        s.next = Step::Checks; // no picture embedded: no step for it
    }
    switch (s.next) {
        case Step::Xml:
            s.readXml();
            return true;
        case Step::Values:
            s.readValues();
            return true;
        case Step::Picture:
            s.readPicture();
            return true;
        case Step::Checks:
            s.checkValues();
            return true;
        case Step::Done:
            break;
    }
    return false;
}

bool ParticleConfigReader::done() const {
    return s_->next == State::Step::Done;
}

std::optional<ParticleConfig> ParticleConfigReader::finish(std::string* error) {
    while (step()) {
    }
    if (s_->failed) {
        if (error != nullptr) {
            *error = s_->error;
        }
        return std::nullopt;
    }
    return std::move(s_->config);
}

std::optional<ParticleConfig> ParticleConfig::parse(const char* xml, std::size_t length, const std::string& sourceName,
                                                    std::string* error) {
    // Refused from its length before any of it is copied.
    if (xml == nullptr || length == 0) {
        if (error != nullptr) {
            *error = "empty description";
        }
        return std::nullopt;
    }
    if (length > kMaxDescriptionBytes) {
        if (error != nullptr) {
            *error = "description too large";
        }
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const std::uint8_t*>(xml);
    return ParticleConfigReader(std::vector<std::uint8_t>(text, text + length), sourceName).finish(error);
}

void ParticleConfig::sanitize(const std::string& sourceName) {
    Report report(sourceName);
    sanitizeWith(*this, report);
}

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
