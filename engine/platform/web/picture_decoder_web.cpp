// The page's pictures are decoded by the browser's own decoder in a worker
// (picture-worker.js), not on the game thread: each frame starts a few
// decodes and copies a few finished pictures into surfaces for the texture
// cache. The game thread cannot wait for the browser, so canWait() is false:
// a build takes the pictures that are ready and decodes any other itself.
// It rarely has to: the title's pictures are decoded while the program
// still downloads (the page hands them to the worker as they arrive; on a
// fast link the title's build decodes those not back yet), the scene before
// asks for a scene's pictures, a tap's next pictures are asked for after
// each tap, and a decode takes a frame or two. The page's loop holds touches
// only while pictures asked for are still on their way as files; a touch
// never waits for a decode (a tap answers at once, and the rare picture not
// decoded yet is decoded by the build).
//
// Files still on their way wait here until they arrive. Where the browser
// cannot decode in a worker (no OffscreenCanvas or WebGL there, or a worker
// that stops answering), pictures are decoded on the game thread as before,
// said in one line.
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/picture_pipeline.hpp"
#include "pictures_on_the_way.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

// The worker and its answers, on the page's side: the page starts it with
// itself (host.js) and has it decode the title's pictures as they arrive.
// Answers land between frames and wait in a list until the decoder takes
// them in its pump.
// clang-format off
EM_JS(void, pictureWorkerStart, (), {
    if (!Module.pictureWorker) {
        Module.pictureWorker = { state: 2, why: "the page started no picture worker", done: [] };
    }
});
// 0 starting, 1 decoding, 2 not usable (why into `why`); decoding with
// rounded pixels: why they are, into `why`.
EM_JS(int, pictureWorkerState, (char* why, int size), {
    var p = Module.pictureWorker;
    if (p.state === 2) stringToUTF8(p.why, why, size);
    if (p.state === 1 && p.rounded) stringToUTF8(p.rounded, why, size);
    return p.state;
});
EM_JS(void, pictureWorkerPost, (int id, const unsigned char* data, int size), {
    var bytes = HEAPU8.slice(data, data + size);
    Module.pictureWorker.worker.postMessage({ id: id, bytes: bytes.buffer }, [bytes.buffer]);
});
// The next answer: its id (0: none), size, why when it failed (and whether
// the worker was unsure it did), and the name of a picture the page had
// decoded on its own (the title's).
EM_JS(int, pictureWorkerNext, (int* width, int* height, char* why, int size, int* unsure, char* name, int nameSize), {
    var m = Module.pictureWorker.done[0];
    if (!m) return 0;
    stringToUTF8(m.name || "", name, nameSize);
    HEAP32[unsure >> 2] = m.unsure ? 1 : 0;
    if (m.error !== undefined) {
        stringToUTF8(m.error, why, size);
        HEAP32[width >> 2] = 0;
        HEAP32[height >> 2] = 0;
    } else {
        HEAP32[width >> 2] = m.width;
        HEAP32[height >> 2] = m.height;
    }
    return m.id;
});
// Takes the next answer off the list, its pixels copied to `into` (or not, when null).
EM_JS(void, pictureWorkerTake, (unsigned char* into), {
    var m = Module.pictureWorker.done.shift();
    if (into && m && m.pixels) HEAPU8.set(new Uint8Array(m.pixels), into);
});
// Forgets the answers not taken (the game decodes on its own from now on).
EM_JS(void, pictureWorkerForget, (), {
    Module.pictureWorker.done = [];
});
// clang-format on

