// The desktop session's message bus, checked before anything uses it. SDL
// connects to it while it starts (even with no display) and waits on it
// without a time limit, and notify-send does the same: a bus that accepts
// and never answers would hang the game before its first frame. The check
// says hello the way every client does and waits a bounded time for any
// answer; a bus that stays silent is taken out of this process's
// environment, with one line, and the game goes on without it.
#pragma once

#include <chrono>
#include <string>

namespace desktop_host {

enum class BusCheck { Answers, Silent, Unreachable, NotChecked };

// Checks one bus address (D-Bus's "unix:path=..." or "unix:abstract=...",
// several separated by ';': the first that connects decides). Other kinds
// of address are not checked.
BusCheck checkBus(const std::string& address, std::chrono::milliseconds limit);

// Checks DBUS_SESSION_BUS_ADDRESS (or, without it, the runtime folder's
// "bus"); a silent bus is taken out of the environment. True when it was.
bool dropSilentSessionBus(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

} // namespace desktop_host
