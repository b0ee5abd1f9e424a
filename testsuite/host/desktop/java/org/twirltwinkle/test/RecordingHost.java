package org.twirltwinkle.test;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * A host that records every call ("showInterstitial", "shareGame true") for
 * the native tests to read. Two native hooks, registered by the tests, let it
 * look at the game at the moment it is called.
 */
public final class RecordingHost {
    private static final List<String> CALLS = new ArrayList<>();
    private static long lastSavedFileSize = -1;

    private RecordingHost() {}

    // Tells the test process that an interstitial was asked for (it notes the game's state).
    private static native void noteInterstitial();

    // The engine's writable directory.
    private static native String writableDir();

    public static synchronized void record(String call) {
        CALLS.add(call);
    }

    public static synchronized String[] calls() {
        return CALLS.toArray(new String[0]);
    }

    public static synchronized void reset() {
        CALLS.clear();
        lastSavedFileSize = -1;
    }

    /** Size of the game's picture when save or share was last called; -1 when it was missing. */
    public static synchronized long lastSavedFileSize() {
        return lastSavedFileSize;
    }

    private static synchronized void notePicture() {
        try {
            Path p = Paths.get(writableDir(), "Image_Save.png");
            lastSavedFileSize = Files.isRegularFile(p) ? Files.size(p) : -1;
        } catch (Exception | UnsatisfiedLinkError e) {
            lastSavedFileSize = -1;
        }
    }

    public static void showInterstitial() {
        record("showInterstitial");
        try {
            noteInterstitial();
        } catch (UnsatisfiedLinkError e) {
            // no test hook in this process
        }
    }

    public static void SaveImageAndroidJNI(boolean flag) {
        notePicture();
        record("SaveImageAndroidJNI " + flag);
    }

    public static void shareGame(boolean flag) {
        notePicture();
        record("shareGame " + flag);
    }

    public static void OpenMoreGame() {
        record("OpenMoreGame");
    }

    public static void openRateGame() {
        record("openRateGame");
    }

    public static void BackButtonClicked() {
        record("BackButtonClicked");
    }

    /** A class from a jar that is not on the class path, through its own loader. */
    public static Class<?> loadIsolated(String jarPath, String className) throws Exception {
        java.net.URL url = Paths.get(jarPath).toUri().toURL();
        java.net.URLClassLoader loader = new java.net.URLClassLoader(new java.net.URL[] {url},
                RecordingHost.class.getClassLoader());
        return Class.forName(className, true, loader);
    }
}
