// The floor of the browser's first frame and of its idle cost: a bare
// program with the game's three libraries linked and started as the game
// starts them (video, audio, PNG and MP3 decoding, a mixer), a renderer, and
// one coloured frame drawn and presented every animation frame.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <cstdio>

namespace {

SDL_Renderer* renderer = nullptr;

void frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // A filled rectangle: WebGL sees a clear alone as no draw at all.
    SDL_SetRenderDrawColor(renderer, 0xf4, 0x8f, 0xb1, 255);
    const SDL_Rect band{0, 0, 768, 1024};
    SDL_RenderFillRect(renderer, &band);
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
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, 768, 1024, 0);
    renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
