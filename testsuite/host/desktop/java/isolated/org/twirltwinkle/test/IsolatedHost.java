package org.twirltwinkle.test;

/** A host only its own class loader can find (its jar is not on the class path). */
public final class IsolatedHost {
    private IsolatedHost() {}

    public static void OpenMoreGame() {
        RecordingHost.record("IsolatedHost.OpenMoreGame");
    }
}
