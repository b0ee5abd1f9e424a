#include "engine/texture.hpp"

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/picture_limits.hpp"
#include "picture_decode.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace eng {
namespace {
std::atomic<std::size_t> g_liveTextures{0};

// What a failed picture was, so the same bytes are not decoded again: the
// file's identity and time, or a hash of embedded bytes.
std::string fileVersion(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return "\nmissing";
    }
    return "\n" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string bytesVersion(const unsigned char* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 1099511628211ull;
    }
    return "\n#" + std::to_string(h) + ":" + std::to_string(size);
}

// The cache hands the free pages back each time it drops pictures (about
// 20 us a time). How the allocator keeps its heaps is the launcher's choice
// (the desktop launcher sets it for the whole process before it starts).
void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

Texture::Texture(SDL_Texture* texture, int width, int height, std::string name, std::shared_ptr<PictureBudget> budget,
                 std::size_t held)
    : texture_(texture), width_(width), height_(height), name_(std::move(name)), budget_(std::move(budget)),
      held_(held) {
    ++g_liveTextures;
}

Texture::~Texture() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (budget_) {
        budget_->release(held_);
    }
    --g_liveTextures;
}

std::size_t Texture::liveCount() {
    return g_liveTextures.load();
}

// --- which cached textures are in use ---------------------------------------------
//
// The cache owns one reference to each texture. Everyone else gets a handle:
// a shared pointer of its own whose last release tells the book, so the cache
// learns the moment a picture leaves the screen (a scene goes, a layer swaps
// its picture) and can keep the unused ones within the budget. A sprite may
// outlive the cache: its handle then finds no book and just lets go.
struct TextureCache::Book {
    struct Use {
        std::weak_ptr<Texture> handle; // expired while nothing uses the texture
        std::uint64_t releasedAt = 0;  // when the last user let it go
        bool handedOut = false;        // preloaded pictures wait for their sprites
    };
    TextureCache* cache = nullptr; // null once the cache is gone
    std::unordered_map<const Texture*, Use> uses;
    std::uint64_t clock = 0;

    bool unused(const Texture* t) const {
        auto it = uses.find(t);
        return it == uses.end() || it->second.handle.expired();
    }

    void released(const Texture* t) {
        auto it = uses.find(t);
        if (it == uses.end() || cache == nullptr) {
            return; // dropped from the cache meanwhile
        }
        it->second.releasedAt = ++clock;
        trim();
    }

    // Drops the least recently released texture nothing uses (preloaded ones
    // no sprite has taken yet are left alone). False when there is none.
    bool evictOldest() {
        auto oldest = cache->cache_.end();
        std::uint64_t oldestAt = UINT64_MAX;
        for (auto it = cache->cache_.begin(); it != cache->cache_.end(); ++it) {
            auto u = uses.find(it->second.get());
            if (u != uses.end() && u->second.handedOut && u->second.handle.expired() &&
                u->second.releasedAt < oldestAt) {
                oldestAt = u->second.releasedAt;
                oldest = it;
            }
        }
        if (oldest == cache->cache_.end()) {
            return false;
        }
        uses.erase(oldest->second.get());
        cache->cache_.erase(oldest);
        return true;
    }

    // Drops the least recently released textures until the unused ones fit
    // the budget. Preloaded textures no sprite has taken yet are left alone.
    void trim() {
        bool evicted = false;
        for (;;) {
            std::size_t unusedBytes = 0;
            auto oldest = cache->cache_.end();
            std::uint64_t oldestAt = UINT64_MAX;
            for (auto it = cache->cache_.begin(); it != cache->cache_.end(); ++it) {
                auto u = uses.find(it->second.get());
                if (u == uses.end() || !u->second.handedOut || !u->second.handle.expired()) {
                    continue;
                }
                unusedBytes += it->second->bytes();
                if (u->second.releasedAt < oldestAt) {
                    oldestAt = u->second.releasedAt;
                    oldest = it;
                }
            }
            if (unusedBytes <= cache->unusedBudget_ || oldest == cache->cache_.end()) {
                if (evicted) {
                    returnFreedMemory();
                }
                return;
            }
            evicted = true;
            uses.erase(oldest->second.get());
            cache->cache_.erase(oldest);
        }
    }
};

// --- the cache -------------------------------------------------------------------------

TextureCache::TextureCache(SDL_Renderer* renderer, const Files& files, PictureDecoder& decoder,
                           std::shared_ptr<PictureBudget> budget)
    : renderer_(renderer), files_(files), decoder_(&decoder), budget_(std::move(budget)),
      book_(std::make_shared<Book>()), decoderDecodesAtStart_(decoder.decodeCount()) {
    book_->cache = this;
}

