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
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace eng {
namespace {
std::atomic<std::size_t> g_liveTextures{0};

// Decodes a picture file to a surface within the picture limits;
// thread-safe. Null with `why`.
SDL_Surface* decodeFile(const std::string& path, const std::string& name, std::string* why = nullptr) {
    const auto bytes = readPictureFile(path, why);
    return bytes ? decodePicture(bytes->data(), bytes->size(), name, why) : nullptr;
}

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

Texture::Texture(SDL_Texture* texture, int width, int height, std::string name)
    : texture_(texture), width_(width), height_(height), name_(std::move(name)) {
    ++g_liveTextures;
}

Texture::~Texture() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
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

// --- decoding ahead of need ----------------------------------------------------------
//
// One worker decodes the queued pictures in order into surfaces; the game
// thread takes them (a few each frame, or the one a build asks for) and makes
// the textures, which belong to the renderer's thread. The worker stays
// ahead by kPrefetchAheadBytes of decoded pictures: while the game thread
// makes no textures (a fade) they would otherwise pile up beside the scenes.
class TextureCache::Prefetcher {
public:
    Prefetcher(const Files& files, std::atomic<std::size_t>& decodes) : files_(files), decodes_(decodes) {}
    ~Prefetcher() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) {
            worker_.join();
        }
        for (auto& [name, surface] : done_) {
            SDL_FreeSurface(surface);
        }
    }
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    void add(const std::string& name) {
        {
            std::lock_guard lock(mutex_);
            if (busy_ == name || findDone(name) != done_.end() ||
                std::find(queue_.begin(), queue_.end(), name) != queue_.end()) {
                return;
            }
            queue_.push_back(name);
            if (decodesOnWorkerThreads() && !worker_.joinable()) {
                worker_ = std::thread([this] { run(); });
            }
        }
        changed_.notify_all();
    }

    // The decoded picture of `name` (null: it does not decode), waiting while
    // it is being decoded. False when it is not here: one still queued leaves
    // the queue, for the caller to decode itself.
    bool take(const std::string& name, SDL_Surface** surface) {
        std::unique_lock lock(mutex_);
        if (auto q = std::find(queue_.begin(), queue_.end(), name); q != queue_.end()) {
            queue_.erase(q);
            return false;
        }
        changed_.wait(lock, [&] { return busy_ != name; });
        auto it = findDone(name);
        if (it == done_.end()) {
            return false;
        }
        *surface = it->second;
        waitingBytes_ -= bytesOf(it->second);
        done_.erase(it);
        changed_.notify_all();
        return true;
    }

    // The first decoded picture, if one is ready.
    bool takeReady(std::string* name, SDL_Surface** surface) {
        std::lock_guard lock(mutex_);
        if (done_.empty()) {
            return false;
        }
        *name = std::move(done_.front().first);
        *surface = done_.front().second;
        waitingBytes_ -= bytesOf(*surface);
        done_.pop_front();
        changed_.notify_all();
        return true;
    }

    // Where there are no worker threads: the next queued picture, decoded here.
    void decodeOneHere() {
        std::string name;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                return;
            }
            name = std::move(queue_.front());
            queue_.pop_front();
        }
        ++decodes_;
        SDL_Surface* s = decodeFile(files_.resourcePath(name), name);
        std::lock_guard lock(mutex_);
        waitingBytes_ += bytesOf(s);
        done_.emplace_back(std::move(name), s);
    }

    // Forgets every picture asked for; one being decoded is dropped as it lands.
    void dropAll() {
        std::lock_guard lock(mutex_);
        queue_.clear();
        for (auto& [name, surface] : done_) {
            SDL_FreeSurface(surface);
        }
        done_.clear();
        waitingBytes_ = 0;
        dropBusy_ = !busy_.empty();
        changed_.notify_all();
    }

    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return queue_.size() + done_.size() + (busy_.empty() || dropBusy_ ? 0 : 1);
    }

private:
    using Done = std::deque<std::pair<std::string, SDL_Surface*>>;
    static std::size_t bytesOf(const SDL_Surface* s) {
        return s != nullptr ? static_cast<std::size_t>(s->h) * static_cast<std::size_t>(s->pitch) : 0;
    }
    Done::iterator findDone(const std::string& name) {
        return std::find_if(done_.begin(), done_.end(), [&](const auto& d) { return d.first == name; });
    }

    void run() {
        for (;;) {
            std::string name;
            {
                std::unique_lock lock(mutex_);
                // One picture always goes ahead, whatever its size.
                changed_.wait(lock, [&] {
                    return stop_ || (!queue_.empty() && (done_.empty() || waitingBytes_ < kPrefetchAheadBytes));
                });
                if (stop_) {
                    break;
                }
                name = std::move(queue_.front());
                queue_.pop_front();
                busy_ = name;
                dropBusy_ = false;
            }
            ++decodes_;
            SDL_Surface* s = decodeFile(files_.resourcePath(name), name);
            {
                std::lock_guard lock(mutex_);
                if (dropBusy_) {
                    SDL_FreeSurface(s);
                } else {
                    waitingBytes_ += bytesOf(s);
                    done_.emplace_back(std::move(name), s);
                }
                busy_.clear();
                dropBusy_ = false;
            }
            changed_.notify_all();
        }
        SDL_TLSCleanup(); // the error buffer of a picture that failed
    }

    const Files& files_;
    std::atomic<std::size_t>& decodes_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    Done done_;
    std::size_t waitingBytes_ = 0; // decoded bytes in done_
    std::string busy_;             // the picture the worker decodes now (empty: none)
    bool dropBusy_ = false;
    bool stop_ = false;
    std::thread worker_;
};

namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
std::atomic<bool> g_workerThreads{false};
#else
std::atomic<bool> g_workerThreads{true};
#endif
} // namespace

bool TextureCache::decodesOnWorkerThreads() {
    return g_workerThreads.load();
}

void TextureCache::setDecodeOnWorkerThreads(bool on) {
    g_workerThreads = on;
}

std::size_t TextureCache::preloadThreads() {
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

EarlyPictures::EarlyPictures(const Files& files, const std::vector<std::string>& fileNames) {
    if (fileNames.empty() || !TextureCache::decodesOnWorkerThreads()) {
        return; // the first scene's preload decodes them as usual
    }
    names_ = fileNames;
    for (const auto& name : names_) {
        paths_.push_back(files.resourcePath(name));
    }
    surfaces_.assign(names_.size(), nullptr);
    thread_ = std::thread([this] {
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            surfaces_[i] = decodeFile(paths_[i], names_[i]);
        }
        SDL_TLSCleanup();
    });
}

EarlyPictures::~EarlyPictures() {
    join();
    for (SDL_Surface* s : surfaces_) {
        SDL_FreeSurface(s);
    }
}

void EarlyPictures::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TextureCache::adopt(EarlyPictures& early) {
    early.join();
    decodes_ += early.names_.size();
    for (std::size_t i = 0; i < early.names_.size(); ++i) {
        // A picture that did not decode is left to the scene's own load,
        // which names it in the log.
        if (early.surfaces_[i] != nullptr && !cache_.count(early.names_[i])) {
            adoptDecoded(early.names_[i], early.surfaces_[i], false);
            early.surfaces_[i] = nullptr; // freed by adoptDecoded
        }
    }
}

TextureCache::TextureCache(SDL_Renderer* renderer, const Files& files)
    : renderer_(renderer), files_(files), book_(std::make_shared<Book>()),
      prefetcher_(std::make_unique<Prefetcher>(files, decodes_)) {
    book_->cache = this;
}

TextureCache::~TextureCache() {
    book_->cache = nullptr;
}

void TextureCache::setUnusedBudget(std::size_t bytes) {
    unusedBudget_ = bytes;
    book_->trim();
}

void TextureCache::adoptDecoded(const std::string& name, SDL_Surface* surface, bool asUnused, std::string why) {
    if (surface == nullptr) {
        const std::string path = files_.resourcePath(name);
        reportedFailures_.insert(name + fileVersion(path));
        if (reportedFailures_.insert(name).second) {
            if (why.empty()) { // decoded ahead without a word: the header tells the most
                const auto bytes = readPictureFile(path, &why);
                if (bytes && checkPictureHeader(bytes->data(), bytes->size(), &why)) {
                    why = "its pixels cannot be decoded";
                }
            }
            log("texture: cannot load picture '%s': %s", name.c_str(), why.c_str());
        }
        return;
    }
    if (!cache_.count(name)) {
        if (TexturePtr tex = makeTexture(surface, name)) {
            Book::Use& use = book_->uses[tex.get()];
            if (asUnused) { // as if just let go: the budget applies
                use.handedOut = true;
                use.releasedAt = ++book_->clock;
            }
            cache_.emplace(name, std::move(tex));
        }
    }
    SDL_FreeSurface(surface);
    if (asUnused) {
        book_->trim();
    }
}

void TextureCache::prefetch(const std::vector<std::string>& fileNames) {
    for (const auto& name : fileNames) {
        if (!cache_.count(name) && !reportedFailures_.count(name)) {
            prefetcher_->add(name);
        }
    }
}

void TextureCache::uploadPrefetched(double budgetSeconds) {
    if (!decodesOnWorkerThreads()) {
        prefetcher_->decodeOneHere();
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::string name;
    SDL_Surface* surface = nullptr;
    while (prefetcher_->takeReady(&name, &surface)) {
        adoptDecoded(name, surface, true);
        if (std::chrono::duration<double>(Clock::now() - start).count() >= budgetSeconds) {
            break;
        }
    }
}

std::size_t TextureCache::prefetchPending() const {
    return prefetcher_->pending();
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
        return handOut(it->second);
    }
    if (SDL_Surface* ahead = nullptr; prefetcher_->take(fileName, &ahead)) {
        adoptDecoded(fileName, ahead, false);
        auto it = cache_.find(fileName);
        return it != cache_.end() ? handOut(it->second) : nullptr;
    }
    const std::string path = files_.resourcePath(fileName);
    // A picture that failed is not decoded again until its file changes.
    const std::string failed = fileName + fileVersion(path);
    if (reportedFailures_.count(failed) != 0 || renderer_ == nullptr) {
        return nullptr;
    }
    std::string why;
    int w = 0, h = 0;
    SDL_Texture* tex = nullptr;
    ++decodes_;
    if (const auto bytes = readPictureFile(path, &why)) {
        tex = decodePictureIntoTexture(renderer_, bytes->data(), bytes->size(), fileName, &w, &h, &why);
    }
    if (tex == nullptr) {
        reportedFailures_.insert(failed);
        if (reportedFailures_.insert(fileName).second) {
            log("texture: cannot load picture '%s': %s", fileName.c_str(), why.c_str());
        }
        return nullptr;
    }
    return handOut(cache_.emplace(fileName, std::make_shared<Texture>(tex, w, h, fileName)).first->second);
}

