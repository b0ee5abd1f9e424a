// Calls into the host app (ads, saving and sharing the picture, the
// more-games and rating pages, Back on the title screen). Each call looks the
// host's static method up afresh; a host without the method makes it a no-op.
// Each host's build supplies the other side (bridge/host_side.hpp): the
// Java host over JNI, the page's script in a browser, the native desktop host.
#pragma once

class AdCall_Jni {
public:
    AdCall_Jni() = delete;

    static void showFullScreenAd();
    static void SaveImageToJNI(bool flag);
    static void ShareImageToJNI(bool flag);
    static void MoreGame();
    static void RateGame();
    static void BackButtonClicked();

    // The host class, slash-separated. Tests point it at their own hosts;
    // null restores the game's host.
    static void setHostClassPath(const char* classPath);
    static const char* hostClassPath();
};
