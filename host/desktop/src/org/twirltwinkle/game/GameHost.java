package org.twirltwinkle.game;

import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.URISyntaxException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Properties;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * The desktop host of Twirl & Twinkle. It loads the game's native library
 * (whose load hook makes the game), runs the game on this thread, and offers
 * the six static methods the game calls: ads, saving and sharing the
 * picture, the more-games and rating pages, and Back on the title screen.
 */
public final class GameHost {
    static final String PICTURE = "Image_Save.png";
    private static final DateTimeFormatter STAMP = DateTimeFormatter.ofPattern("yyyyMMdd-HHmmss");

    private static boolean headless;
    private static String writableDirArg;
    private static Grownups grownups;

    // Copies and process starts run here, one after another, so a frame of
    // the game never waits for a disk or for xdg-open (tens of milliseconds).
    private static final ExecutorService BACKGROUND = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "host-background");
        t.setDaemon(true);
        return t;
    });

    private GameHost() {}

    public static void main(String[] args) {
        for (int i = 0; i < args.length; ++i) {
            if (args[i].equals("--headless")) {
                headless = true;
            } else if (args[i].equals("--writable-dir") && i + 1 < args.length) {
                writableDirArg = args[++i];
            }
        }
        try {
            System.loadLibrary("dressup");
        } catch (UnsatisfiedLinkError e) {
            log("cannot load the game library: " + e.getMessage());
            System.exit(1);
        }
        int status = runGame(args);
        finishBackgroundWork();
        System.exit(status);
    }

    // A photo being copied when the window closes still reaches its folder.
    static void finishBackgroundWork() {
        BACKGROUND.shutdown();
        try {
            if (!BACKGROUND.awaitTermination(10, TimeUnit.SECONDS)) {
                log("background work still running at exit");
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private static native int runGame(String[] args);

    // Ends the game's frame loop; runGame then returns.
    private static native void requestQuit();

    // The directory the game writes its picture into.
    private static native String writableDir();

    // --- called by the game ---------------------------------------------------

    public static void showInterstitial() {
        log("an interstitial ad was asked for (the desktop shows none)");
    }

    public static void SaveImageAndroidJNI(boolean flag) {
        Path source = picture();
        if (source == null) {
            return;
        }
        // Opened here: the game may write its next picture over the name
        // (by rename) before the copy runs; the open file stays this one.
        InputStream in;
        try {
            in = Files.newInputStream(source);
        } catch (IOException e) {
            log("cannot save the picture: " + e);
            return;
        }
        Path dir = picturesDir(System.getenv(), home());
        LocalDateTime when = LocalDateTime.now();
        BACKGROUND.execute(() -> {
            try (InputStream picture = in) {
                Path saved = saveCopy(picture, dir, when);
                log("picture saved to " + saved);
                notifySaved(saved, System.getenv());
            } catch (IOException e) {
                log("cannot save the picture: " + e);
            }
        });
    }

    public static void shareGame(boolean flag) {
        Path source = picture();
        if (source == null) {
            return;
        }
        if (isHeadless()) {
            log("picture to share is at " + source);
            return;
        }
        open(source.toString());
    }

    public static void OpenMoreGame() {
        openPage("moreGamesUrl");
    }

    public static void openRateGame() {
        openPage("rateUrl");
    }

    public static void BackButtonClicked() {
        if (!grownups().confirmLeave()) {
            log("Back on the title screen: staying");
            return;
        }
        log("Back on the title screen: quitting");
        // Not System.exit: the game's frame loop is below us on this thread.
        requestQuit();
    }

    // --- helpers (package-private so tests can reach them) -----------------------

    static void log(String text) {
        System.err.println("I/host: " + text);
    }

    private static boolean isHeadless() {
        return headless || (System.getenv("DISPLAY") == null && System.getenv("WAYLAND_DISPLAY") == null);
    }

    // $HOME as the desktop's folder specs mean it; Java's user.home ignores it.
    private static Path home() {
        String home = System.getenv("HOME");
        if (home == null || home.isEmpty()) {
            home = System.getProperty("user.home", ".");
        }
        return Paths.get(home);
    }

    private static Path picture() {
        String dir;
        try {
            dir = writableDir();
        } catch (UnsatisfiedLinkError e) {
            dir = writableDirArg;
        }
        if (dir == null || dir.isEmpty()) {
            log("no writable directory known; no picture to use");
            return null;
        }
        Path p = Paths.get(dir, PICTURE);
        if (!Files.isRegularFile(p)) {
            log("no picture at " + p);
            return null;
        }
        return p;
    }

    /** The user's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs, else ~/Pictures. */
    static Path picturesDir(Map<String, String> env, Path home) {
        String configHome = env.get("XDG_CONFIG_HOME");
        Path config = configHome != null && !configHome.isEmpty() ? Paths.get(configHome) : home.resolve(".config");
        Path fallback = home.resolve("Pictures");
        List<String> lines;
        try {
            lines = Files.readAllLines(config.resolve("user-dirs.dirs"));
        } catch (IOException | RuntimeException e) {
            return fallback;
        }
        for (String raw : lines) {
            String line = raw.trim();
            if (!line.startsWith("XDG_PICTURES_DIR=")) {
                continue;
            }
            String value = line.substring("XDG_PICTURES_DIR=".length()).trim();
            if (value.length() >= 2 && value.startsWith("\"") && value.endsWith("\"")) {
                value = value.substring(1, value.length() - 1);
            }
            if (value.startsWith("$HOME")) {
                value = home + value.substring("$HOME".length());
            }
            Path dir = Paths.get(value).normalize();
            // "$HOME/" means the folder is switched off; an odd relative entry is not trusted.
            if (!dir.isAbsolute() || dir.equals(home.normalize())) {
                return fallback;
            }
            return dir;
        }
        return fallback;
    }

    /** Copies the picture into dir under a new timestamped name; never overwrites. */
    static Path saveCopy(Path source, Path dir, LocalDateTime when) throws IOException {
        try (InputStream in = Files.newInputStream(source)) {
            return saveCopy(in, dir, when);
        }
    }

    static Path saveCopy(InputStream source, Path dir, LocalDateTime when) throws IOException {
        Files.createDirectories(dir);
        String stem = "TwirlAndTwinkle-" + when.format(STAMP);
        for (int n = 0; n < 10000; ++n) {
            Path target = dir.resolve(n == 0 ? stem + ".png" : stem + "-" + n + ".png");
            try {
                Files.copy(source, target);  // fails rather than replaces, before reading
                return target;
            } catch (FileAlreadyExistsException taken) {
                // try the next number
            }
        }
        throw new IOException("no free picture name left for " + stem + " in " + dir);
    }

    /** The address for key from the settings file, if it is a usable web address. */
    static String pageUrl(Path settings, String key, String fallback) {
        Properties props = new Properties();
        try (InputStream in = Files.newInputStream(settings)) {
            props.load(in);
        } catch (NoSuchFileException e) {
            return fallback;
        } catch (IOException | RuntimeException e) {
            log("settings " + settings + " unreadable (" + e + "); " + instead(fallback));
            return fallback;
        }
        String value = props.getProperty(key);
        if (value == null) {
            return fallback;
        }
        value = value.trim();
        if (!isWebAddress(value)) {
            log("settings " + settings + ": " + key + " is not an http(s) address; " + instead(fallback));
            return fallback;
        }
        return value;
    }

    private static String instead(String fallback) {
        return fallback == null ? "no page" : "using " + fallback;
    }

    static boolean isWebAddress(String text) {
        try {
            URI uri = new URI(text);
            String scheme = uri.getScheme();
            if (scheme == null) {
                return false;
            }
            scheme = scheme.toLowerCase(Locale.ROOT);
            return (scheme.equals("http") || scheme.equals("https")) && uri.getHost() != null
                    && !uri.getHost().isEmpty();
        } catch (URISyntaxException e) {
            return false;
        }
    }

    private static Path settingsFile() {
        String configHome = System.getenv("XDG_CONFIG_HOME");
        Path config = configHome != null && !configHome.isEmpty() ? Paths.get(configHome) : home().resolve(".config");
        return config.resolve("twirltwinkle").resolve("host.properties");
    }

    private static Grownups grownups() {
        if (grownups == null) {
            grownups = Grownups.forThisRun(isHeadless());
        }
        return grownups;
    }

    // Only an address the family's settings give opens, and only past the gate.
    private static void openPage(String key) {
        String url = pageUrl(settingsFile(), key, null);
        if (url == null) {
            log("no address set for " + key + " in " + settingsFile() + "; nothing to open");
            return;
        }
        if (!grownups().passGate()) {
            log("the page stays closed");
            return;
        }
        if (isHeadless()) {
            log("would open " + url);
            return;
        }
        open(url);
    }

    /**
     * A short desktop notification for a saved picture, where there is a
     * desktop session and notify-send to reach it (the terminal line is
     * written anyway). Returns the command started, or null.
     */
    static List<String> notifySaved(Path saved, Map<String, String> env) {
        boolean session = env.get("DBUS_SESSION_BUS_ADDRESS") != null || env.get("DISPLAY") != null
                || env.get("WAYLAND_DISPLAY") != null;
        Path tool = session ? onPath("notify-send", env.get("PATH")) : null;
        if (tool == null) {
            return null;
        }
        List<String> command = List.of(tool.toString(), "--app-name=Twirl & Twinkle", "--icon=twirl-and-twinkle",
                "--expire-time=4000", "Saved to Pictures", saved.getFileName().toString());
        try {
            Process p = new ProcessBuilder(command).redirectErrorStream(true)
                    .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
            p.getOutputStream().close();
            // On the background thread: a slow notification service delays no frame.
            if (!p.waitFor(3, TimeUnit.SECONDS)) {
                log("the notification is slow to go; not waiting");
            }
            return command;
        } catch (IOException e) {
            log("no notification: " + e.getMessage());
            return null;
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return command;
        }
    }

    static Path onPath(String name, String path) {
        if (path == null) {
            return null;
        }
        for (String dir : path.split(":")) {
            if (dir.isEmpty()) {
                continue;
            }
            Path p = Paths.get(dir, name);
            if (Files.isRegularFile(p) && Files.isExecutable(p)) {
                return p;
            }
        }
        return null;
    }

    // The desktop's default handler; one argument, never through a shell.
    private static void open(String target) {
        BACKGROUND.execute(() -> {
            try {
                new ProcessBuilder("xdg-open", target).inheritIO().start();
                log("opening " + target);
            } catch (IOException e) {
                log("cannot open " + target + ": " + e.getMessage());
            }
        });
    }
}
