#include "engine/png_saver_queue.hpp"

#include "engine/log.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace eng {
namespace {

// Why the bytes are not the whole PNG of the picture (empty when they are).
std::string notThePicture(const std::vector<std::uint8_t>& png, const Image& image) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 33 || std::memcmp(png.data(), kSignature, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        return "the encoder's bytes are not a PNG";
    }
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
               std::uint32_t{png[at + 3]};
    };
    const std::uint32_t w = be32(16);
    const std::uint32_t h = be32(20);
    static const std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (std::memcmp(png.data() + png.size() - sizeof kEnd, kEnd, sizeof kEnd) != 0) {
        return "the encoder's PNG ends early";
    }
    if (w != static_cast<std::uint32_t>(image.width) || h != static_cast<std::uint32_t>(image.height)) {
        return "the encoder's PNG is " + std::to_string(w) + "x" + std::to_string(h) + ", not " +
               std::to_string(image.width) + "x" + std::to_string(image.height);
    }
    return {};
}

} // namespace

QueuedPngSaver::QueuedPngSaver(Encode encode, Prepare prepare, Gather gather)
    : encode_(std::move(encode)), prepare_(std::move(prepare)), gather_(std::move(gather)) {}

QueuedPngSaver::~QueuedPngSaver() {
    if (const std::size_t n = pending(); n > 0) {
        log("capture: %zu photo%s still being made dropped as the game ends", n, n == 1 ? "" : "s");
    }
    if (placing_) {
        std::remove(temporary_.c_str()); // not left behind for a later save to clear
    }
    if (!scratch_.empty()) {
        std::remove(scratch_.c_str());
    }
}

std::size_t QueuedPngSaver::pending() const {
    std::size_t n = unread_.size() + (inFlight_ ? inFlight_->dones.size() : 0) +
                    (writing_ ? writing_->dones.size() : 0) + (placing_ ? placing_->dones.size() : 0);
    for (const Told& t : toTell_) {
        n += t.dones.size();
    }
    for (const Job& job : waiting_) {
        n += job.dones.size();
    }
    return n;
}

void QueuedPngSaver::save(Image image, std::string path, Done done) {
    queue(std::move(image), std::move(path), std::move(done), 0, nullptr);
}

void QueuedPngSaver::dropGathered(unsigned picture) {
    if (picture != 0 && gather_.drop) {
        gather_.drop(picture);
    }
}

bool QueuedPngSaver::withPixels(Job& job) {
    if (job.gathered == 0 || !job.image.rgb.empty()) {
        return true;
    }
    std::optional<Image> read = job.target ? job.target->readImage() : std::nullopt;
    if (!read) {
        log("capture: cannot save %s: its picture cannot be read again", job.path.c_str());
        return false;
    }
    job.image = std::move(*read);
    job.gathered = 0;
    return true;
}

void QueuedPngSaver::queue(Image image, std::string path, Done done, unsigned gathered,
                           std::unique_ptr<RenderTarget> target) {
    if (!inFlight_ && waiting_.empty()) {
        Job job{nextTicket_++, std::move(image), std::move(path), {}, gathered, std::move(target)};
        if (done) {
            job.dones.push_back(std::move(done));
        }
        std::vector<Told> told;
        hand(job, told);
        for (Told& t : told) {
            for (Done& d : t.dones) {
                d(t.saved);
            }
        }
        return;
    }
    if (!waiting_.empty() && waiting_.back().path == path) {
        // Not started yet: the newer picture takes its place, and the rows
        // the encoder holds of the older one are let go.
        Job& replaced = waiting_.back();
        dropGathered(replaced.gathered);
        replaced.image = std::move(image);
        replaced.gathered = gathered;
        replaced.target = std::move(target);
    } else {
        waiting_.push_back(Job{nextTicket_++, std::move(image), std::move(path), {}, gathered, std::move(target)});
    }
    if (done) {
        waiting_.back().dones.push_back(std::move(done));
    }
}

void QueuedPngSaver::saveTarget(std::unique_ptr<RenderTarget> target, std::string path, Done done) {
    // Another photo button tapped meanwhile pops too: the pictures not read
    // yet wait past its pop as well (read while it draws, each band waited
    // for the GPU).
    for (Unread& u : unread_) {
        u.pumpsBefore = pumps_;
    }
    unread_.push_back({std::move(target), std::move(path), std::move(done), pumps_});
    takenThisFrame_ = true;
}

