// What a scene asks of the picture pipeline: which pictures, how soon.
#pragma once

#include <string>
#include <vector>

namespace eng {

// How soon a picture is wanted, most urgent first.
enum class PictureNeed {
    Now,        // the build on its way shows it
    NextScene,  // the scene a player is likely to open next
    AheadOfTap, // the picture the next tap on a button would show
};

// What a layer shows and what is likely next, read by the engine: `shown`
// and `next` before the layer's own build runs, `aheadOfTap` after the build
// and after every touch the scene hears. A scene says what; the texture
// cache decides how.
struct PictureNeeds {
    std::vector<std::string> shown;
    std::vector<std::string> next;
    std::vector<std::string> aheadOfTap;
};

// The sounds and sparkle descriptions a layer's taps start, made ready by the
// engine one a frame while the scene runs, so a first tap only plays them.
struct TapNeeds {
    std::vector<std::string> sounds;
    std::vector<std::string> effects; // particle descriptions
    // A tap takes a photo: the scene is drawn once into a picture of the
    // screen's size ahead, in a frame of its own (a browser readies its drawing into
    // pictures at the first one: some 60 ms of a photo's tap in WebKit).
    bool photo = false;
};

} // namespace eng
