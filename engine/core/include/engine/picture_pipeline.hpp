// How pictures become pixels: what a scene needs and how soon, one budget
// for every decoded picture, and the decoder seam through which each
// platform decodes in its own way (worker threads on the desktop, the
// browser's own decoder in a page). The texture cache drives all of it.
#pragma once

#include "engine/picture_needs.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace eng {

// Every decoded picture's bytes: textures on screen, kept for a quick
// return, decoded ahead, and pictures being decoded (counted from their
// header before any pixel is decoded). Thread-safe.
class PictureBudget {
public:
    // A whole playthrough holds under 30 MiB of pictures at once
    // (both scenes of a fade, those kept and those decoded ahead): more than
    // four times that, and two of the largest pictures the limits allow.
    static constexpr std::size_t kDefaultBytes = std::size_t{128} << 20;

    explicit PictureBudget(std::size_t limit = kDefaultBytes) : limit_(limit) {}

    // Takes `bytes` if they fit; false (nothing taken) otherwise.
    bool reserve(std::size_t bytes);
    void release(std::size_t bytes);

    std::size_t limit() const;
    void setLimit(std::size_t bytes);
    std::size_t used() const;
    // The most ever held at once since the last resetPeak().
    std::size_t peak() const;
    void resetPeak();

private:
    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t used_ = 0;
    std::size_t peak_ = 0;
};

// How far a decoder goes ahead of the uploads: decoded pictures ahead
// (NextScene, AheadOfTap) waiting to be taken, in bytes (one always may).
// While the game makes no textures (a fade) they would pile up otherwise.
inline constexpr std::size_t kPicturesAheadBytes = std::size_t{4} << 20;

// The bytes a decoded picture of w x h holds (4 a pixel).
std::size_t pictureBytes(int width, int height);

// A picture a decoder finished: RGBA pixels (an ARGB8888 or RGB888 surface)
// whose `bytes` are held in the budget for it, which the taker now owns;
// or no surface, with why (`noRoom`: it did not fit the budget and was not
// decoded; the taker decides what to make room for).
struct DecodedPicture {
    std::string name;
    SDL_Surface* surface = nullptr;
    std::size_t bytes = 0;
    PictureNeed need = PictureNeed::Now;
    std::string why;
    bool noRoom = false;
};

// A picture file read and checked, its decoded size held in the budget.
struct PictureFile {
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
};

// The first half of a decode, for a decoder that decodes the bytes its own
// way (a browser's): reads the file within the picture limits and holds its
// decoded size in `budget`. False with `out` saying why (out->noRoom when it
// does not fit); true with `out` named and its bytes set, for the surface
// to come (any SDL pixel format will do).
bool readPictureForDecoding(const std::string& name, const std::string& path, PictureNeed need, PictureBudget& budget,
                            PictureFile* file, DecodedPicture* out);

// Reads a picture file and decodes it within the picture limits, holding its
// bytes in `budget` from its header on. Safe on any thread; what every
// decoder of the engine's own uses.
DecodedPicture decodePictureFile(const std::string& name, const std::string& path, PictureNeed need,
                                 PictureBudget& budget);

// Where pictures are decoded: the platform's choice. The texture cache asks
// for pictures and takes what is decoded, all on the game thread; a decoder
// may deliver some frames later (an asynchronous one) or at once.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;

    // Whether take() waits for a picture being decoded elsewhere, so a build
    // can have its pictures decoded side by side and wait for them (worker
    // threads). A decoder that cannot leaves a build's pictures to the
    // build's own loads and serves the needs ahead.
    virtual bool canWait() = 0;
    // Starts decoding (or queues) a picture; returns at once. Asking again
    // with a more urgent need makes it more urgent.
    virtual void request(const std::string& name, const std::string& path, PictureNeed need) = 0;
    // The picture `name`, taken: waits while it is being decoded (when
    // canWait()). False when it is not here: a queued request is withdrawn
    // and one in flight is dropped as it lands, for the caller to decode it.
    virtual bool take(const std::string& name, DecodedPicture* out) = 0;
    // Any finished picture, most urgent first, without waiting.
    virtual bool takeReady(DecodedPicture* out) = 0;
    // The next finished picture of need Now, waiting while any Now picture is
    // queued or being decoded; false once none is left (at once where
    // canWait() is false).
    virtual bool takeNow(DecodedPicture* out) = 0;
    // Once a frame, on the game thread: a decoder without threads of its own
    // does a frame's share of its work here.
    virtual void pump() = 0;
    // Forgets the requests ahead (NextScene, AheadOfTap) and frees those
    // decoded ahead and not taken: room for a picture needed now.
    virtual void dropAhead() = 0;
    // Forgets every request and frees every picture not taken.
    virtual void dropAll() = 0;
    // Pictures asked for and not taken yet.
    virtual std::size_t pending() const = 0;
    // Pictures this decoder decoded, failed ones included.
    virtual std::size_t decodeCount() const = 0;
};

// Makes a thread, or throws std::system_error when the system refuses one
// (as std::thread does).
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// The engine's own decoder: a pool of `threads` workers made once, at the
// first request, taking the most urgent picture first; pictures ahead are
// decoded one at a time and at most a few megabytes ahead of the uploads.
// With no threads (asked for, or refused by the system: one log line) it
// decodes on the game thread: a build's pictures in their own loads, one
// picture ahead a frame in pump().
std::unique_ptr<PictureDecoder> makeWorkerPictureDecoder(std::shared_ptr<PictureBudget> budget, std::size_t threads,
                                                         ThreadStarter starter = {});
// The workers a pool of this machine has (one a core, 1 to 8).
std::size_t defaultPictureThreads();

// The platform's decoder (each platform defines it in its own source).
std::unique_ptr<PictureDecoder> makePlatformPictureDecoder(std::shared_ptr<PictureBudget> budget);

} // namespace eng