bool QueuedPngSaver::readSome(Unread& u) {
    if (u.image.width == 0 && u.target) {
        // Room for the whole picture, in a frame of its own: growing the
        // page's memory for it is a frame's work on a slow phone. Only
        // reserved: each band fills its part as it is read.
        u.image.width = u.target->width();
        u.image.height = u.target->height();
        u.picture = nextPicture_++;
        u.gathering = !encoderGone_ && gather_.start && gather_.band &&
                      gather_.start(u.picture, u.image.width, u.image.height);
        if (u.gathering) {
            const std::size_t need =
                static_cast<std::size_t>(u.image.width) * static_cast<std::size_t>(kRowsPerFrame) * 4;
            if (bandSize_ < need) {
                band_.reset(new std::uint8_t[need]); // filled by each read, never zeroed
                bandSize_ = need;
            }
        } else {
            u.image.rgb.reserve(static_cast<std::size_t>(u.image.width) * static_cast<std::size_t>(u.image.height) *
                                3);
        }
        return false;
    }
    if (u.target && u.rowsRead == u.image.height) {
        // Read whole: handed over in a frame of its own. A picture the
        // encoder gathered keeps its target, where its pixels can be read
        // again should the encoder fail it.
        std::unique_ptr<RenderTarget> target = std::move(u.target);
        if (!u.gathering) {
            target.reset();
        }
        queue(std::move(u.image), std::move(u.path), std::move(u.done), u.gathering ? u.picture : 0,
              std::move(target));
        return true;
    }
    if (!u.target) {
        log("capture: cannot save %s: no picture was taken", u.path.c_str());
        if (u.done) {
            u.done(false);
        }
        return true;
    }
    const int rows = std::min(kRowsPerFrame, u.image.height - u.rowsRead);
    if (u.gathering) {
        if (!u.target->readRgbaRows(u.rowsRead, rows, band_.get())) {
            dropGathered(u.picture);
            if (u.done) {
                u.done(false); // readRgbaRows said why
            }
            return true;
        }
        if (!gather_.band(u.picture, u.rowsRead, rows, band_.get())) {
            // The encoder lost its rows: the picture is read again, here.
            dropGathered(u.picture);
            u.gathering = false;
            u.rowsRead = 0;
            u.image.rgb.reserve(static_cast<std::size_t>(u.image.width) * static_cast<std::size_t>(u.image.height) *
                                3);
            return false;
        }
    } else if (!u.target->readRows(u.rowsRead, rows, u.image)) {
        if (u.done) {
            u.done(false); // readRows said why
        }
        return true;
    }
    u.rowsRead += rows;
    return false;
}

bool QueuedPngSaver::hand(Job& job, std::vector<Told>& told) {
    if (!encoderGone_ && encode_ && encode_(job.ticket, job.image, job.gathered)) {
        inFlight_ = std::move(job);
        return true;
    }
    // Not the rows it gathered after all: offered once more, whole.
    if (!encoderGone_ && encode_ && job.gathered != 0 && withPixels(job) &&
        encode_(job.ticket, job.image, job.gathered)) {
        inFlight_ = std::move(job);
        return true;
    }
    if (!encoderGone_) {
        encoderGone("it did not take the picture");
    }
    told.push_back({std::move(job.dones), withPixels(job) && savePng(job.image, job.path)});
    return false;
}

void QueuedPngSaver::startNext(std::vector<Told>& told) {
    while (!inFlight_ && !waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        hand(job, told);
    }
}

void QueuedPngSaver::encoderGone(const std::string& why) {
    encoderGone_ = true;
    log("capture: no PNG encoder off the game thread (%s); photos are encoded in the frame they are taken",
        why.c_str());
}

void QueuedPngSaver::encoded(unsigned ticket, std::vector<std::uint8_t> png, const std::string& why) {
    if (!inFlight_ || inFlight_->ticket != ticket || arrived_ != Arrived::Nothing) {
        return; // not the one being made: nobody waits for it
    }
    arrived_ = png.empty() ? Arrived::Failed : Arrived::Png;
    png_ = std::move(png);
    why_ = why.empty() ? "no bytes came back" : why;
}

void QueuedPngSaver::cannotEncode(unsigned ticket, const std::string& why) {
    if (!inFlight_ || inFlight_->ticket != ticket || arrived_ != Arrived::Nothing) {
        return;
    }
    arrived_ = Arrived::Cannot;
    why_ = why;
}

void QueuedPngSaver::noEncoder(const std::string& why) {
    if (!encoderGone_) {
        encoderGone(why);
    }
}

bool QueuedPngSaver::checkArrived(const Job& job) {
    const std::string wrong = arrived_ == Arrived::Failed ? "PNG encoding failed: " + why_ : notThePicture(png_, job.image);
    if (wrong.empty()) {
        return readyToSave(job.path);
    }
    log("capture: cannot save %s: %s", job.path.c_str(), wrong.c_str());
    return false;
}