TextureCache::~TextureCache() {
    dropUpload();
    decoder_->dropAll();
    book_->cache = nullptr;
}

void TextureCache::useDecoder(PictureDecoder& decoder) {
    dropUpload();
    decoder_->dropAll();
    ownDecodes_ += decoder_->decodeCount() - decoderDecodesAtStart_;
    decoder_ = &decoder;
    decoderDecodesAtStart_ = decoder.decodeCount();
}

std::size_t TextureCache::decodeCount() const {
    return ownDecodes_ + (decoder_->decodeCount() - decoderDecodesAtStart_);
}

void TextureCache::setUnusedBudget(std::size_t bytes) {
    unusedBudget_ = bytes;
    book_->trim();
}

void TextureCache::recordFailure(const std::string& name, const std::string& version, const std::string& why,
                                 bool embedded) {
    reportedFailures_.insert(name + version);
    if (reportedFailures_.insert(name).second) {
        if (embedded) {
            log("texture: embedded picture '%s' cannot be used: %s", name.c_str(), why.c_str());
        } else {
            log("texture: cannot load picture '%s': %s", name.c_str(), why.c_str());
        }
    }
}

bool TextureCache::makeRoom(std::size_t bytes, const std::string& name, int width, int height) {
    if (budget_->reserve(bytes)) {
        return true;
    }
    dropUpload(); // pictures wanted later give way to one wanted now
    decoder_->dropAhead();
    bool evicted = false;
    while (!budget_->reserve(bytes)) {
        if (!book_->evictOldest()) {
            if (evicted) {
                returnFreedMemory();
            }
            if (reportedNoRoom_.insert(name).second) {
                log("texture: picture '%s' (%dx%d, %zu MiB) does not fit the budget for pictures (%zu of %zu MiB "
                    "held by pictures in use)",
                    name.c_str(), width, height, bytes >> 20, budget_->used() >> 20, budget_->limit() >> 20);
            }
            return false;
        }
        evicted = true;
    }
    if (evicted) {
        returnFreedMemory();
    }
    return true;
}

void TextureCache::adoptDecoded(DecodedPicture& p, bool asUnused) {
    if (p.noRoom) {
        return; // not decoded: a get() of it makes room or says why not
    }
    if (p.surface == nullptr) {
        const std::string path = files_.resourcePath(p.name);
        if (!reportedFailures_.count(p.name) && p.why.empty()) {
            // Decoded without a word: the header tells the most.
            const auto bytes = readPictureFile(path, &p.why);
            if (bytes && checkPictureHeader(bytes->data(), bytes->size(), &p.why)) {
                p.why = "its pixels cannot be decoded";
            }
        }
        recordFailure(p.name, fileVersion(path), p.why, false);
        return;
    }
    SDL_Surface* surface = p.surface;
    p.surface = nullptr;
    std::size_t held = p.bytes;
    if (!cache_.count(p.name)) {
        if (SDL_Texture* tex = renderer_ != nullptr ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr) {
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            fileTexture(tex, p.name, surface->w, surface->h, held, asUnused);
            held = 0; // the texture holds it now
        } else if (renderer_ != nullptr) {
            log("texture: cannot make a texture of '%s': %s", p.name.c_str(), SDL_GetError());
        }
    }
    SDL_FreeSurface(surface);
    budget_->release(held);
    if (asUnused) {
        book_->trim();
    }
}

void TextureCache::fileTexture(SDL_Texture* tex, const std::string& name, int width, int height, std::size_t bytes,
                               bool asUnused) {
    auto texture = std::make_shared<Texture>(tex, width, height, name, budget_, bytes);
    Book::Use& use = book_->uses[texture.get()];
    if (asUnused) { // as if just let go: the unused budget applies
        use.handedOut = true;
        use.releasedAt = ++book_->clock;
    } else {
        untakenPreloads_ = true;
    }
    cache_.emplace(name, std::move(texture));
}

void TextureCache::need(const PictureNeeds& needs) {
    preload(needs.shown);
    prefetch(needs.next, PictureNeed::NextScene);
}

void TextureCache::needAhead(const PictureNeeds& needs) {
    prefetch(needs.aheadOfTap, PictureNeed::AheadOfTap);
}

void TextureCache::prefetch(const std::vector<std::string>& fileNames) {
    prefetch(fileNames, PictureNeed::NextScene);
}

void TextureCache::prefetch(const std::vector<std::string>& fileNames, PictureNeed need) {
    for (const auto& name : fileNames) {
        if (!cache_.count(name) && !reportedFailures_.count(name) && !(upload_ && upload_->picture.name == name)) {
            decoder_->request(name, files_.resourcePath(name), need);
        }
    }
}