namespace eng {
namespace {

// Decodes started at once: the worker decodes them side by side.
constexpr std::size_t kInFlight = 3;
// What a frame copies out of the worker's answers (one picture always).
constexpr std::size_t kCopyBytesPerFrame = std::size_t{4} << 20;
// And how long a frame spends on its answers and on sending files, before
// the uploads' own share of it: past this, what is left waits for the next
// frame (one picture is always copied and one file sent, so all of them end).
constexpr double kPumpMilliseconds = 2.0;
// A worker that has not started, or not answered a picture, in this long is
// taken for broken.
constexpr double kAnswerSeconds = 5.0;

bool onItsWay(const std::string& name) {
    Engine* engine = Engine::get();
    return engine != nullptr && engine->files().onItsWay(name);
}

bool ahead(PictureNeed need) {
    return need != PictureNeed::Now;
}

void freePicture(DecodedPicture& p, PictureBudget& budget) {
    if (p.surface != nullptr) {
        SDL_FreeSurface(p.surface);
        p.surface = nullptr;
        budget.release(p.bytes);
    }
}

class BrowserDecoder;
BrowserDecoder* liveDecoder = nullptr;

class BrowserDecoder final : public PictureDecoder {
public:
    explicit BrowserDecoder(std::shared_ptr<PictureBudget> budget)
        : budget_(budget), inPage_(makeWorkerPictureDecoder(std::move(budget), 0)) {
        liveDecoder = this;
    }
    ~BrowserDecoder() override {
        dropAll();
        if (liveDecoder == this) {
            liveDecoder = nullptr;
        }
    }
    BrowserDecoder(const BrowserDecoder&) = delete;
    BrowserDecoder& operator=(const BrowserDecoder&) = delete;

    bool canWait() override { return false; }

    void request(const std::string& name, const std::string& path, PictureNeed need) override {
        start();
        if (state_ == State::InPage && !onItsWay(name)) {
            inPage_->request(name, path, need);
            return;
        }
        if (auto r = findReady(name); r != ready_.end()) {
            r->need = std::min(r->need, need);
            return;
        }
        if (auto f = findFlying(name); f != flying_.end() && !f->dropped) {
            f->need = std::min(f->need, need);
            return;
        }
        if (auto w = findWaiting(name); w != waiting_.end()) {
            w->need = std::min(w->need, need);
            return;
        }
        waiting_.push_back({name, path, need});
    }

    bool take(const std::string& name, DecodedPicture* out) override {
        start();
        checkWorker();
        if (state_ == State::Decoding && findReady(name) == ready_.end()) {
            // A build takes what landed since the last frame: the title's
            // pictures, decoded before the program ran, among them.
            collect(SIZE_MAX);
        }
        if (auto r = findReady(name); r != ready_.end()) {
            *out = std::move(*r);
            ready_.erase(r);
            return true;
        }
        if (auto w = findWaiting(name); w != waiting_.end()) {
            waiting_.erase(w); // the caller loads it itself
        }
        if (state_ == State::InPage) {
            return inPage_->take(name, out);
        }
        // Not here yet: the caller decodes it on the game thread.
        ++gameThreadDecodes_;
        if (auto f = findFlying(name); f != flying_.end()) {
            f->dropped = true;
        }
        return false;
    }

    bool takeReady(DecodedPicture* out) override {
        if (ready_.empty()) {
            return inPage_->takeReady(out);
        }
        auto best = std::min_element(ready_.begin(), ready_.end(),
                                     [](const DecodedPicture& a, const DecodedPicture& b) { return a.need < b.need; });
        *out = std::move(*best);
        ready_.erase(best);
        return true;
    }

    bool takeNow(DecodedPicture* out) override {
        for (auto r = ready_.begin(); r != ready_.end(); ++r) {
            if (r->need == PictureNeed::Now) {
                *out = std::move(*r);
                ready_.erase(r);
                return true;
            }
        }
        return inPage_->takeNow(out);
    }

    void pump() override {
        start();
        checkWorker();
        if (state_ == State::Decoding) {
            const double until = emscripten_get_now() + kPumpMilliseconds;
            collect(kCopyBytesPerFrame, until);
            send(until);
        } else if (state_ == State::InPage) {
            // What arrived goes on to the game thread's own decoder.
            for (auto w = waiting_.begin(); w != waiting_.end();) {
                if (onItsWay(w->name)) {
                    ++w;
                } else {
                    inPage_->request(w->name, w->path, w->need);
                    w = waiting_.erase(w);
                }
            }
        }
        inPage_->pump();
    }

