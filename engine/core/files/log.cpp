/*
 * Formats a message and passes it to the sink set by setLogSink, or to the platform's log when
 * there is none.
 */
#include "engine/log.hpp"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace eng {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

} // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so the first vsnprintf works on a copy.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        line.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);

    LogSink sink;
    {
        // Only the copying is locked: a sink that itself calls log or setLogSink would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (sink) {
        sink(line);
    } else {
        platformLog(3, "twirl", line.c_str());
    }
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    LogSink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

} // namespace eng
