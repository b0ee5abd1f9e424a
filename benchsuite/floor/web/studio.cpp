// The floor of the studio in the browser: what an engineer would write with
// bare SDL2 and SDL2_image to show the studio's opening look (its pictures
// preloaded the plain way, decoded at start) and draw it every animation
// frame. A tap on a category's row puts that category's next picture on, a
// tap on the panel's arrows turns the page: each tap decodes one picture on
// the spot. No scene graph, no effects, no sound.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 768;
constexpr int kHeight = 1024;

struct Layer {
    std::string picture; // "%02d" where a category's number goes
    float x, y;          // the picture's centre, design units (y up)
    int z;
    // A hidden layer still has its first picture loaded by main. draw skips it until a tap on its
    // category sets this.
    bool shown;
    // Alpha out of 255, which load puts on the texture. The up arrow's 51 gives 51 / 255 = 0.2.
    int opacity = 255;
    SDL_Texture* texture = nullptr;
    // The loaded picture's size in pixels, used by draw one to one as design units.
    int w = 0, h = 0;
};

// The studio's layout, back to front in equal z.
std::vector<Layer> layers = {
    {"dressup_bg.png", 384, 512, 0, true},
    {"dressup_main.png", 362, 467, 2, true},
    {"on_hand.png", 362, 467, 9, true},
    {"dressup_eye_shadow_%02d.png", 371, 835, 2, false},
    {"dressup_eyeback.png", 362, 467, 2, true},
    {"dressup_lips_%02d.png", 372, 784, 2, true},
    {"dressup_eye_%02d.png", 372, 831, 2, true},
    {"dressup_blusher_%02d.png", 371, 795, 2, false},
    {"dressup_eyebrow_%02d.png", 372, 851, 2, true},
    {"dressup_eyelash_%02d.png", 371, 835, 2, false},
    {"dressup_hair_%02d.png", 376, 820, 7, true},
    {"dressup_erring_%02d.png", 372, 788, 8, true},
    {"dressup_cap_%02d.png", 374, 910, 8, false},
    {"dressup_saree_%02d.png", 356, 533, 5, true},
    {"dressup_necklace_%02d.png", 375, 699, 6, false},
    {"dressup_bag_%02d.png", 372, 598, 8, true},
    {"dressup_bottom_%02d.png", 350, 217, 3, false},
    {"dressup_shoes_%02d.png", 372, 50, 4, true},
    {"dressup_cot_%02d.png", 372, 599, 5, false},
    {"dressup_topbottom_%02d.png", 350, 311, 3, false},
    {"dressup_pnl.png", 686, 502, 49, true},
    {"dressup_down.png", 689, 167, 51, true},
    {"dressup_up.png", 689, 842, 49, true, 51},
    {"home.png", 74, 812, 60, true},
    {"music_on.png", 74, 692, 60, true},
    {"Refresh.png", 74, 572, 60, true},
    {"right.png", 68, 60, 60, true},
};

// The panel's buttons: five rows a page.
struct Button {
    std::string picture;
    float y;
    std::string layer; // the layer's picture pattern
    int number;        // the picture the next tap puts on
    int variants;
};
// Each button's layer pattern must equal a picture string in layers letter for letter, because tap
// finds its target by that comparison.
std::array<std::vector<Button>, 2> pages = {{
    {{"dressup_hairstyles_btn.png", 746, "dressup_hair_%02d.png", 2, 9},
     {"dressup_dress_btn.png", 626, "dressup_saree_%02d.png", 2, 10},
     {"dressup_top_03.png", 507, "dressup_cot_%02d.png", 2, 9},
     {"DressupBtb_Topbottom_04.png", 383, "dressup_topbottom_%02d.png", 2, 9},
     {"dressup_capBtn.png", 260, "dressup_cap_%02d.png", 1, 11}},
    {{"dressup_necklace_btn.png", 746, "dressup_necklace_%02d.png", 2, 9},
     {"dressup_erring.png", 626, "dressup_erring_%02d.png", 2, 9},
     {"dressup_bag_btn.png", 507, "dressup_bag_%02d.png", 2, 10},
     {"dressup_bottomBtn_04.png", 383, "dressup_bottom_%02d.png", 1, 9},
     {"dressup_shoes_btn.png", 260, "dressup_shoes_%02d.png", 2, 9}},
}};
// Filled by main once the renderer exists, under the same page index as pages.
std::array<std::vector<Layer>, 2> buttonLayers;
int page = 0;

SDL_Renderer* renderer = nullptr;