    void dropAhead() override {
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return ahead(w.need); }),
                       waiting_.end());
        for (Flying& f : flying_) {
            if (ahead(f.need)) {
                f.dropped = true;
            }
        }
        for (auto r = ready_.begin(); r != ready_.end();) {
            if (ahead(r->need)) {
                freePicture(*r, *budget_);
                r = ready_.erase(r);
            } else {
                ++r;
            }
        }
        inPage_->dropAhead();
    }

    void dropAll() override {
        waiting_.clear();
        for (Flying& f : flying_) {
            f.dropped = true;
        }
        for (DecodedPicture& p : ready_) {
            freePicture(p, *budget_);
        }
        ready_.clear();
        inPage_->dropAll();
    }

    std::size_t pending() const override {
        std::size_t n = waiting_.size() + ready_.size() + inPage_->pending();
        for (const Flying& f : flying_) {
            n += f.dropped ? 0 : 1;
        }
        return n;
    }
    std::size_t decodeCount() const override { return browserDecodes_ + inPage_->decodeCount(); }

    // Asked for, their files still on their way.
    std::size_t filesOnTheirWay(std::string* first) const {
        std::size_t n = 0;
        for (const Waiting& w : waiting_) {
            if (onItsWay(w.name)) {
                if (n++ == 0 && first != nullptr) {
                    *first = w.name;
                }
            }
        }
        return n;
    }
    // Asked for and not decoded yet (files on their way among them).
    std::size_t beingDecoded() const {
        if (state_ == State::InPage) {
            return 0;
        }
        std::size_t n = waiting_.size();
        for (const Flying& f : flying_) {
            n += f.dropped ? 0 : 1;
        }
        return n;
    }
    std::size_t browserDecodes() const { return browserDecodes_; }
    std::size_t gameThreadDecodes() const { return gameThreadDecodes_ + inPage_->decodeCount(); }
    bool inPage() const { return state_ == State::InPage; }

