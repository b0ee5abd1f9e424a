package org.twirltwinkle.game;

import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.URISyntaxException;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Properties;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;

/**
 * The desktop host of Twirl & Twinkle. Run as a program (main), it loads the
 * game's native library (whose load hook makes the game) and runs the game on
 * this thread; the native launcher runs the game itself and makes this VM
 * beside it, binding the native methods below to the library it links, and
 * calls finishBackgroundWork at the end. Either way the host offers the six
 * static methods the game calls: ads, saving and sharing the picture, the
 * more-games and rating pages, and Back on the title screen.
 */
public final class GameHost {
    static final String PICTURE = "Image_Save.png";
    private static final DateTimeFormatter STAMP = DateTimeFormatter.ofPattern("yyyyMMdd-HHmmss");

    private static Grownups grownups;

    // Copies and process starts run here, one after another, so a frame of
    // the game never waits for a disk or for xdg-open (tens of milliseconds).
    private static final ExecutorService BACKGROUND = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "host-background");
        t.setDaemon(true);
        return t;
    });

    private GameHost() {}

    // The command line goes to the game as it came; the game's one parser
    // reads it, and the host asks it back what it needs (headless, the folder).
    public static void main(String[] args) {
        try {
            System.loadLibrary("dressup");
        } catch (UnsatisfiedLinkError e) {
            log("cannot load the game library: " + e.getMessage());
            System.exit(1);
        }
        hostStarted();
        int status = runGame(rawArguments(args));
        finishBackgroundWork();
        System.exit(status);
    }

    // The host is up, the game starting beside it (this main, or the native
    // launcher once its VM is made): what the JVM does slowly the first time
    // is done now on the background thread, while the title shows.
    static void hostStarted() {
        BACKGROUND.execute(GameHost::warmUp);
    }

    // So no tap waits for them: the sums' random source (about 30 ms), the
    // time zone and stamp format of a saved picture's name (about 20 ms),
    // joined strings (the host's log lines). Returns the name a picture
    // saved now would get.
    static String warmUp() {
        Grownups.Sums.RANDOM.nextInt(1);
        return LocalDateTime.now().format(STAMP) + ".png";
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

    private static native int runGame(byte[][] args);

    // Whether the command line asked for no display.
    private static native boolean runsHeadless();

    // Ends the game's frame loop; runGame then returns.
    private static native void requestQuit();

    // The directory the game writes its picture into, as the file system's bytes.
    private static native byte[] writableDirBytes();

    // That directory opened as a handle (-1 when it cannot be); reached as
    // /proc/<pid>/fd/<n> when this JVM's encoding cannot name it.
    private static native int openWritableDir();

    private static int writableDirHandle = -1;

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
        Path dir;
        try {
            dir = picturesDir(System.getenv(), home());
        } catch (InvalidPathException e) {
            // A home folder this JVM cannot name (bytes that are no text in
            // its encoding): the photo stays where the game wrote it.
            log("cannot save the picture: the pictures folder has no name here (" + e.getMessage()
                    + "); the photo stays at " + source);
            try {
                in.close();
            } catch (IOException ignored) {
                // nothing was read from it
            }
            return;
        }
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
        boolean asked;
        try {
            asked = runsHeadless();
        } catch (UnsatisfiedLinkError e) {
            asked = false; // no game library: only the display can say
        }
        return asked || (System.getenv("DISPLAY") == null && System.getenv("WAYLAND_DISPLAY") == null);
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
        Path dir;
        try {
            dir = writableDirPath(writableDirBytes());
        } catch (UnsatisfiedLinkError e) {
            dir = null; // no game library to ask
        }
        if (dir == null) {
            log("no writable directory known; no picture to use");
            return null;
        }
        Path p = dir.resolve(PICTURE);
        if (!Files.isRegularFile(p)) {
            log("no picture at " + p);
            return null;
        }
        return p;
    }

    // The game's folder from its bytes: by name when this JVM's encoding can
    // carry them, else through a handle the game opened on it.
    private static Path writableDirPath(byte[] bytes) {
        if (bytes == null || bytes.length == 0) {
            return null;
        }
        String name = fileSystemString(bytes);
        if (name != null) {
            return Paths.get(name);
        }
        if (writableDirHandle < 0) {
            writableDirHandle = openWritableDir();
        }
        if (writableDirHandle < 0) {
            log("the writable directory cannot be named in this locale nor opened");
            return null;
        }
        return Paths.get("/proc/" + ProcessHandle.current().pid() + "/fd/" + writableDirHandle);
    }

    /**
     * The program's arguments as the bytes it was given. The launcher decodes
     * them in the platform encoding, which loses what it cannot carry (a byte
     * that is no text, any non-ASCII name under the C locale); the kernel
     * keeps the originals, the last args.length words of /proc/self/cmdline.
     */
    static byte[][] rawArguments(String[] args) {
        Charset charset = fileSystemCharset();
        byte[][] out = new byte[args.length][];
        for (int i = 0; i < args.length; ++i) {
            out[i] = args[i].getBytes(charset);
        }
        byte[] cmdline;
        try {
            cmdline = Files.readAllBytes(Paths.get("/proc/self/cmdline"));
        } catch (IOException | RuntimeException e) {
            return out;
        }
        List<byte[]> words = new java.util.ArrayList<>();
        int start = 0;
        for (int i = 0; i < cmdline.length; ++i) {
            if (cmdline[i] == 0) {
                words.add(Arrays.copyOfRange(cmdline, start, i));
                start = i + 1;
            }
        }
        if (words.size() < args.length) {
            return out;
        }
        List<byte[]> tail = words.subList(words.size() - args.length, words.size());
        for (int i = 0; i < args.length; ++i) {
            // Only when the word is the one the launcher decoded.
            if (!new String(tail.get(i), charset).equals(args[i])) {
                return out;
            }
        }
        return tail.toArray(new byte[0][]);
    }

    /**
     * The user's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs, read as
     * xdg-user-dirs reads it, else ~/Pictures.
     */
    static Path picturesDir(Map<String, String> env, Path home) {
        String configHome = env.get("XDG_CONFIG_HOME");
        Path config = configHome != null && !configHome.isEmpty() ? Paths.get(configHome) : home.resolve(".config");
        Path fallback = home.resolve("Pictures");
        Path file = config.resolve("user-dirs.dirs");
        byte[] data;
        try {
            data = Files.readAllBytes(file);
        } catch (NoSuchFileException e) {
            return fallback;
        } catch (IOException | RuntimeException e) {
            log("cannot read " + file + " (" + e + "); pictures go to " + fallback);
            return fallback;
        }
        UserDir entry = userDir(data, "PICTURES");
        if (entry == null) {
            return fallback;
        }
        String value = fileSystemString(entry.path);
        if (value == null) {
            log(file + ": XDG_PICTURES_DIR cannot be named in this locale; pictures go to " + fallback);
            return fallback;
        }
        Path dir;
        try {
            dir = (entry.relative ? home.resolve(value) : Paths.get(value)).normalize();
        } catch (RuntimeException e) {
            return fallback;
        }
        // "$HOME/" means the folder is switched off.
        return dir.equals(home.normalize()) ? fallback : dir;
    }

    /** One entry of user-dirs.dirs: a path under $HOME, or an absolute one, as bytes. */
    static final class UserDir {
        final boolean relative;
        final byte[] path;

        UserDir(boolean relative, byte[] path) {
            this.relative = relative;
            this.path = path;
        }
    }

    /**
     * The last XDG_<name>_DIR line of a user-dirs.dirs file, parsed as
     * xdg-user-dirs does: blanks before the key and around '=', the value in
     * double quotes starting with "$HOME/" or "/", a backslash taking the next
     * byte as it is. Lines are bytes: one that is not text in any encoding
     * spoils only itself. Null when no line sets it.
     */
    static UserDir userDir(byte[] data, String name) {
        byte[] key = ("XDG_" + name + "_DIR").getBytes(StandardCharsets.US_ASCII);
        UserDir found = null;
        int start = 0;
        while (start <= data.length) {
            int end = start;
            while (end < data.length && data[end] != '\n') {
                ++end;
            }
            UserDir line = userDirLine(data, start, end, key);
            if (line != null) {
                found = line;
            }
            start = end + 1;
        }
        return found;
    }

    private static UserDir userDirLine(byte[] d, int p, int end, byte[] key) {
        while (p < end && (d[p] == ' ' || d[p] == '\t')) {
            ++p;
        }
        if (end - p < key.length || !Arrays.equals(d, p, p + key.length, key, 0, key.length)) {
            return null;
        }
        p += key.length;
        while (p < end && (d[p] == ' ' || d[p] == '\t')) {
            ++p;
        }
        if (p >= end || d[p] != '=') {
            return null;
        }
        ++p;
        while (p < end && (d[p] == ' ' || d[p] == '\t')) {
            ++p;
        }
        if (p >= end || d[p] != '"') {
            return null;
        }
        ++p;
        byte[] homePrefix = "$HOME/".getBytes(StandardCharsets.US_ASCII);
        boolean relative = false;
        if (end - p >= homePrefix.length && Arrays.equals(d, p, p + homePrefix.length, homePrefix, 0,
                homePrefix.length)) {
            p += homePrefix.length;
            relative = true;
        } else if (p >= end || d[p] != '/') {
            return null; // neither under $HOME/ nor absolute: "$HOMEx", "pics"
        }
        java.io.ByteArrayOutputStream value = new java.io.ByteArrayOutputStream();
        while (p < end && d[p] != '"') {
            if (d[p] == '\\' && p + 1 < end) {
                ++p;
            }
            value.write(d[p++]);
        }
        return new UserDir(relative, value.toByteArray());
    }

    /**
     * Bytes of a file name as this JVM names files (its platform encoding),
     * or null when that encoding cannot carry them unchanged.
     */
    static String fileSystemString(byte[] bytes) {
        Charset charset = fileSystemCharset();
        try {
            String text = charset.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT).decode(ByteBuffer.wrap(bytes)).toString();
            return Arrays.equals(text.getBytes(charset), bytes) ? text : null;
        } catch (CharacterCodingException e) {
            return null;
        }
    }

    static Charset fileSystemCharset() {
        String name = System.getProperty("sun.jnu.encoding");
        try {
            return name != null ? Charset.forName(name) : Charset.defaultCharset();
        } catch (RuntimeException e) {
            return Charset.defaultCharset();
        }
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
        return config.resolve("twirl-and-twinkle").resolve("host.properties");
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
