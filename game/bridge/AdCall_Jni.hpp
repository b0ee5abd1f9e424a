// Calls into the host app (ads, saving and sharing the picture, the
// more-games and rating pages, Back on the title screen). Each call looks the
// host's static method up afresh; a host without the method makes it a no-op.
// In a browser build the host is the page's script instead.
#pragma once

class AdCall_Jni {
public:
    // A host in the game's own process (the desktop's native host): while
    // one is set, the six calls go to it and not to a Java host.
    class NativeHost {
    public:
        virtual ~NativeHost() = default;
        virtual void showInterstitial() = 0;
        virtual void saveImage(bool flag) = 0;
        virtual void shareGame(bool flag) = 0;
        virtual void openMoreGame() = 0;
        virtual void openRateGame() = 0;
        virtual void backButtonClicked() = 0;
    };
    static void setNativeHost(NativeHost* host);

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
