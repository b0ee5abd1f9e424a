// A photo saver whose PNG is made elsewhere (the browser's own encoder, off
// the game thread). A target's pixels are read some frames after it was
// drawn, so the read does not wait for the drawing (a software GPU on a busy
// machine is frames behind), and a band of rows a frame: a whole picture's
// read took several frames' time in a browser. One picture is encoded at a time; while it is, the
// newest picture taken waits, and a picture taken again before its turn
// replaces the waiting one (the file ends as the newest picture either way,
// and no picture piles up behind a slow encoder). Every `done` runs, in the
// order of the taps, once a file at least as new as its tap is whole. The
// bytes that come back are checked on the game thread in the frame after
// they arrive, written under a temporary name in the next, renamed into
// place in the frame after that; the callers are told in the next. Each
// frame does one step (make room, a band, the hand-over, the check, the
// write, the rename, the telling, the next hand-over), so no frame of a slow phone does two of them,
// and the frame that draws a photo does none. While the first photo waits
// to be read, its file steps are rehearsed on a scratch file, a step a
// frame, so the browser's file system code has run once before they count.
#pragma once

#include "engine/capture.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class QueuedPngSaver final : public PngSaver {
public:
    // Steps of the file steps' rehearsal (see rehearseSaveStep), from the
    // second frame after the first photo was drawn, all before the
    // encoder is readied.
    static constexpr int kRehearsalSteps = 6;
    static constexpr unsigned long long kFramesBeforeRehearsal = 2;
    // A band whose read took longer than this waited for the GPU to draw
    // the frame before it (a moving screen, a software GPU): the next band
    // waits a frame that draws nothing new.
    static constexpr double kSlowBandSeconds = 0.005;
    // Frames between drawing a target (or the last one taken after it) and
    // reading it: half a second, past the button's pop (0.4 s), when the screen rests and the GPU has caught
    // up (read while it still draws, each band waited for it).
    static constexpr unsigned long long kFramesBeforeRead = 30;
    // Rows of a target read in one frame (a photo in sixteen frames, after
    // a frame that only makes room for it).
    static constexpr int kRowsPerFrame = 64;

    // Hands `image` to the encoder as job `ticket`; its PNG comes back
    // through encoded() or cannotEncode(). `gathered` names the picture
    // whose every row the encoder holds already (see Gather; 0: none), and
    // `image` then carries no pixels. False when the encoder cannot take it
    // (a gathered picture is then offered again with its pixels, and
    // without an encoder it is saved on this thread, today's way).
    using Encode = std::function<bool(unsigned ticket, const Image& image, unsigned gathered)>;
    // Readies the encoder (a worker to start, say) in a frame of its own
    // while a picture waits to be read, so the frame that hands it over
    // only hands it.
    using Prepare = std::function<void()>;
    // An encoder that keeps a target's rows as they are read, as the GPU
    // gives them (R, G, B, A bytes), so no frame packs or copies the whole
    // picture:
    //   start(picture, width, height)      room for one (false: not this one;
    //                                      it is read here, as RGB);
    //   band(picture, firstRow, rows, rgba) its next rows, in order (false:
    //                                      it lost them; the picture is read
    //                                      again, here);
    //   drop(picture)                      one that will never be handed over
    //                                      (replaced by a newer one, failed).
    struct Gather {
        std::function<bool(unsigned picture, int width, int height)> start;
        std::function<bool(unsigned picture, int firstRow, int rows, const std::uint8_t* rgba)> band;
        std::function<void(unsigned picture)> drop;
    };
    explicit QueuedPngSaver(Encode encode, Prepare prepare = {}, Gather gather = {});
    ~QueuedPngSaver() override;
    QueuedPngSaver(const QueuedPngSaver&) = delete;
    QueuedPngSaver& operator=(const QueuedPngSaver&) = delete;

    void save(Image image, std::string path, Done done) override;
    void saveTarget(std::unique_ptr<RenderTarget> target, std::string path, Done done) override;
    bool pump() override;
    bool takeQuietFrame() override;
    std::size_t pending() const override;

    // Job `ticket`'s PNG; empty, with why, when the encoder failed on it.
    void encoded(unsigned ticket, std::vector<std::uint8_t> png, const std::string& why = {});
    // The encoder cannot make PNGs here after all: job `ticket`, and every
    // photo after it, is saved on the game thread.
    void cannotEncode(unsigned ticket, const std::string& why);
    // There is no encoder here at all (the page found none): every photo is
    // saved on the game thread, said once with why.
    void noEncoder(const std::string& why);
    // The job being encoded (0 when none).
    unsigned encoding() const { return inFlight_ ? inFlight_->ticket : 0; }

