/*
 * Turns picture files and pictures held in memory into renderer textures and shares them through a
 * cache keyed by name. Loading has two steps: decoding to an SDL surface, which preload spreads
 * over worker threads, and creating the texture, which stays on the calling thread. Names that
 * could not be decoded are remembered, so each is logged once. Callers share ownership with the
 * cache, and purgeUnused drops the textures that only the cache still holds.
 */
#include "engine/texture.hpp"

#include "engine/files.hpp"
#include "engine/log.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <future>
#include <thread>

namespace eng {
namespace {
std::atomic<std::size_t> g_liveTextures{0};

// Decodes a picture file to a surface; thread-safe (SDL_image's PNG decoder
// keeps no shared state per call).
SDL_Surface* decodeFile(const std::string& path) {
    return path.empty() ? nullptr : IMG_Load(path.c_str());
}
}  // namespace

Texture::Texture(SDL_Texture* texture, int width, int height, std::string name)
    : texture_(texture), width_(width), height_(height), name_(std::move(name)) {
    ++g_liveTextures;
}

// The object owns its SDL texture. SDL_DestroyRenderer frees a renderer's textures as well, so
// this has to run before the renderer goes.
Texture::~Texture() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    --g_liveTextures;
}

std::size_t Texture::liveCount() { return g_liveTextures.load(); }

TextureCache::TextureCache(SDL_Renderer* renderer, const Files& files) : renderer_(renderer), files_(files) {}

TextureCache::~TextureCache() = default;

// The surface stays the caller's to free, whether or not a texture results.
TexturePtr TextureCache::makeTexture(SDL_Surface* surface, const std::string& name) {
    if (surface == nullptr || renderer_ == nullptr) {
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    if (tex == nullptr) {
        log("texture: cannot make a texture of '%s': %s", name.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return std::make_shared<Texture>(tex, surface->w, surface->h, name);
}

TexturePtr TextureCache::get(const std::string& fileName) {
    if (auto it = cache_.find(fileName); it != cache_.end()) {
        return it->second;
    }
    const std::string path = files_.resourcePath(fileName);
    SDL_Surface* surface = decodeFile(path);
    if (surface == nullptr) {
        // A failure is logged once but not cached, so a later call tries the file again; preload,
        // in contrast, skips names recorded here.
        if (reportedFailures_.insert(fileName).second) {
            log("texture: cannot load picture '%s': %s", fileName.c_str(),
                path.empty() ? "not a plain file name" : IMG_GetError());
        }
        return nullptr;
    }
    TexturePtr tex = makeTexture(surface, fileName);
    SDL_FreeSurface(surface);
    if (tex) {
        cache_.emplace(fileName, tex);
    }
    return tex;
}

TexturePtr TextureCache::getFromMemory(const std::string& key, const unsigned char* data, std::size_t size) {
    // Keys share one map with file names, so a key equal to a loaded file name returns that file's
    // texture.
    if (auto it = cache_.find(key); it != cache_.end()) {
        return it->second;
    }
    SDL_Surface* surface = nullptr;
    // The 64 MiB limit also keeps the size within int for the cast below.
    if (data != nullptr && size > 0 && size < (64u << 20)) {
        SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
        // The 1 tells SDL_image to close the stream, even when loading fails.
        surface = IMG_Load_RW(rw, 1);
    }
    if (surface == nullptr) {
        if (reportedFailures_.insert(key).second) {
            log("texture: embedded picture '%s' is not a picture", key.c_str());
        }
        return nullptr;
    }
    TexturePtr tex = makeTexture(surface, key);
    SDL_FreeSurface(surface);
    if (tex) {
        cache_.emplace(key, tex);
    }
    return tex;
}

void TextureCache::preload(const std::vector<std::string>& fileNames) {
    std::vector<std::string> todo;
    for (const auto& name : fileNames) {
        if (!cache_.count(name) && !reportedFailures_.count(name)) {
            todo.push_back(name);
        }
    }
    if (todo.empty()) {
        return;
    }
    // hardware_concurrency may return 0 when unknown, which becomes 1 worker; 16 is cut to 8.
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<SDL_Surface*> surfaces(todo.size(), nullptr);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            // The atomic counter gives each index to one thread, so the slots of surfaces are
            // written without a lock.
            for (std::size_t i = next++; i < todo.size(); i = next++) {
                surfaces[i] = decodeFile(files_.resourcePath(todo[i]));
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Textures belong to the renderer's thread: make them here.
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (surfaces[i] == nullptr) {
            if (reportedFailures_.insert(todo[i]).second) {
                log("texture: cannot load picture '%s'", todo[i].c_str());
            }
            continue;
        }
        if (TexturePtr tex = makeTexture(surfaces[i], todo[i])) {
            cache_.emplace(todo[i], std::move(tex));
        }
        SDL_FreeSurface(surfaces[i]);
    }
}

void TextureCache::purgeUnused() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A count of 1 means the cache is the sole owner.
        if (it->second.use_count() == 1) {
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

// Textures still held elsewhere live on, and recorded failures are kept.
void TextureCache::clear() { cache_.clear(); }

bool TextureCache::contains(const std::string& fileName) const { return cache_.count(fileName) != 0; }

std::size_t TextureCache::bytes() const {
    std::size_t total = 0;
    for (const auto& [name, tex] : cache_) {
        total += tex->bytes();
    }
    return total;
}

}  // namespace eng
