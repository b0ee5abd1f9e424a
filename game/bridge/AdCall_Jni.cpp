/*
 * Turns each of the game's host calls into a HostCall value and passes it, with the current host
 * class path, to the linked callHost.
 */
#include "bridge/AdCall_Jni.hpp"

#include "bridge/host_side.hpp"

#include <string>

namespace {

using bridge::HostCall;

constexpr const char* kDefaultHost = "org/twirltwinkle/game/GameHost";

std::string& hostPath() {
    static std::string path = kDefaultHost;
    return path;
}

void call(HostCall which, bool flag = false) {
    bridge::callHost(hostPath().c_str(), which, flag);
}

} // namespace

void AdCall_Jni::showFullScreenAd() {
    call(HostCall::ShowInterstitial);
}
void AdCall_Jni::SaveImageToJNI(bool flag) {
    call(HostCall::SaveImage, flag);
}
void AdCall_Jni::ShareImageToJNI(bool flag) {
    call(HostCall::ShareImage, flag);
}
void AdCall_Jni::MoreGame() {
    call(HostCall::MoreGames);
}
void AdCall_Jni::RateGame() {
    call(HostCall::RateGame);
}
void AdCall_Jni::BackButtonClicked() {
    call(HostCall::BackButtonClicked);
}

void AdCall_Jni::setHostClassPath(const char* classPath) {
    // An empty path restores the default just as null does.
    hostPath() = (classPath != nullptr && *classPath != '\0') ? classPath : kDefaultHost;
}

// The pointer belongs to the stored string, so do not keep it across setHostClassPath.
const char* AdCall_Jni::hostClassPath() {
    return hostPath().c_str();
}