namespace {
// A format the renderer keeps as it is: the picture's rows go up unchanged.
bool uploadsAsItIs(SDL_Renderer* renderer, SDL_Surface* surface) {
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || surface->format->palette != nullptr ||
        SDL_HasColorKey(surface) == SDL_TRUE) {
        return false;
    }
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        if (info.texture_formats[i] == surface->format->format) {
            return true;
        }
    }
    return false;
}
} // namespace

bool TextureCache::startUpload(DecodedPicture& p) {
    if (p.noRoom || p.surface == nullptr || cache_.count(p.name) != 0 || !uploadsAsItIs(renderer_, p.surface)) {
        adoptDecoded(p, true); // a failure, a copy, or a picture made whole at once
        return false;
    }
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, p.surface->format->format, SDL_TEXTUREACCESS_STATIC, p.surface->w, p.surface->h);
    if (tex == nullptr) {
        adoptDecoded(p, true);
        return false;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    upload_ = Upload{std::move(p), tex, 0};
    p.surface = nullptr;
    return true;
}

bool TextureCache::uploadBand() {
    SDL_Surface* surface = upload_->picture.surface;
    const int rows =
        std::max(1, static_cast<int>(kUploadBandBytes / static_cast<std::size_t>(std::max(surface->pitch, 1))));
    const int from = upload_->rowsDone;
    const int count = std::min(rows, surface->h - from);
    const SDL_Rect band{0, from, surface->w, count};
    if (SDL_UpdateTexture(upload_->texture, &band, static_cast<const Uint8*>(surface->pixels) + from * surface->pitch,
                          surface->pitch) != 0) {
        log("texture: cannot make a texture of '%s': %s", upload_->picture.name.c_str(), SDL_GetError());
        reportedFailures_.insert(upload_->picture.name);
        dropUpload();
        return false;
    }
    upload_->rowsDone = from + count;
    if (upload_->rowsDone < surface->h) {
        return false;
    }
    finishUpload();
    return true;
}

void TextureCache::finishUpload() {
    Upload done = std::move(*upload_);
    upload_.reset();
    SDL_Surface* surface = done.picture.surface;
    fileTexture(done.texture, done.picture.name, surface->w, surface->h, done.picture.bytes, true);
    SDL_FreeSurface(surface); // the texture holds its bytes in the budget now
    book_->trim();
}

void TextureCache::dropUpload() {
    if (!upload_) {
        return;
    }
    SDL_DestroyTexture(upload_->texture);
    SDL_FreeSurface(upload_->picture.surface);
    budget_->release(upload_->picture.bytes);
    upload_.reset();
}

void TextureCache::uploadPrefetched(double budgetSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto spent = [&] { return std::chrono::duration<double>(Clock::now() - start).count() >= budgetSeconds; };
    decoder_->pump();
    if (untakenPreloads_) {
        trimUnused(); // a build takes its preloads before any frame
    }
    for (bool first = true; first || !spent(); first = false) {
        if (!upload_) {
            DecodedPicture p;
            if (!decoder_->takeReady(&p)) {
                return;
            }
            if (!startUpload(p)) {
                continue; // filed or refused whole: that was this turn's work
            }
        }
        uploadBand();
    }
}

std::size_t TextureCache::prefetchPending() const {
    return decoder_->pending() + (upload_ ? 1 : 0);
}

TexturePtr TextureCache::handOut(const TexturePtr& cached) {
    Book::Use& use = book_->uses[cached.get()];
    if (TexturePtr shared = use.handle.lock()) {
        return shared;
    }
    // The deleter outlives the call (the book's weak pointer keeps it), so it
    // holds the book weakly and lets go of the texture once it has run.
    TexturePtr handle(cached.get(), [book = std::weak_ptr<Book>(book_), keep = cached](Texture*) mutable {
        if (auto b = book.lock()) {
            b->released(keep.get());
        }
        keep.reset(); // frees the texture when the cache dropped it too
    });
    use.handle = handle;
    use.handedOut = true;
    return handle;
}

