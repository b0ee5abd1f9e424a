package org.twirltwinkle.game;

import java.awt.BorderLayout;
import java.awt.FlowLayout;
import java.awt.GraphicsEnvironment;
import java.awt.event.ActionEvent;
import java.awt.event.KeyEvent;
import java.lang.reflect.InvocationTargetException;
import java.security.SecureRandom;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.Locale;
import java.util.Random;
import java.util.concurrent.atomic.AtomicReference;
import javax.swing.AbstractAction;
import javax.swing.BorderFactory;
import javax.swing.JButton;
import javax.swing.JComponent;
import javax.swing.JDialog;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JTextField;
import javax.swing.KeyStroke;
import javax.swing.SwingUtilities;
import javax.swing.WindowConstants;

/**
 * The two questions the desktop host asks before the game lets go of a
 * child: the parental gate before any web page opens (a sum to type, which
 * a child who cannot read or add yet cannot pass; Cancel is the default),
 * and "Leave the game?" when Back is pressed on the title screen (Back again
 * or Yes leaves; anything else stays).
 */
final class Grownups {
    /** What answers the questions: a dialog on the desktop, or a list of answers. */
    interface Asker {
        /** Shows the sum; the text typed, or null when cancelled or closed. */
        String gate(String sum);

        /** True when the answer is to leave. */
        boolean leave();
    }

    /**
     * Answers given in advance, one per question in order, for scripted runs:
     * "right" (the sum's answer), "wrong", a number, "cancel" for the gate;
     * "yes" or "back" (leave), "no" or "close" (stay) for the leave question.
     * When they run out, the gate is cancelled and the game stays.
     */
    static final class ScriptedAsker implements Asker {
        private final Deque<String> answers = new ArrayDeque<>();
        private int expected;

        ScriptedAsker(String list) {
            for (String a : list.split(",")) {
                if (!a.isBlank()) {
                    answers.add(a.trim().toLowerCase(Locale.ROOT));
                }
            }
        }

        void expect(int answer) {
            expected = answer;
        }

        @Override
        public String gate(String sum) {
            String a = answers.poll();
            GameHost.log("gate asks " + sum + " = ?; answer: " + (a == null ? "none (cancel)" : a));
            if (a == null || a.equals("cancel")) {
                return null;
            }
            if (a.equals("right")) {
                return Integer.toString(expected);
            }
            if (a.equals("wrong")) {
                return Integer.toString(expected + 1);
            }
            return a;
        }

        @Override
        public boolean leave() {
            String a = answers.poll();
            GameHost.log("leave the game? answer: " + (a == null ? "none (stay)" : a));
            return a != null && (a.equals("yes") || a.equals("back"));
        }
    }

    private final Asker asker;
    private final Random random;

    Grownups(Asker asker, Random random) {
        this.asker = asker;
        this.random = random;
    }

    /**
     * Who asks, for this run: the answers in TWIRL_TWINKLE_HOST_ANSWERS when
     * set; else a dialog when there is a desktop to show it on; else nobody
     * (null).
     */
    static Asker askerFor(String scriptedAnswers, boolean headless) {
        if (scriptedAnswers != null) {
            return new ScriptedAsker(scriptedAnswers);
        }
        if (headless || GraphicsEnvironment.isHeadless()) {
            return null;
        }
        return new DialogAsker();
    }

    static Grownups forThisRun(boolean headless) {
        return new Grownups(askerFor(System.getenv("TWIRL_TWINKLE_HOST_ANSWERS"), headless), Sums.RANDOM);
    }

    /**
     * The sums' random source, made once. Making the first SecureRandom of a
     * JVM takes some 30 ms (its providers are looked up and seeded); the host
     * warms it on its background thread at start, so Back on the title does
     * not stall a frame for it. The JVM's class initialisation makes it safe
     * to reach from either thread first.
     */
    static final class Sums {
        static final SecureRandom RANDOM = new SecureRandom();

        private Sums() {}
    }

    /**
     * Two two-digit numbers whose sum carries: beyond counting on fingers.
     * The first never ends in 0, or no second number would carry with it.
     */
    static int[] sum(Random random) {
        int a;
        do {
            a = 12 + random.nextInt(37);
        } while (a % 10 == 0);
        int b = 12 + random.nextInt(37);
        if ((a % 10) + (b % 10) < 10) {
            b += 9 - (b % 10);
        }
        return new int[] {a, b};
    }

