// Pictures on the GPU (or in the software renderer) and the cache that shares
// them by file name and keeps the picture pipeline.
#pragma once

#include "engine/picture_pipeline.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace eng {

class Files;

class Texture {
public:
    // Takes ownership of the SDL texture; `held` bytes of `budget` are let go
    // with it.
    Texture(SDL_Texture* texture, int width, int height, std::string name,
            std::shared_ptr<PictureBudget> budget = nullptr, std::size_t held = 0);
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
    std::shared_ptr<PictureBudget> budget_;
    std::size_t held_;
};

using TexturePtr = std::shared_ptr<Texture>;

// Textures keyed by file name, and the picture pipeline behind them: what
// scenes need is decoded by the platform's decoder, most urgent first, and
// every decoded picture (on screen, kept, decoded ahead, being decoded) fits
// one budget, which the cache keeps itself. Sprites hold shared pointers, so
// dropping a picture only frees it once nothing on screen uses it. Of the
// pictures nothing uses any more, the cache keeps only the most recently let
// go, up to a small budget of their own.
class TextureCache {
public:
    TextureCache(SDL_Renderer* renderer, const Files& files, PictureDecoder& decoder,
                 std::shared_ptr<PictureBudget> budget);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of a resource picture, decoding it on first use. Null when
    // the file is missing, not a picture or over the picture limits; that is
    // logged once per file name, and the file is not decoded again until it
    // changes. Null too when the picture does not fit the budget even after
    // the cache let go of what it may (one line per picture).
    TexturePtr get(const std::string& fileName);

    // Decodes PNG (or any SDL_image format) bytes held in memory and caches the
    // result under `key`. Null (logged) when the bytes are not a picture.
    TexturePtr getFromMemory(const std::string& key, const unsigned char* data, std::size_t size);

    // What a layer declares: its shown pictures before its build (`shown`
    // and `next`), and those ahead of a tap after it.
    void need(const PictureNeeds& needs);
    void needAhead(const PictureNeeds& needs);

    // The pictures a build is about to show, decoded side by side where the
    // decoder can wait for them (textures made here as each is decoded), so
    // the build finds them all cached; elsewhere left to the build's loads.
    // They wait for their sprites until the next frame; never taken by then,
    // they count as let go before any other.
    void preload(const std::vector<std::string>& fileNames);
    // Starts decoding pictures wanted later and returns at once. Each frame
    // then makes the textures of a few decoded ones (uploadPrefetched); a
    // get() of one still being decoded waits for it. Until a sprite takes
    // them they count as unused pictures, within the unused budget.
    void prefetch(const std::vector<std::string>& fileNames, PictureNeed need);
    void prefetch(const std::vector<std::string>& fileNames);
    // Once a frame: the decoder's share of work, preloads nothing took let
    // go, and textures of pictures decoded ahead, each uploaded in bands of
    // rows (kUploadBandBytes), stopping once about `budgetSeconds` have gone
    // (at least one band a call): a large picture takes a few frames, none
    // of them long. A picture part-uploaded is not in the cache until its
    // last band; a get() of it uploads the rest at once.
    void uploadPrefetched(double budgetSeconds = 0.002);
    static constexpr std::size_t kUploadBandBytes = 128u << 10;
    // Pictures asked for ahead that have no texture yet.
    std::size_t prefetchPending() const;
    static constexpr std::size_t kPrefetchAheadBytes = kPicturesAheadBytes;

    // Bytes of pictures that nothing uses which the cache keeps for a quick
    // return (the least recently let go are dropped first): the largest
    // category of the wardrobe fits, so cycling it decodes nothing again.
    static constexpr std::size_t kUnusedBudget = 16u << 20;
    void setUnusedBudget(std::size_t bytes);
    std::size_t unusedBudget() const { return unusedBudget_; }
    // Every decoded picture's bytes (shared with the decoder).
    const PictureBudget& budget() const { return *budget_; }

    // Drops what the cache would not keep for a quick return: of the
    // pictures nothing uses, those beyond the unused budget, the least
    // recently let go first (preloaded ones no sprite took go before any).
    // Pictures on screen, the unused ones within the budget (the category
    // a player is cycling) and the pictures being decoded ahead stay.
    void trimUnused();
    // Drops every cached texture that no sprite holds any more, and every
    // picture asked for and not taken yet, whatever the budget.
    void purgeUnused();
    // Drops every cache entry (textures still held by sprites stay alive).
    void clear();
    // Serves from another decoder (what was asked of the old one is forgotten).
    void useDecoder(PictureDecoder& decoder);

    bool contains(const std::string& fileName) const;
    // Cached, or known not to come (it failed, or found no room): asking
    // for it again brings nothing new.
    bool isSettled(const std::string& fileName) const;
    std::size_t size() const { return cache_.size(); }
    // Decoded bytes of the cached textures.
    std::size_t bytes() const;
    // Pictures decoded for this cache so far, failed ones included: its own
    // loads and those of its decoder (ahead ones dropped unused too). How a
    // test sees that a picture came from the cache.
    std::size_t decodeCount() const;

private:
    struct Book; // which cached textures sprites hold (texture.cpp)
    TexturePtr handOut(const TexturePtr& cached);
    // Files a decoded picture under its name (or logs a failure); `asUnused`
    // counts it as just let go, within the unused budget.
    void adoptDecoded(DecodedPicture& picture, bool asUnused);
    // Caches a texture made of a decoded picture, holding its `bytes` in the
    // budget; `asUnused` as in adoptDecoded, else a preload waiting for its sprite.
    void fileTexture(SDL_Texture* tex, const std::string& name, int width, int height, std::size_t bytes,
                     bool asUnused);
    // The picture decoded ahead whose texture is being uploaded band by band.
    struct Upload {
        DecodedPicture picture;
        SDL_Texture* texture = nullptr;
        int rowsDone = 0;
    };
    // Starts uploading a picture decoded ahead (false: nothing to upload in
    // bands, the picture was filed or refused at once).
    bool startUpload(DecodedPicture& picture);
    // Uploads one more band; true once the picture is whole and cached.
    bool uploadBand();
    void finishUpload();
    void dropUpload();
    // Holds `bytes` in the budget for `name`, letting go of pictures decoded
    // ahead and then of unused ones, least recently let go first, as needed.
    // False (one line per picture) when even that leaves no room.
    bool makeRoom(std::size_t bytes, const std::string& name, int width, int height);
    // Remembers a picture that failed (these bytes are not tried again) and
    // names it in one line, the first time.
    void recordFailure(const std::string& name, const std::string& version, const std::string& why, bool embedded);

    SDL_Renderer* renderer_;
    const Files& files_;
    PictureDecoder* decoder_;
    std::shared_ptr<PictureBudget> budget_;
    std::unordered_map<std::string, TexturePtr> cache_;
    std::set<std::string> reportedFailures_;
    std::set<std::string> reportedNoRoom_; // one line per picture for the cache's life, however often it misses
    std::shared_ptr<Book> book_;
    std::size_t ownDecodes_ = 0;
    std::size_t decoderDecodesAtStart_ = 0;
    bool untakenPreloads_ = false; // preloads a frame may let go
    std::optional<Upload> upload_;
    std::size_t unusedBudget_ = kUnusedBudget;
};

} // namespace eng
