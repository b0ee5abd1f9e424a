// What the core asks of the platform it runs on. Each platform's folder
// defines these (platform/desktop/, platform/web/); the core has no platform
// tests of its own. platformLog (engine/log.hpp) is the other one.
#pragma once

#include <cstddef>

struct SDL_Renderer;
struct SDL_Texture;

namespace eng::platform {

// Fills `out` with `size` unpredictable bytes from the system's source;
// false when it has none to give right now (the caller then draws its own).
bool randomBytes(unsigned char* out, std::size_t size);

// Whether the game's window shows an icon of its own (a page's tab shows the
// page's): where it does not, the icon's picture is not even decoded.
bool windowShowsIcon();

// Whether the game's window is opened for OpenGL from the start: a page's
// renderer is WebGL's, and a window opened without it is made again for it
// (the canvas and its context twice, a fifth of a second of a slow phone's start).
bool windowOpensWithOpenGL();

// Rows [firstRow, firstRow + rows) of a render target `texture` of `width`
// pixels as R, G, B, A bytes into `rgba`, top row first, read without making
// it the renderer's target (in a browser, each switch to a target waited on
// the GPU to check it): the platform keeps a way to it, until forgetTarget.
// False where the platform has no such read; the caller then reads through
// SDL.
bool readTargetRows(SDL_Renderer* renderer, SDL_Texture* texture, int firstRow, int rows, int width,
                    unsigned char* rgba);
// Lets go of what readTargetRows kept for `texture`, before it is destroyed.
void forgetTarget(SDL_Texture* texture);

} // namespace eng::platform
