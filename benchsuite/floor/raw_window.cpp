// The floor of the launch figure: what an engineer would write with bare
// SDL2 and SDL2_image to show the title once. It opens a window of the given
// size, loads the pictures, copies each to its place, presents, prints the
// wall-clock second of that present and leaves.
//
//   raw_window WIDTH HEIGHT FILE X Y W H ALPHA [FILE X Y W H ALPHA ...]
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 3 || (argc - 3) % 6 != 0) {
        std::fprintf(stderr, "usage: raw_window WIDTH HEIGHT [FILE X Y W H ALPHA]...\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "raw_window: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    SDL_Window* window = SDL_CreateWindow("raw", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "raw_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int i = 3; i + 5 < argc; i += 6) {
        SDL_Surface* s = IMG_Load(argv[i]);
        if (s == nullptr) {
            std::fprintf(stderr, "raw_window: %s: %s\n", argv[i], IMG_GetError());
            continue;
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        const SDL_FRect dst{static_cast<float>(std::atof(argv[i + 1])), static_cast<float>(std::atof(argv[i + 2])),
                            static_cast<float>(std::atof(argv[i + 3])), static_cast<float>(std::atof(argv[i + 4]))};
        SDL_SetTextureAlphaMod(t, static_cast<Uint8>(std::atoi(argv[i + 5])));
        SDL_RenderCopyF(renderer, t, nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("%.6f\n", static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9);
    std::fflush(stdout);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    IMG_Quit();
    SDL_Quit();
    return 0;
}