    /** The parental gate: true only when the sum was answered right. */
    boolean passGate() {
        if (asker == null) {
            GameHost.log("parental gate: nobody to ask here; the page stays closed");
            return false;
        }
        int[] sum = sum(random);
        int a = sum[0];
        int b = sum[1];
        if (asker instanceof ScriptedAsker) {
            ((ScriptedAsker) asker).expect(a + b);
        }
        String typed = asker.gate(a + " + " + b);
        boolean passed = typed != null && typed.trim().equals(Integer.toString(a + b));
        GameHost.log("parental gate " + (passed ? "passed" : typed == null ? "cancelled" : "not passed"));
        return passed;
    }

    /** The leave question; with nobody to ask (a run with no display), Back leaves as asked. */
    boolean confirmLeave() {
        if (asker == null) {
            GameHost.log("leave the game? nobody to ask here; leaving");
            return true;
        }
        return asker.leave();
    }

    /** Small modal Swing dialogs; the game waits while one is up. */
    static final class DialogAsker implements Asker {
        @Override
        public String gate(String sum) {
            return onSwing(() -> {
                JDialog d = dialog("For grown-ups");
                AtomicReference<String> result = new AtomicReference<>();
                JTextField field = new JTextField(6);
                JButton cancel = new JButton("Cancel");
                JButton open = new JButton("Open the page");
                cancel.addActionListener(e -> d.dispose());
                open.addActionListener(e -> {
                    result.set(field.getText());
                    d.dispose();
                });
                // Enter in the field answers; an empty field cancels.
                field.addActionListener(e -> {
                    if (!field.getText().isBlank()) {
                        result.set(field.getText());
                    }
                    d.dispose();
                });
                JPanel text = new JPanel(new BorderLayout(0, 8));
                text.add(new JLabel("<html>This opens a web page.<br>Grown-ups: type the answer to open it.</html>"),
                        BorderLayout.NORTH);
                JPanel sumRow = new JPanel(new FlowLayout(FlowLayout.LEFT, 6, 0));
                sumRow.add(new JLabel(sum + " ="));
                sumRow.add(field);
                text.add(sumRow, BorderLayout.CENTER);
                show(d, text, cancel, open);
                return result.get();
            });
        }

        @Override
        public boolean leave() {
            Boolean answer = onSwing(() -> {
                JDialog d = dialog("Twirl & Twinkle");
                AtomicReference<Boolean> result = new AtomicReference<>(Boolean.FALSE);
                JButton stay = new JButton("No, keep playing");
                JButton yes = new JButton("Yes");
                stay.addActionListener(e -> d.dispose());
                yes.addActionListener(e -> {
                    result.set(Boolean.TRUE);
                    d.dispose();
                });
                // Back (Escape) again leaves, as on a phone.
                d.getRootPane().getInputMap(JComponent.WHEN_IN_FOCUSED_WINDOW)
                        .put(KeyStroke.getKeyStroke(KeyEvent.VK_ESCAPE, 0), "leave");
                d.getRootPane().getActionMap().put("leave", new AbstractAction() {
                    private static final long serialVersionUID = 1L;

                    @Override
                    public void actionPerformed(ActionEvent e) {
                        result.set(Boolean.TRUE);
                        d.dispose();
                    }
                });
                show(d, new JLabel("Leave the game?"), stay, yes);
                return result.get();
            });
            // No dialog could be shown: Back leaves, as it did before asking.
            return answer == null || answer;
        }

        private static JDialog dialog(String title) {
            JDialog d = new JDialog((java.awt.Frame) null, title, true);
            d.setDefaultCloseOperation(WindowConstants.DISPOSE_ON_CLOSE);
            d.setAlwaysOnTop(true);
            d.setResizable(false);
            return d;
        }

        // The first button is the default one and has the focus.
        private static void show(JDialog d, JComponent body, JButton first, JButton second) {
            JPanel buttons = new JPanel(new FlowLayout(FlowLayout.RIGHT));
            buttons.add(first);
            buttons.add(second);
            JPanel all = new JPanel(new BorderLayout(0, 12));
            all.setBorder(BorderFactory.createEmptyBorder(16, 16, 12, 16));
            all.add(body, BorderLayout.CENTER);
            all.add(buttons, BorderLayout.SOUTH);
            d.setContentPane(all);
            d.getRootPane().setDefaultButton(first);
            d.pack();
            d.setLocationRelativeTo(null);
            first.requestFocusInWindow();
            d.setVisible(true); // modal: returns once the dialog is gone
        }

        interface SwingCall<T> {
            T run();
        }

        private static <T> T onSwing(SwingCall<T> call) {
            AtomicReference<T> out = new AtomicReference<>();
            try {
                SwingUtilities.invokeAndWait(() -> out.set(call.run()));
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } catch (InvocationTargetException | RuntimeException | Error e) {
                GameHost.log("cannot ask: " + e);
            }
            return out.get();
        }
    }
}
