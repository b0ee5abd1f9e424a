package org.twirltwinkle.test;

/** A host whose six methods are reached (and recorded) and then throw. */
public final class ThrowingHost {
    private ThrowingHost() {}

    private static RuntimeException fail(String call) {
        RecordingHost.record(call);
        return new RuntimeException("ThrowingHost refuses " + call);
    }

    public static void showInterstitial() {
        throw fail("showInterstitial");
    }

    public static void SaveImageAndroidJNI(boolean flag) {
        throw fail("SaveImageAndroidJNI " + flag);
    }

    public static void shareGame(boolean flag) {
        throw fail("shareGame " + flag);
    }

    public static void OpenMoreGame() {
        throw fail("OpenMoreGame");
    }

    public static void openRateGame() {
        throw fail("openRateGame");
    }

    public static void BackButtonClicked() {
        throw fail("BackButtonClicked");
    }

    /** An exception that cannot even describe itself. */
    public static final class Unprintable extends RuntimeException {
        private static final long serialVersionUID = 1L;

        @Override
        public String toString() {
            throw new IllegalStateException("no description either");
        }
    }

    public static void unprintable() {
        RecordingHost.record("unprintable");
        throw new Unprintable();
    }
}
