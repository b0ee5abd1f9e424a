// Play scripts come from files anyone can write: the parser must never
// crash, hang or accept a step it cannot run.
#include "engine/script.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto steps = eng::parseScript(text, &error);
    if (!steps) {
        if (error.rfind("line ", 0) != 0) {
            std::abort(); // every failure names its line
        }
        return 0;
    }
    int lastLine = 0;
    for (const eng::ScriptStep& s : *steps) {
        const bool bad = s.line <= lastLine || !std::isfinite(s.seconds) || s.seconds < 0.0 || s.seconds > 3600.0 ||
                         !std::isfinite(s.x) || !std::isfinite(s.y) ||
                         (s.kind == eng::ScriptStep::Kind::Shot && s.file.empty());
        if (bad) {
            std::abort();
        }
        lastLine = s.line;
    }
    return 0;
}
