// The bridge's host side for the shipped desktop game: the six calls go to
// the native host in this process (desktop_host.hpp). Before it is made, or
// after it is gone, a call is one line and does nothing.
#include "bridge/host_side.hpp"
#include "desktop_host.hpp"

#include "engine/log.hpp"

namespace bridge {

void callHost(const char* /*hostClass*/, HostCall call, bool flag) {
    desktop_host::DesktopHost* host = desktop_host::DesktopHost::current();
    if (host == nullptr) {
        eng::log("host: no host for %s; nothing done", hostMethod(call).name);
        return;
    }
    switch (call) {
        case HostCall::ShowInterstitial:
            return host->showInterstitial();
        case HostCall::SaveImage:
            return host->saveImage(flag);
        case HostCall::ShareImage:
            return host->shareGame(flag);
        case HostCall::MoreGames:
            return host->openMoreGame();
        case HostCall::RateGame:
            return host->openRateGame();
        case HostCall::BackButtonClicked:
            return host->backButtonClicked();
    }
}

} // namespace bridge