private:
    enum class State { Off, Starting, Decoding, InPage };
    struct Waiting {
        std::string name;
        std::string path;
        PictureNeed need;
    };
    struct Flying {
        int id = 0;
        DecodedPicture picture; // named, its bytes held in the budget
        PictureNeed need = PictureNeed::Now;
        int width = 0;
        int height = 0;
        double since = 0;
        bool dropped = false; // freed as it lands
    };

    std::vector<DecodedPicture>::iterator findReady(const std::string& name) {
        return std::find_if(ready_.begin(), ready_.end(), [&](const DecodedPicture& p) { return p.name == name; });
    }
    std::vector<Flying>::iterator findFlying(const std::string& name) {
        return std::find_if(flying_.begin(), flying_.end(), [&](const Flying& f) { return f.picture.name == name; });
    }
    std::vector<Waiting>::iterator findWaiting(const std::string& name) {
        return std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.name == name; });
    }

    void start() {
        if (state_ == State::Off) {
            state_ = State::Starting;
            since_ = emscripten_get_now();
            pictureWorkerStart();
        }
    }

    void decodeInPage(const std::string& why) {
        log("pictures: the browser cannot decode them off the game thread (%s); the game decodes them itself",
            why.c_str());
        state_ = State::InPage;
        for (Flying& f : flying_) {
            budget_->release(f.picture.bytes);
            if (!f.dropped) {
                waiting_.push_back({f.picture.name, Engine::get()->files().resourcePath(f.picture.name), f.need});
            }
        }
        flying_.clear();
        pictureWorkerForget();
        std::stable_sort(waiting_.begin(), waiting_.end(),
                         [](const Waiting& a, const Waiting& b) { return a.need < b.need; });
    }

    void checkWorker() {
        if (state_ != State::Starting && state_ != State::Decoding) {
            return;
        }
        char why[256] = "";
        const int state = pictureWorkerState(why, sizeof why);
        const double now = emscripten_get_now();
        if (state == 2) {
            decodeInPage(why);
        } else if (state == 0 && now - since_ > kAnswerSeconds * 1000) {
            decodeInPage("its worker did not start");
        } else if (state == 1) {
            if (state_ == State::Starting && why[0] != '\0') {
                log("pictures: the browser decodes them off the game thread, with %s", why);
            }
            state_ = State::Decoding;
            for (const Flying& f : flying_) {
                if (now - f.since > kAnswerSeconds * 1000) {
                    decodeInPage("its worker stopped answering");
                    return;
                }
            }
        }
    }

    // The worker's answers, up to `cap` bytes of pixels of them and until
    // `until` (emscripten_get_now's clock; one always), become surfaces.
    void collect(std::size_t cap, double until = HUGE_VAL) {
        std::size_t copied = 0;
        for (bool first = true;; first = false) {
            if (!first && emscripten_get_now() >= until) {
                return; // the next frame takes the rest
            }
            int width = 0, height = 0, unsure = 0;
            char why[256] = "";
            char early[256] = "";
            const int id = pictureWorkerNext(&width, &height, why, sizeof why, &unsure, early, sizeof early);
            if (id == 0) {
                return;
            }
            const std::size_t bytes = width > 0 ? pictureBytes(width, height) : 0;
            if (copied > 0 && copied + bytes > cap) {
                return; // the next frame takes it
            }
            if (id < 0) {
                copied += adoptEarly(early, width, height);
                continue;
            }
            auto f = std::find_if(flying_.begin(), flying_.end(), [&](const Flying& x) { return x.id == id; });
            if (f == flying_.end() || f->dropped || width == 0) {
                pictureWorkerTake(nullptr);
                if (f != flying_.end()) {
                    budget_->release(f->picture.bytes);
                    if (!f->dropped && unsure != 0) {
                        // The browser may have hidden a failure: the game's
                        // own decoder decides, and says why if it fails.
                        ++gameThreadDecodes_;
                        const std::string name = f->picture.name;
                        ready_.push_back(
                            decodePictureFile(name, Engine::get()->files().resourcePath(name), f->need, *budget_));
                        copied += ready_.back().bytes;
                    } else if (!f->dropped) { // it failed: the cache says why, once
                        ++browserDecodes_;
                        DecodedPicture p = std::move(f->picture);
                        p.bytes = 0;
                        p.why = why;
                        ready_.push_back(std::move(p));
                    }
                    flying_.erase(f);
                }
                continue;
            }
            DecodedPicture p = std::move(f->picture);
            const bool sized = width == f->width && height == f->height;
            flying_.erase(f);
            ++browserDecodes_;
            copied += fill(p, width, height, sized);
            ready_.push_back(std::move(p));
        }
    }

    // A title picture the page had the worker decode as its file arrived,
    // before the program ran: ready for the title's build like any other.
    std::size_t adoptEarly(const std::string& name, int width, int height) {
        Engine* engine = Engine::get();
        PictureFile file;
        DecodedPicture p;
        // One that failed, or is asked for already, is left to the usual way
        // (the game decodes it itself, and says why when it cannot).
        if (width == 0 || engine == nullptr || findReady(name) != ready_.end() || findFlying(name) != flying_.end() ||
            !readPictureForDecoding(name, engine->files().resourcePath(name), PictureNeed::Now, *budget_, &file, &p)) {
            pictureWorkerTake(nullptr);
            return 0;
        }
        if (auto w = findWaiting(name); w != waiting_.end()) {
            waiting_.erase(w);
        }
        ++browserDecodes_;
        const std::size_t copied = fill(p, width, height, width == file.width && height == file.height);
        ready_.push_back(std::move(p));
        return copied;
    }

    // The next answer's pixels into a surface for `p` (whose bytes the budget
    // holds); the bytes copied.
    std::size_t fill(DecodedPicture& p, int width, int height, bool sized) {
        SDL_Surface* s = sized ? surfaceToFill(width, height) : nullptr;
        if (s != nullptr) {
            pictureWorkerTake(static_cast<unsigned char*>(s->pixels));
            p.surface = s;
            return pictureBytes(width, height);
        }
        pictureWorkerTake(nullptr);
        budget_->release(p.bytes);
        p.bytes = 0;
        p.why = sized ? "no memory for its pixels" : "the browser decoded it to another size than its header's";
        return 0;
    }

    // Starts the most urgent decodes, ahead of the uploads by a few megabytes
    // at most; past `until`, none after the first.
    void send(double until) {
        std::size_t aheadBytes = 0;
        for (const DecodedPicture& p : ready_) {
            aheadBytes += ahead(p.need) ? p.bytes : 0;
        }
        for (const Flying& f : flying_) {
            aheadBytes += ahead(f.need) && !f.dropped ? f.picture.bytes : 0;
        }
        std::stable_sort(waiting_.begin(), waiting_.end(),
                         [](const Waiting& a, const Waiting& b) { return a.need < b.need; });
        bool sent = false;
        for (auto w = waiting_.begin(); w != waiting_.end() && flying_.size() < kInFlight;) {
            if (onItsWay(w->name)) {
                ++w;
                continue;
            }
            if (sent && emscripten_get_now() >= until) {
                return;
            }
            if (ahead(w->need) && aheadBytes > 0 && aheadBytes >= kPicturesAheadBytes) {
                return;
            }
            Flying f;
            PictureFile file;
            if (!readPictureForDecoding(w->name, w->path, w->need, *budget_, &file, &f.picture)) {
                // Cannot be read, or no room: the cache hears why.
                ++browserDecodes_;
                ready_.push_back(std::move(f.picture));
                w = waiting_.erase(w);
                continue;
            }
            f.id = nextId_++;
            f.need = w->need;
            f.width = file.width;
            f.height = file.height;
            f.since = emscripten_get_now();
            aheadBytes += ahead(f.need) ? f.picture.bytes : 0;
            pictureWorkerPost(f.id, file.bytes.data(), static_cast<int>(file.bytes.size()));
            sent = true;
            flying_.push_back(std::move(f));
            w = waiting_.erase(w);
        }
    }

    // A surface whose pixels are about to be overwritten whole: not cleared
    // first, as SDL_CreateRGBSurfaceWithFormat does (a slow phone's title
    // spent tens of milliseconds zeroing its pictures). The surface owns
    // its pixels, freed with it.
    static SDL_Surface* surfaceToFill(int width, int height) {
        void* pixels = SDL_malloc(pictureBytes(width, height));
        SDL_Surface* s = pixels != nullptr ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4,
                                                                                 SDL_PIXELFORMAT_RGBA32)
                                           : nullptr;
        if (s == nullptr) {
            SDL_free(pixels);
            return nullptr;
        }
        s->flags &= ~SDL_PREALLOC;
        return s;
    }

    std::shared_ptr<PictureBudget> budget_;
    std::unique_ptr<PictureDecoder> inPage_; // where the worker cannot serve
    State state_ = State::Off;
    double since_ = 0;
    int nextId_ = 1;
    std::vector<Waiting> waiting_;
    std::vector<Flying> flying_;
    std::vector<DecodedPicture> ready_;
    std::size_t browserDecodes_ = 0;
    std::size_t gameThreadDecodes_ = 0;
};

} // namespace

std::unique_ptr<PictureDecoder> makePlatformPictureDecoder(std::shared_ptr<PictureBudget> budget) {
    return std::make_unique<BrowserDecoder>(std::move(budget));
}

std::size_t picturesOnTheirWay(std::string* first) {
    return liveDecoder != nullptr ? liveDecoder->filesOnTheirWay(first) : 0;
}

} // namespace eng

extern "C" {

// What the browser's decoder did, for the page's tests: "browser N game M
// busy K" (decoded by the browser; decoded on the game thread; asked for and
// not decoded yet), and "in page" when the browser cannot decode off the
// game thread.
EMSCRIPTEN_KEEPALIVE const char* dressup_web_picture_decodes() {
    static char line[128];
    if (eng::liveDecoder == nullptr) {
        return "";
    }
    std::snprintf(line, sizeof line, "browser %zu game %zu busy %zu%s", eng::liveDecoder->browserDecodes(),
                  eng::liveDecoder->gameThreadDecodes(), eng::liveDecoder->beingDecoded(),
                  eng::liveDecoder->inPage() ? " in page" : "");
    return line;
}

} // extern "C"
