// The browser's entry: the page starts the program with the launcher's
// options (where the resources are, where the photo goes, the frame size),
// and lists in a file the resources it fetches after the first frame.
#include "app/GameApp.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"

#include <fstream>
#include <string>

namespace {

constexpr const char* kOnTheWay = "/resources-on-the-way"; // one name a line, written by the page

std::vector<std::string> resourcesOnTheWay() {
    std::vector<std::string> names;
    std::ifstream in(kOnTheWay);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            names.push_back(line);
        }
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