TexturePtr TextureCache::getFromMemory(const std::string& key, const unsigned char* data, std::size_t size) {
    if (auto it = cache_.find(key); it != cache_.end()) {
        return handOut(it->second);
    }
    const std::string failed = key + bytesVersion(data, size);
    if (reportedFailures_.count(failed) != 0) {
        return nullptr; // these very bytes failed before
    }
    std::string why;
    ++decodes_;
    SDL_Surface* surface = decodePicture(data, size, key, &why);
    if (surface == nullptr) {
        reportedFailures_.insert(failed);
        if (reportedFailures_.insert(key).second) {
            log("texture: embedded picture '%s' cannot be used: %s", key.c_str(), why.c_str());
        }
        return nullptr;
    }
    TexturePtr tex = makeTexture(surface, key);
    SDL_FreeSurface(surface);
    if (!tex) {
        return nullptr;
    }
    return handOut(cache_.emplace(key, std::move(tex)).first->second);
}

void TextureCache::preload(const std::vector<std::string>& fileNames) {
    std::vector<std::string> todo;
    for (const auto& name : fileNames) {
        if (cache_.count(name) || reportedFailures_.count(name) ||
            std::find(todo.begin(), todo.end(), name) != todo.end()) {
            continue;
        }
        if (SDL_Surface* ahead = nullptr; prefetcher_->take(name, &ahead)) {
            adoptDecoded(name, ahead, false); // decoded ahead already
        } else {
            todo.push_back(name);
        }
    }
    if (todo.empty()) {
        return;
    }
    if (!decodesOnWorkerThreads()) {
        return; // each sprite's get() decodes its own, straight into its texture
    }
    // Workers decode in list order (a scene lists its large pictures first)
    // and this thread makes each texture as soon as its picture is decoded,
    // whichever that is (textures belong to the renderer's thread), freeing
    // the surface at once: the build waits for the slowest picture, not for
    // each picture ahead of it in the list. A worker starts another picture
    // only while fewer than `window` decoded ones wait here, so the decoded
    // copies in flight stay few however long the list is.
    const std::size_t workers = std::min(todo.size(), preloadThreads());
    const std::size_t window = workers;
    std::vector<SDL_Surface*> surfaces(todo.size(), nullptr);
    std::vector<std::string> reasons(todo.size());
    std::deque<std::size_t> ready; // decoded, in the order they were done
    std::mutex mutex;
    std::condition_variable forWorkers, forMaker;
    std::size_t next = 0;
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (;;) {
                std::size_t i = 0;
                {
                    std::unique_lock lock(mutex);
                    forWorkers.wait(lock, [&] { return next >= todo.size() || ready.size() < window; });
                    if (next >= todo.size()) {
                        break;
                    }
                    i = next++;
                }
                std::string why;
                ++decodes_;
                SDL_Surface* s = decodeFile(files_.resourcePath(todo[i]), todo[i], &why);
                {
                    std::lock_guard lock(mutex);
                    surfaces[i] = s;
                    reasons[i] = std::move(why);
                    ready.push_back(i);
                }
                forMaker.notify_one();
            }
            // SDL keeps an error buffer per thread that set an error (a
            // missing picture); only SDL's own threads free theirs.
            SDL_TLSCleanup();
        });
    }
    for (std::size_t made = 0; made < todo.size(); ++made) {
        std::size_t i = 0;
        bool wasFull = false;
        {
            std::unique_lock lock(mutex);
            forMaker.wait(lock, [&] { return !ready.empty(); });
            wasFull = ready.size() >= window;
            i = ready.front();
            ready.pop_front();
        }
        if (wasFull) {
            forWorkers.notify_all();
        }
        adoptDecoded(todo[i], surfaces[i], false, std::move(reasons[i])); // waits, unhanded, for its sprite
    }
    for (auto& t : threads) {
        t.join();
    }
}

void TextureCache::trimUnused() {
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
    prefetcher_->dropAll();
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
    prefetcher_->dropAll();
    cache_.clear();
    book_->uses.clear();
}

bool TextureCache::contains(const std::string& fileName) const {
    return cache_.count(fileName) != 0;
}

std::size_t TextureCache::bytes() const {
    std::size_t total = 0;
    for (const auto& [name, tex] : cache_) {
        total += tex->bytes();
    }
    return total;
}

} // namespace eng
