// The host side of the bridge: the one seam AdCall_Jni's six calls go
// through. Each host's build links one implementation: the JNI one
// (host/jni/, for the Java hosts), the page's (host/web/), the native
// desktop host's.
#pragma once

namespace bridge {

// The six host calls, in AdCall_Jni's order.
enum class HostCall { ShowInterstitial, SaveImage, ShareImage, MoreGames, RateGame, BackButtonClicked };

// A call's static method on the host: its name, and its JNI signature,
// "(Z)V" for the two that take the flag and "()V" for the others.
struct HostMethod {
    const char* name;
    const char* signature;
    bool takesFlag;
};

constexpr HostMethod hostMethod(HostCall call) {
    switch (call) {
        case HostCall::ShowInterstitial:
            return {"showInterstitial", "()V", false};
        case HostCall::SaveImage:
            return {"SaveImageAndroidJNI", "(Z)V", true};
        case HostCall::ShareImage:
            return {"shareGame", "(Z)V", true};
        case HostCall::MoreGames:
            return {"OpenMoreGame", "()V", false};
        case HostCall::RateGame:
            return {"openRateGame", "()V", false};
        case HostCall::BackButtonClicked:
            return {"BackButtonClicked", "()V", false};
    }
    return {"", "()V", false};
}

// Makes one call on this build's host and returns when the host has
// returned; `flag` goes to the two calls that take it. A host without the
// method does nothing. `hostClass` is the slash-separated class the game
// names (AdCall_Jni::hostClassPath), for hosts that look one up.
void callHost(const char* hostClass, HostCall call, bool flag);

} // namespace bridge
