/*
 * Decides whether the session's message bus can be used by connecting to its Unix socket and
 * waiting a bounded time for any reply. dropSilentSessionBus picks the address from the
 * environment, checkBus splits it into entries, and checkSocket does the handshake on one socket,
 * with ready as its timed wait. Only a Silent verdict changes anything: the environment variable
 * is then overwritten, which affects this process and the programs it starts afterwards. So the
 * check has to come before anything that opens the bus.
 */
#include "session_bus.hpp"

#include "engine/log.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace desktop_host {
namespace {

// D-Bus addresses escape bytes as %xx.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound leaves room for two characters after the percent sign. Both must be consumed
        // as hex for the escape to count: "%2d" becomes "-", while "%zz" or a percent sign at the
        // very end is copied through unchanged.
        if (s[i] == '%' && i + 2 < s.size()) {
            const std::string hex = s.substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Waits for fd to be ready for `events` until the deadline.
bool ready(int fd, short events, std::chrono::steady_clock::time_point until) {
    for (;;) {
        // The time left is worked out again on every round, so a signal that interrupts poll
        // cannot stretch the deadline. The cast cuts off fractions, so less than one millisecond
        // left counts as expired.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        // An error or a hang-up also makes poll return a positive count. True therefore means only
        // that the next socket call won't block; the caller learns from that call whether it
        // worked.
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

// Silent means the time ran out with no reply, Unreachable that the socket failed or was closed,
// and Answers that at least one byte came back. One deadline covers connecting, sending and
// receiving together, so a call takes about `limit` at most, not three times that.
BusCheck checkSocket(const std::string& path, bool abstract, std::chrono::milliseconds limit) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte is kept back for a terminator and, for an abstract name, one more for the leading
    // zero byte that marks it. With Linux's 108-byte sun_path that allows 107 bytes for a path and
    // 106 for an abstract name.
    const std::size_t room = sizeof(addr.sun_path) - (abstract ? 1 : 0) - 1;
    if (path.empty() || path.size() > room) {
        return BusCheck::Unreachable;
    }
    std::memcpy(addr.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    // The length must be exact for an abstract socket: its name is every byte up to this length,
    // so counting trailing zeros would name a different socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return BusCheck::Unreachable;
    }
    // Closes the socket on each of the many returns below.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    const auto until = std::chrono::steady_clock::now() + limit;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            return BusCheck::Unreachable;
        }
        int error = 0;
        socklen_t size = sizeof error;
        // error stays 0 when the wait runs out, which gives Silent; a connection that failed in
        // the meantime leaves its code in SO_ERROR, which gives Unreachable.
        if (!ready(fd, POLLOUT, until) || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return error != 0 ? BusCheck::Unreachable : BusCheck::Silent;
        }
    }
    // The first words of every client: a zero byte, then an authentication
    // request. Any line back (OK, REJECTED) is an answer.
    const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + [] {
        const std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
        static const char* kHex = "0123456789abcdef";
        std::string hex;
        for (const char c : uid) {
            hex += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            hex += kHex[static_cast<unsigned char>(c) & 0xF];
        }
        return hex;
    }() + "\r\n";
    std::size_t sent = 0;
    while (sent < hello.size()) {
        if (!ready(fd, POLLOUT, until)) {
            return BusCheck::Silent;
        }
        // send may take only part of the greeting, so the loop continues from `sent`. MSG_NOSIGNAL
        // turns a peer that has hung up into an error return; otherwise SIGPIPE would by default
        // end the process.
        const ssize_t n = send(fd, hello.data() + sent, hello.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            return BusCheck::Unreachable;
        }
        sent += static_cast<std::size_t>(n);
    }
    for (;;) {
        if (!ready(fd, POLLIN, until)) {
            return BusCheck::Silent;
        }
        char reply[64];
        const ssize_t n = recv(fd, reply, sizeof reply, 0);
        if (n > 0) {
            return BusCheck::Answers;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            return BusCheck::Unreachable; // hung up: clients fail at once, no hang
        }
    }
}

} // namespace

// Entries that aren't "unix:" or that carry no path are skipped, and if nothing else is found the
// result stays NotChecked. An Unreachable entry moves on to the next one, and each socket tried
// gets the full `limit` again.
BusCheck checkBus(const std::string& address, std::chrono::milliseconds limit) {
    BusCheck result = BusCheck::NotChecked;
    std::size_t from = 0;
    while (from <= address.size()) {
        std::size_t to = address.find(';', from);
        if (to == std::string::npos) {
            to = address.size();
        }
        const std::string one = address.substr(from, to - from);
        // For the last entry this steps past the end of the address, which is what ends the loop.
        from = to + 1;
        if (one.rfind("unix:", 0) != 0) {
            continue;
        }
        std::string path;
        bool abstract = false;
        // Starts after the five characters of "unix:" and walks the comma-separated pairs; keys
        // other than path and abstract, such as guid, are ignored.
        std::size_t k = 5;
        while (k <= one.size()) {
            std::size_t end = one.find(',', k);
            if (end == std::string::npos) {
                end = one.size();
            }
            const std::string pair = one.substr(k, end - k);
            k = end + 1;
            if (pair.rfind("path=", 0) == 0) {
                path = unescape(pair.substr(5));
            } else if (pair.rfind("abstract=", 0) == 0) {
                path = unescape(pair.substr(9));
                abstract = true;
            }
        }
        if (path.empty()) {
            continue;
        }
        result = checkSocket(path, abstract, limit);
        if (result != BusCheck::Unreachable) {
            return result; // libdbus uses the first address that connects
        }
    }
    return result;
}

bool dropSilentSessionBus(std::chrono::milliseconds limit) {
    std::string address;
    if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS"); named != nullptr && *named != '\0') {
        address = named;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        const std::string bus = std::string(runtime) + "/bus";
        struct stat st {};
        // No socket in the runtime folder means there is no bus there to hang on, so the
        // environment is left alone.
        if (stat(bus.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            return false;
        }
        address = "unix:path=" + bus;
    } else {
        return false;
    }
    if (checkBus(address, limit) != BusCheck::Silent) {
        return false;
    }
    eng::log("host: the session bus (%s) does not answer; the game goes on without it (no notifications)",
             address.c_str());
    // An address no client can reach: SDL and notify-send then fail at once
    // instead of waiting (unset, they would look for the runtime folder's bus).
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
}

} // namespace desktop_host
