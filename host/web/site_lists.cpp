// Prints the scenes' own picture lists as JSON for the site's build (run
// under Node): the packs follow the game's lists, so the two cannot drift.
//   {"title": [...], "carousel": [...], "studio": [...]}
#include "app/GameApp.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/selection/SelectCharacter.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void list(const char* name, const std::vector<std::string>& files, bool last) {
    std::printf("\"%s\": [", name);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::printf("%s\"%s\"", i == 0 ? "" : ", ", files[i].c_str()); // resource names need no escapes
    }
    std::printf("]%s\n", last ? "" : ",");
}

} // namespace

int main() {
    std::printf("{\n");
    list("title", GameApp::identity().firstPictures, false);
    list("carousel", SelectCharacter::pictures(), false);
    list("studio", DressUpScene::pictures(true), true);
    std::printf("}\n");
    return 0;
}
