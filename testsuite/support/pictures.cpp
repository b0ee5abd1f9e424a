/*
 * Writes the picture files into the fixture's own folder as it is constructed, good ones through
 * SDL surfaces and broken ones as raw bytes.
 */
#include "support/pictures.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>

namespace testkit {

void writeSolidPng(const std::string& dir, const std::string& name, int w, int h, eng::Color4B c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // The fill stores alpha without blending, so half.png keeps its 128.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    IMG_SavePNG(s, (dir + "/" + name).c_str());
    SDL_FreeSurface(s);
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

TestPictures::TestPictures() {
    writeSolidPng(dir(), "red.png", 40, 20, {255, 0, 0, 255});
    writeSolidPng(dir(), "blue.png", 20, 40, {0, 0, 255, 255});
    writeSolidPng(dir(), "green.png", 10, 10, {0, 255, 0, 255});
    writeSolidPng(dir(), "half.png", 16, 16, {255, 255, 255, 128});
    writeBytes(dir() + "/corrupt.png", "\x89PNG\r\n\x1a\nthis is not really a picture");
    writeBytes(dir() + "/empty.png", "");
}

} // namespace testkit
