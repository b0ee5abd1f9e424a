#include "bridge/AdCall_Jni.hpp"

#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include "engine/jni.hpp"
#endif

namespace {

constexpr const char* kDefaultHost = "org/twirltwinkle/game/GameHost";

AdCall_Jni::NativeHost*& nativeHost() {
    static AdCall_Jni::NativeHost* host = nullptr;
    return host;
}

std::string& hostPath() {
    static std::string path = kDefaultHost;
    return path;
}

#ifdef __EMSCRIPTEN__

// In a browser the host is an object of the page's script (Module.host) with
// the Java host's method names; a page without one, or without the method,
// makes the call a logged no-op, as a Java host without the method would.
// clang-format off
EM_JS(void, callPageHost, (const char* method, int hasFlag, int flag), {
    var name = UTF8ToString(method);
    var host = Module["host"];
    if (!host || typeof host[name] !== "function") {
        console.log("host: the page has no " + name + "; nothing done");
        return;
    }
    try {
        if (hasFlag) {
            host[name](flag !== 0);
        } else {
            host[name]();
        }
    } catch (e) {
        console.log("host: " + name + " failed: " + e);
    }
});
// clang-format on

void callVoid(const char* method) {
    callPageHost(method, 0, 0);
}

void callFlag(const char* method, bool flag) {
    callPageHost(method, 1, flag ? 1 : 0);
}

#else

// One host call: look up, call, mend a thrown exception, drop the class ref.
void callVoid(const char* method) {
    eng::jni::MethodInfo info;
    if (!eng::jni::getStaticMethodInfo(info, hostPath().c_str(), method, "()V")) {
        return;
    }
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    eng::jni::clearPendingException(info.env, method);
    info.env->DeleteLocalRef(info.classID);
}

void callFlag(const char* method, bool flag) {
    eng::jni::MethodInfo info;
    if (!eng::jni::getStaticMethodInfo(info, hostPath().c_str(), method, "(Z)V")) {
        return;
    }
    const jboolean arg = flag ? JNI_TRUE : JNI_FALSE;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, arg);
    eng::jni::clearPendingException(info.env, method);
    info.env->DeleteLocalRef(info.classID);
}

#endif

} // namespace

void AdCall_Jni::setNativeHost(NativeHost* host) {
    nativeHost() = host;
}

void AdCall_Jni::showFullScreenAd() {
    if (NativeHost* h = nativeHost()) {
        return h->showInterstitial();
    }
    callVoid("showInterstitial");
}
void AdCall_Jni::SaveImageToJNI(bool flag) {
    if (NativeHost* h = nativeHost()) {
        return h->saveImage(flag);
    }
    callFlag("SaveImageAndroidJNI", flag);
}
void AdCall_Jni::ShareImageToJNI(bool flag) {
    if (NativeHost* h = nativeHost()) {
        return h->shareGame(flag);
    }
    callFlag("shareGame", flag);
}
void AdCall_Jni::MoreGame() {
    if (NativeHost* h = nativeHost()) {
        return h->openMoreGame();
    }
    callVoid("OpenMoreGame");
}
void AdCall_Jni::RateGame() {
    if (NativeHost* h = nativeHost()) {
        return h->openRateGame();
    }
    callVoid("openRateGame");
}
void AdCall_Jni::BackButtonClicked() {
    if (NativeHost* h = nativeHost()) {
        return h->backButtonClicked();
    }
    callVoid("BackButtonClicked");
}

void AdCall_Jni::setHostClassPath(const char* classPath) {
    hostPath() = (classPath != nullptr && *classPath != '\0') ? classPath : kDefaultHost;
}

const char* AdCall_Jni::hostClassPath() {
    return hostPath().c_str();
}
