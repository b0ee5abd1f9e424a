#include "bridge/AdCall_Jni.hpp"

#include "engine/jni.hpp"

#include <string>

namespace {

constexpr const char* kDefaultHost = "org/twirltwinkle/game/GameHost";

std::string& hostPath() {
    static std::string path = kDefaultHost;
    return path;
}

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

} // namespace

void AdCall_Jni::showFullScreenAd() {
    callVoid("showInterstitial");
}
void AdCall_Jni::SaveImageToJNI(bool flag) {
    callFlag("SaveImageAndroidJNI", flag);
}
void AdCall_Jni::ShareImageToJNI(bool flag) {
    callFlag("shareGame", flag);
}
void AdCall_Jni::MoreGame() {
    callVoid("OpenMoreGame");
}
void AdCall_Jni::RateGame() {
    callVoid("openRateGame");
}
void AdCall_Jni::BackButtonClicked() {
    callVoid("BackButtonClicked");
}

void AdCall_Jni::setHostClassPath(const char* classPath) {
    hostPath() = (classPath != nullptr && *classPath != '\0') ? classPath : kDefaultHost;
}

const char* AdCall_Jni::hostClassPath() {
    return hostPath().c_str();
}
