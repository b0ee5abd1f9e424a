// Pictures on the GPU (or in the software renderer) and the cache that shares
// them by file name.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

class Files;

class Texture {
public:
    // Takes ownership of the SDL texture.
    Texture(SDL_Texture* texture, int width, int height, std::string name);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    SDL_Texture* sdl() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    std::size_t bytes() const { return static_cast<std::size_t>(width_) * height_ * 4; }

    // Number of Texture objects alive in the process (for leak checks).
    static std::size_t liveCount();

private:
    SDL_Texture* texture_;
    int width_;
    int height_;
    std::string name_;
};

using TexturePtr = std::shared_ptr<Texture>;

// Pictures decoded on a thread of their own before there is a renderer to
// make textures with: the first scene's, while the window and its renderer
// are being made. The cache takes them (TextureCache::adopt).
class EarlyPictures {
public:
    EarlyPictures(const Files& files, const std::vector<std::string>& fileNames);
    ~EarlyPictures(); // waits for the thread; frees what was not taken
    EarlyPictures(const EarlyPictures&) = delete;
    EarlyPictures& operator=(const EarlyPictures&) = delete;

private:
    friend class TextureCache;
    void join();
    std::vector<std::string> names_;
    std::vector<std::string> paths_;
    std::vector<SDL_Surface*> surfaces_;
    std::thread thread_;
};

// Textures keyed by file name. Sprites hold shared pointers, so purging the
// cache only frees pictures that nothing on screen uses. Of the pictures that
// nothing uses any more, the cache keeps only the most recently let go,
// up to a small budget of bytes.
class TextureCache {
public:
    TextureCache(SDL_Renderer* renderer, const Files& files);
    ~TextureCache();

    // The texture of a resource picture, decoding it on first use. Null when
    // the file is missing, not a picture or over the picture limits; that is
    // logged once per file name, and the file is not decoded again until it
    // changes.
    TexturePtr get(const std::string& fileName);

    // Decodes PNG (or any SDL_image format) bytes held in memory and caches the
    // result under `key`. Null (logged) when the bytes are not a picture.
    TexturePtr getFromMemory(const std::string& key, const unsigned char* data, std::size_t size);

    // Decodes the named pictures on worker threads and makes their textures on
    // this thread, so a scene build that follows finds them all cached.
    void preload(const std::vector<std::string>& fileNames);
    // Makes the textures of pictures decoded before the renderer existed;
    // like preloaded ones they wait for their sprites.
    void adopt(EarlyPictures& early);

    // Starts decoding the named pictures in the background (a scene the
    // player may go to next) and returns at once. Each frame then makes the
    // textures of a few decoded ones (uploadPrefetched); a get() of one still
    // being decoded waits for it. Until a sprite takes them they count as
    // unused pictures, within the budget.
    void prefetch(const std::vector<std::string>& fileNames);
    // Makes textures of decoded prefetched pictures, stopping once about
    // `budgetSeconds` have gone (at least one a call). Where there are no
    // worker threads this is also where they are decoded, one a call.
    void uploadPrefetched(double budgetSeconds = 0.004);
    // Pictures asked for by prefetch() that have no texture yet.
    std::size_t prefetchPending() const;
    // How far the background decoder goes ahead of the uploads: decoded
    // pictures waiting for their textures, in bytes (one always may).
    static constexpr std::size_t kPrefetchAheadBytes = 4u << 20;

    // Whether preload and prefetch decode on threads of their own. Where
    // there are none (a browser build without threads) preload leaves each
    // picture to its sprite's get() and prefetch decodes one a frame here.
    static bool decodesOnWorkerThreads();
    static void setDecodeOnWorkerThreads(bool on);
    // The worker threads a preload uses.
    static std::size_t preloadThreads();

    // Bytes of pictures that nothing uses which the cache keeps for a quick
    // return (the least recently let go are dropped first): the largest
    // category of the wardrobe fits, so cycling it decodes nothing again.
    static constexpr std::size_t kUnusedBudget = 16u << 20;
    void setUnusedBudget(std::size_t bytes);
    std::size_t unusedBudget() const { return unusedBudget_; }

    // Drops what the cache would not keep for a quick return: of the
    // pictures nothing uses, those beyond the unused budget, the least
    // recently let go first (preloaded ones no sprite took go before any).
    // Pictures on screen, the unused ones within the budget (the category
    // a player is cycling) and the pictures being prefetched stay.
    void trimUnused();
    // Drops every cached texture that no sprite holds any more, and every
    // prefetched picture not taken yet, whatever the budget.
    void purgeUnused();
    // Drops every cache entry (textures still held by sprites stay alive).
    void clear();

    bool contains(const std::string& fileName) const;
    std::size_t size() const { return cache_.size(); }
    // Decoded bytes of the cached textures.
    std::size_t bytes() const;
    // Pictures decoded for this cache so far, failed ones included: its own
    // loads, preloads, prefetches (those dropped unused too) and the early
    // pictures it took. How a test sees that a picture came from the cache.
    std::size_t decodeCount() const { return decodes_.load(); }

    // Makes a texture from a decoded surface (does not free the surface).
    TexturePtr makeTexture(SDL_Surface* surface, const std::string& name);

private:
    struct Book;      // which cached textures sprites hold (texture.cpp)
    class Prefetcher; // the background decoder (texture.cpp)
    TexturePtr handOut(const TexturePtr& cached);
    // Files a decoded picture under its name as unused (or logs a failure).
    void adoptDecoded(const std::string& name, SDL_Surface* surface, bool asUnused, std::string why = {});

    SDL_Renderer* renderer_;
    const Files& files_;
    std::unordered_map<std::string, TexturePtr> cache_;
    std::set<std::string> reportedFailures_;
    std::shared_ptr<Book> book_;
    std::atomic<std::size_t> decodes_{0}; // before prefetcher_, which counts into it
    std::unique_ptr<Prefetcher> prefetcher_;
    std::size_t unusedBudget_ = kUnusedBudget;
};

} // namespace eng