// Replaces the first %02d with two digits, so 7 gives 07 and 10 gives 10. A name without the mark
// comes back unchanged, which lets fixed pictures such as the background go through the same call.
std::string numbered(const std::string& pattern, int n) {
    const std::string::size_type at = pattern.find("%02d");
    if (at == std::string::npos) {
        return pattern;
    }
    char digits[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '\0'};
    return pattern.substr(0, at) + digits + pattern.substr(at + 4);
}

// Gives the layer the picture in file. When the file can't be read, the layer keeps the texture
// and size it had.
void load(Layer& layer, const std::string& file) {
    SDL_Surface* s = IMG_Load(("/resources/" + file).c_str());
    if (s == nullptr) {
        std::fprintf(stderr, "floor: %s: %s\n", file.c_str(), IMG_GetError());
        return;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    // The size has to be copied before the surface is freed, since draw centres the picture by it.
    layer.w = s->w;
    layer.h = s->h;
    SDL_FreeSurface(s);
    if (layer.texture != nullptr) {
        SDL_DestroyTexture(layer.texture);
    }
    layer.texture = t;
    // Alpha belongs to the texture and not to the layer, so each new texture needs it set again.
    SDL_SetTextureAlphaMod(t, static_cast<Uint8>(layer.opacity));
}

void draw(const Layer& layer) {
    if (!layer.shown || layer.texture == nullptr) {
        return;
    }
    // SDL wants the top left corner with y down, while the layer holds its centre with y up. A 100
    // x 100 picture at (74, 812) lands at x = 74 - 50 = 24 and y = 1024 - 812 - 50 = 162.
    const SDL_FRect dst{layer.x - static_cast<float>(layer.w) / 2, kHeight - layer.y - static_cast<float>(layer.h) / 2,
                        static_cast<float>(layer.w), static_cast<float>(layer.h)};
    SDL_RenderCopyF(renderer, layer.texture, nullptr, &dst);
}

// Takes a point in window pixels, y down, and turns y up to compare it with the layout. Points
// left of x = 620 lie outside the panel and do nothing.
void tap(float x, float y) {
    const float designY = kHeight - y;
    if (x < 620) {
        return;
    }
    // The arrows are tested before the rows because the bands overlap slightly: the lowest row
    // reaches down to 260 - 55 = 205, and a tap between 205 and 210 turns the page.
    if (designY < 210) { // the down arrow
        page = 1;
        return;
    }
    if (designY > 800) { // the up arrow
        page = 0;
        return;
    }
    for (Button& b : pages[page]) {
        // Rows are about 120 apart and each takes 55 to either side, so a tap in the gap between
        // two rows, such as 685 between 626 + 55 and 746 - 55, changes nothing.
        if (designY > b.y - 55 && designY < b.y + 55) {
            for (Layer& l : layers) {
                if (l.picture == b.layer) {
                    // The pattern stays in l.picture and only the numbered name is loaded, so the
                    // next tap can fill in another number.
                    load(l, numbered(l.picture, b.number));
                    l.shown = true;
                }
            }
            // Steps through 1 to variants and wraps round: with 9 variants, 8 gives 9 and 9 gives
            // 9 % 9 + 1 = 1.
            b.number = b.number % b.variants + 1;
        }
    }
}

void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        // Finger positions come as fractions from 0 to 1 and are scaled to the window. SDL can
        // also report a touch as a mouse press marked SDL_TOUCH_MOUSEID; skipping that one keeps a
        // touch from counting twice.
        if (e.type == SDL_FINGERDOWN) {
            tap(e.tfinger.x * kWidth, e.tfinger.y * kHeight);
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.which != SDL_TOUCH_MOUSEID) {
            tap(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Layer& l : layers) {
        draw(l);
    }
    // Drawn after all of layers, so the buttons of the current page lie over the panel.
    for (const Layer& l : buttonLayers[page]) {
        draw(l);
    }
    SDL_RenderPresent(renderer);
}

} // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "floor: no audio: %s\n", Mix_GetError());
    }
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, kWidth, kHeight, 0);
    renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    // draw follows the vector's order, so sorting by z settles what covers what. A stable sort
    // keeps the listed order among equals: at z = 2 the lips stay above the body picture.
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.z < b.z; });
    for (Layer& l : layers) {
        // Patterns start at picture 1, and the hidden categories are decoded too.
        load(l, numbered(l.picture, 1));
    }
    for (int p = 0; p < 2; ++p) {
        for (const Button& b : pages[p]) {
            buttonLayers[p].push_back({b.picture, 690, b.y, 50, true});
            load(buttonLayers[p].back(), b.picture);
        }
    }
    // A rate of 0 runs frame on the browser's animation frames. The last argument makes the call
    // leave main without returning, so the window and textures stay alive for frame.
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