private:
    struct Job {
        unsigned ticket = 0;
        Image image;
        std::string path;
        std::vector<Done> dones;
        unsigned gathered = 0; // the picture the encoder holds every row of (0: none)
        // Where a gathered picture's pixels can be read again, should the
        // encoder not make its PNG after all.
        std::unique_ptr<RenderTarget> target;
    };
    enum class Arrived { Nothing, Png, Failed, Cannot };
    struct Told {
        std::vector<Done> dones;
        bool saved = false;
    };

    // save(), for a picture whose rows the encoder may hold already.
    void queue(Image image, std::string path, Done done, unsigned gathered, std::unique_ptr<RenderTarget> target);
    // The job's pixels in its image, read from its target if the encoder
    // held them (false, logged, when they cannot be had).
    static bool withPixels(Job& job);
    // Tells the encoder a picture it gathered will not be handed over.
    void dropGathered(unsigned picture);
    // Starts waiting pictures until one is being encoded elsewhere.
    void startNext(std::vector<Told>& told);
    // False when the encoder could not take it (then saved here, into `told`).
    bool hand(Job& job, std::vector<Told>& told);
    void encoderGone(const std::string& why);
    // Whether the arrived PNG is the picture's and its path one to write
    // (false, logged, when not); stale temporary files there are removed.
    bool checkArrived(const Job& job);
    static void tell(std::vector<Told>& told);

    struct Unread {
        std::unique_ptr<RenderTarget> target;
        std::string path;
        Done done;
        unsigned long long pumpsBefore = 0; // pumps done before it was drawn
        Image image;                        // the rows read so far
        int rowsRead = 0;
        bool prepared = false;
        unsigned picture = 0;   // names its rows for the encoder
        bool gathering = false; // its rows go to the encoder, not into `image`
    };
    // One frame's reading of the first target due; true when it is done
    // (read whole, or failed and its caller told).
    bool readSome(Unread& u);

    Encode encode_;
    Prepare prepare_;
    Gather gather_;
    std::vector<Unread> unread_;
    std::unique_ptr<std::uint8_t[]> band_; // one band as the GPU gives it, for the encoder
    std::size_t bandSize_ = 0;
    unsigned nextPicture_ = 1;
    unsigned long long pumps_ = 0;
    bool encoderGone_ = false;
    unsigned nextTicket_ = 1;
    std::optional<Job> inFlight_;
    std::deque<Job> waiting_;
    Arrived arrived_ = Arrived::Nothing;
    std::vector<std::uint8_t> png_;
    std::string why_;
    std::optional<Job> writing_;                   // its PNG checked last frame, written next:
    std::vector<std::uint8_t> writingPng_;         // these bytes
    std::optional<Job> placing_;                   // its PNG written last frame, under...
    std::string temporary_;                        // ...this name, renamed into place next
    std::vector<Told> toTell_;                     // a file put in place last frame
    std::vector<std::vector<std::uint8_t>> spent_; // its picture and PNG, freed a frame later
    // The file steps rehearsed once, a step a frame, while the first photo
    // waits to be read; the scratch file they use between frames.
    int rehearsed_ = 0;
    std::string scratch_;
    bool quietDue_ = false;                        // the last band waited for the GPU
    bool quiet_ = false;                           // this frame draws nothing new
    bool nextDue_ = false;                         // the waiting picture is handed over next
    bool takenThisFrame_ = false;                  // a target was drawn since the last pump
};

} // namespace eng
