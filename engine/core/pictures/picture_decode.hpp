// Decoding pictures within the limits of engine/picture_limits.hpp, for the
// texture cache (on its own thread and on preload's workers).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace eng {

// The bytes of a picture file: opened without blocking and read only when it
// is a regular file no larger than the limit. nullopt with `why` otherwise.
std::optional<std::vector<unsigned char>> readPictureFile(const std::string& path, std::string* why);

// A picture that decodes with libpng's warnings says them in one line, once
// per picture name; a new engine forgets which were said.
void forgetPictureWarnings();

// Decodes picture bytes to a surface (ARGB8888, or a WebP's ABGR8888, or
// RGB888 when opaque).
// Thread-safe. Null with `why` (not a picture, over the limits, out of memory,
// the decoder's own message). `name` goes into libpng's warnings.
SDL_Surface* decodePicture(const unsigned char* data, std::size_t size, const std::string& name, std::string* why);

// Decodes picture bytes into a new texture of `renderer`: a plain PNG a band
// of rows at a time (no whole decoded copy beside the texture), anything
// else through a surface. Null with `why`.
SDL_Texture* decodePictureIntoTexture(SDL_Renderer* renderer, const unsigned char* data, std::size_t size,
                                      const std::string& name, int* width, int* height, std::string* why);

} // namespace eng
