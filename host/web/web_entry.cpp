// The browser's entry: the page starts the program with the launcher's
// options (where the resources are, where the photo goes, the frame size).
#include "app/GameApp.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"

#include <string>

int main(int argc, char** argv) {
    static GameApp app; // lives as long as the page
    eng::RunOptions options;
    options.game = GameApp::identity();
    std::string error;
    if (!eng::parseRunOptions(argc, argv, options, &error)) {
        eng::log("%s: %s", options.game.command.c_str(), error.c_str());
        return 2;
    }
    return eng::runApplication(app, options);
}
