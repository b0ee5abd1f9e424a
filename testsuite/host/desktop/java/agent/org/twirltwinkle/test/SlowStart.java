package org.twirltwinkle.test;

/**
 * A Java agent that holds the VM's start-up for the milliseconds given
 * (-javaagent:jar=MS), so the launcher's game runs well ahead of its host.
 */
public final class SlowStart {
    private SlowStart() {}

    public static void premain(String args) throws InterruptedException {
        long ms = Long.parseLong(args);
        Thread.sleep(ms);
        System.err.println("I/test: the VM went on after " + ms + " ms");
    }
}
