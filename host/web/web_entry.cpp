// The browser's entry: the page starts the program with the launcher's
// options (where the resources are, where the photo goes, the frame size),
// and lists in a file the resources it fetches after the first frame.
#include "app/GameApp.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr const char* kOnTheWay = "/resources-on-the-way"; // one name a line, written by the page

// Read without streams: they would bring the whole of the C++ locales into
// the program (about 60 KB of it) for this one list.
std::vector<std::string> resourcesOnTheWay() {
    std::vector<std::string> names;
    std::string why;
    const auto bytes = eng::Files::readRegularFile(kOnTheWay, std::size_t{1} << 20, &why);
    if (!bytes) {
        eng::log("%s: %s (every resource is taken to be there)", kOnTheWay, why.c_str());
        return names;
    }
    std::string line;
    for (const unsigned char c : *bytes) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
        } else if (!line.empty()) {
            names.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty()) {
        names.push_back(std::move(line));
    }
    return names;
}

} // namespace

int main(int argc, char** argv) {
    static GameApp app; // lives as long as the page
    eng::RunOptions options;
    options.game = GameApp::identity();
    std::string error;
    if (!eng::parseRunOptions(argc, argv, options, &error)) {
        eng::log("%s: %s", options.game.command.c_str(), error.c_str());
        return 2;
    }
    options.resourcesOnTheWay = resourcesOnTheWay();
    return eng::runApplication(app, options);
}
