package org.twirltwinkle.test;

/**
 * A host without any of the six methods the game calls. The look-alikes
 * below have the right names but the wrong kind or signature; reaching one
 * would be a lookup fault, and it would show in RecordingHost's list.
 */
public final class EmptyHost {
    public void showInterstitial() {
        RecordingHost.record("EmptyHost.showInterstitial instance");
    }

    public static void SaveImageAndroidJNI(int flag) {
        RecordingHost.record("EmptyHost.SaveImageAndroidJNI(int)");
    }

    public static int shareGame(boolean flag) {
        RecordingHost.record("EmptyHost.shareGame returning int");
        return 0;
    }

    public static void openMoreGame() {
        RecordingHost.record("EmptyHost.openMoreGame lower case");
    }
}