void QueuedPngSaver::tell(std::vector<Told>& told) {
    for (Told& t : told) {
        for (Done& d : t.dones) {
            d(t.saved);
        }
    }
    told.clear();
}

bool QueuedPngSaver::pump() {
    const unsigned long long now = pumps_++;
    if (takenThisFrame_) {
        // The frame that drew a photo has spent its time on it: the steps
        // of earlier photos wait for the next one.
        takenThisFrame_ = false;
        return false;
    }
    // One step of the photos' work a frame, each a frame's share on a slow
    // phone: the PNG checked and its folder cleared of stale temporary
    // files, written under a temporary name the frame after, renamed into
    // place the frame after that, its callers told (the host then reads it)
    // in the next; then the pictures done with are freed and the next
    // waiting one handed over.
    if (!toTell_.empty()) {
        tell(toTell_);
        return true;
    }
    if (nextDue_) {
        nextDue_ = false;
        spent_.clear();
        std::vector<Told> told;
        startNext(told);
        tell(told);
        return true;
    }
    if (placing_) {
        const bool saved = moveIntoPlace(temporary_, placing_->path);
        toTell_.push_back({std::move(placing_->dones), saved});
        spent_.push_back(std::move(placing_->image.rgb));
        placing_.reset();
        temporary_.clear();
        nextDue_ = true;
        return true;
    }
    if (writing_) {
        Job job = std::move(*writing_);
        writing_.reset();
        std::string temporary = writeFreshTemporary(writingPng_, job.path);
        spent_.push_back(std::move(writingPng_));
        writingPng_.clear();
        if (!temporary.empty()) {
            temporary_ = std::move(temporary);
            placing_ = std::move(job);
        } else {
            toTell_.push_back({std::move(job.dones), false});
            spent_.push_back(std::move(job.image.rgb));
            nextDue_ = true;
        }
        return true;
    }
    if (arrived_ != Arrived::Nothing) {
        Job job = std::move(*inFlight_);
        inFlight_.reset();
        if (arrived_ == Arrived::Cannot) {
            encoderGone(why_);
            const bool saved = withPixels(job) && savePng(job.image, job.path);
            toTell_.push_back({std::move(job.dones), saved});
            spent_.push_back(std::move(job.image.rgb));
            nextDue_ = true;
        } else if (checkArrived(job)) {
            writingPng_ = std::move(png_);
            writing_ = std::move(job);
        } else {
            toTell_.push_back({std::move(job.dones), false});
            spent_.push_back(std::move(job.image.rgb));
            nextDue_ = true;
        }
        spent_.push_back(std::move(png_));
        png_.clear();
        arrived_ = Arrived::Nothing;
        why_.clear();
        return true;
    }
    // The first target taken, once drawn long enough ago: a band a frame.
    // Half-way there, the encoder is readied, in a frame of its own.
    if (unread_.empty()) {
        return false;
    }
    Unread& u = unread_.front();
    if (rehearsed_ < kRehearsalSteps && u.pumpsBefore + kFramesBeforeRehearsal <= now) {
        // Once a run, in the frames the picture waits anyway.
        rehearsed_ = rehearseSaveStep(rehearsed_, u.path, scratch_) ? rehearsed_ + 1 : kRehearsalSteps;
        if (rehearsed_ == kRehearsalSteps && !scratch_.empty()) {
            std::remove(scratch_.c_str()); // a step failed half-way
            scratch_.clear();
        }
        return true;
    }
    if (!u.prepared && u.pumpsBefore + kFramesBeforeRead / 2 <= now) {
        u.prepared = true;
        if (prepare_ && !encoderGone_) {
            prepare_();
        }
        return true;
    }
    if (u.pumpsBefore + kFramesBeforeRead <= now) {
        if (quietDue_) {
            // The GPU left to finish its last frame, with nothing new.
            quietDue_ = false;
            quiet_ = true;
            return true;
        }
        const auto start = std::chrono::steady_clock::now();
        const int before = u.rowsRead;
        // The frame that makes room draws nothing new either: the first
        // band finds the GPU done.
        quiet_ = u.target && u.image.width == 0;
        if (readSome(u)) {
            unread_.erase(unread_.begin());
        } else if (u.rowsRead > before) {
            quietDue_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                        kSlowBandSeconds;
        }
        return true;
    }
    return false;
}

bool QueuedPngSaver::takeQuietFrame() {
    const bool quiet = quiet_;
    quiet_ = false;
    return quiet;
}

} // namespace eng
