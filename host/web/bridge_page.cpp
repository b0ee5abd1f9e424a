// The bridge's host side in a browser: the host is an object of the page's
// script (Module.host) with the Java host's method names; a page without
// one, or without the method, makes the call a logged no-op, as a Java host
// without the method would, and a method that throws is logged.
#include "bridge/host_side.hpp"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, callPageHost, (const char* method, int hasFlag, int flag), {
    var say = Module["print"] || console.log; // in order with the game's own lines
    var name = UTF8ToString(method);
    var host = Module["host"];
    if (!host || typeof host[name] !== "function") {
        say("host: the page has no " + name + "; nothing done");
        return;
    }
    try {
        if (hasFlag) {
            host[name](flag !== 0);
        } else {
            host[name]();
        }
    } catch (e) {
        say("host: " + name + " failed: " + e);
    }
});
// clang-format on

} // namespace

namespace bridge {

// One page, one host: the class the game names is the Java hosts' business.
void callHost(const char* /*hostClass*/, HostCall call, bool flag) {
    const HostMethod method = hostMethod(call);
    callPageHost(method.name, method.takesFlag ? 1 : 0, flag ? 1 : 0);
}

} // namespace bridge
