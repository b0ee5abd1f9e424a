package org.twirltwinkle.game;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.LocalDateTime;
import java.util.HashMap;
import java.util.Map;
import java.util.Random;

/** String-only doors into the desktop host's helpers, for the native tests. */
public final class HostChecks {
    private HostChecks() {}

    public static String picturesDir(String home, String xdgConfigHome) {
        Map<String, String> env = new HashMap<>();
        if (!xdgConfigHome.isEmpty()) {
            env.put("XDG_CONFIG_HOME", xdgConfigHome);
        }
        return GameHost.picturesDir(env, Paths.get(home)).toString();
    }

    /** Saves at a fixed time ("2024-01-02T03:04:05"); returns the new file's name. */
    public static String saveCopy(String source, String dir, String when) throws Exception {
        Path saved = GameHost.saveCopy(Paths.get(source), Paths.get(dir), LocalDateTime.parse(when));
        if (!Files.isRegularFile(saved)) {
            throw new IllegalStateException("not saved: " + saved);
        }
        return saved.getFileName().toString();
    }

    /** The gate's sums for the seeds 0 to count - 1, as "a+b" lines. */
    public static String gateSums(String count) {
        StringBuilder sums = new StringBuilder();
        for (int seed = 0; seed < Integer.parseInt(count); ++seed) {
            int[] sum = Grownups.sum(new Random(seed));
            sums.append(sum[0]).append('+').append(sum[1]).append('\n');
        }
        return sums.toString();
    }

    public static String pageUrl(String settings, String key) {
        return GameHost.pageUrl(Paths.get(settings), key, "default");
    }
}