TexturePtr TextureCache::get(const std::string& fileName) {
    if (upload_ && upload_->picture.name == fileName) {
        while (upload_ && !uploadBand()) {
        }
    }
    if (auto it = cache_.find(fileName); it != cache_.end()) {
        return handOut(it->second);
    }
    if (DecodedPicture ahead; decoder_->take(fileName, &ahead) && !ahead.noRoom) {
        adoptDecoded(ahead, false);
        auto it = cache_.find(fileName);
        return it != cache_.end() ? handOut(it->second) : nullptr;
    }
    const std::string path = files_.resourcePath(fileName);
    // A picture that failed is not decoded again until its file changes.
    const std::string version = fileVersion(path);
    if (reportedFailures_.count(fileName + version) != 0 || renderer_ == nullptr) {
        return nullptr;
    }
    std::string why;
    const auto bytes = readPictureFile(path, &why);
    const auto header = bytes ? checkPictureHeader(bytes->data(), bytes->size(), &why) : std::nullopt;
    if (!header) {
        ++ownDecodes_;
        recordFailure(fileName, version, why, false);
        return nullptr;
    }
    const std::size_t held = pictureBytes(header->width, header->height);
    if (!makeRoom(held, fileName, header->width, header->height)) {
        return nullptr;
    }
    ++ownDecodes_;
    int w = 0, h = 0;
    SDL_Texture* tex = decodePictureIntoTexture(renderer_, bytes->data(), bytes->size(), fileName, &w, &h, &why);
    if (tex == nullptr) {
        budget_->release(held);
        recordFailure(fileName, version, why, false);
        return nullptr;
    }
    return handOut(
        cache_.emplace(fileName, std::make_shared<Texture>(tex, w, h, fileName, budget_, held)).first->second);
}

TexturePtr TextureCache::getFromMemory(const std::string& key, const unsigned char* data, std::size_t size) {
    if (auto it = cache_.find(key); it != cache_.end()) {
        return handOut(it->second);
    }
    const std::string version = bytesVersion(data, size);
    if (reportedFailures_.count(key + version) != 0) {
        return nullptr; // these very bytes failed before
    }
    std::string why;
    const auto header = checkPictureHeader(data, size, &why);
    if (!header) {
        ++ownDecodes_;
        recordFailure(key, version, why, true);
        return nullptr;
    }
    const std::size_t held = pictureBytes(header->width, header->height);
    if (!makeRoom(held, key, header->width, header->height)) {
        return nullptr;
    }
    ++ownDecodes_;
    SDL_Surface* surface = decodePicture(data, size, key, &why);
    if (surface == nullptr) {
        budget_->release(held);
        recordFailure(key, version, why, true);
        return nullptr;
    }
    SDL_Texture* tex = renderer_ != nullptr ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
    const int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (tex == nullptr) {
        budget_->release(held);
        if (renderer_ != nullptr) {
            log("texture: cannot make a texture of '%s': %s", key.c_str(), SDL_GetError());
        }
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return handOut(cache_.emplace(key, std::make_shared<Texture>(tex, w, h, key, budget_, held)).first->second);
}

void TextureCache::preload(const std::vector<std::string>& fileNames) {
    if (!decoder_->canWait()) {
        return; // each sprite's get() decodes its own, straight into its texture
    }
    // The decoder's workers decode in list order (a scene lists its large
    // pictures first) and this thread makes each texture as soon as its
    // picture is decoded, whichever that is (textures belong to the
    // renderer's thread), freeing the surface at once: the build waits for
    // the slowest picture, not for each picture ahead of it in the list.
    for (const auto& name : fileNames) {
        if (!cache_.count(name) && !reportedFailures_.count(name)) {
            decoder_->request(name, files_.resourcePath(name), PictureNeed::Now);
        }
    }
    DecodedPicture p;
    while (decoder_->takeNow(&p)) {
        adoptDecoded(p, false); // waits, unhanded, for its sprite
    }
}

void TextureCache::trimUnused() {
    untakenPreloads_ = false;
    // Preloaded pictures no sprite took count as let go before any other.
    for (auto& [texture, use] : book_->uses) {
        if (!use.handedOut && use.handle.expired()) {
            use.handedOut = true;
            use.releasedAt = 0;
        }
    }
    book_->trim();
}

void TextureCache::purgeUnused() {
    dropUpload();
    decoder_->dropAll();
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (book_->unused(it->second.get())) {
            book_->uses.erase(it->second.get());
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::clear() {
    dropUpload();
    decoder_->dropAll();
    cache_.clear();
    book_->uses.clear();
}

bool TextureCache::contains(const std::string& fileName) const {
    return cache_.count(fileName) != 0;
}

bool TextureCache::isSettled(const std::string& fileName) const {
    return contains(fileName) || reportedFailures_.count(fileName) != 0 || reportedNoRoom_.count(fileName) != 0;
}

std::size_t TextureCache::bytes() const {
    std::size_t total = 0;
    for (const auto& [name, tex] : cache_) {
        total += tex->bytes();
    }
    return total;
}

} // namespace eng
