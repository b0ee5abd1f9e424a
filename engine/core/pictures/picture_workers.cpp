// The engine's picture decoder: one pool of worker threads, made once, that
// decodes the most urgent picture first. The only place in the engine that
// makes threads for pictures.
#include "engine/log.hpp"
#include "engine/picture_pipeline.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <system_error>

namespace eng {
namespace {

// The number of queues in queues_. A need's rank indexes them unchecked, so a further need must
// raise this too.
constexpr std::size_t kNeeds = 3;

std::size_t rank(PictureNeed need) {
    return static_cast<std::size_t>(need);
}

bool ahead(PictureNeed need) {
    return need != PictureNeed::Now;
}

// A picture without a surface holds no reservation, whatever its bytes say, so only one with a
// surface is released. Clearing the pointer makes a second call harmless.
void freePicture(DecodedPicture& p, PictureBudget& budget) {
    if (p.surface != nullptr) {
        SDL_FreeSurface(p.surface);
        budget.release(p.bytes);
        p.surface = nullptr;
    }
}

// Under mutex_, a picture's name moves from queues_ to busy_ while a worker decodes it, then to
// done_ until it is taken, and request keeps it from being listed twice. Decoding itself runs
// unlocked, so a request or a drop can change the Busy entry meanwhile, and the worker obeys that
// entry when it lands. If no worker could be started, pump does one job on the caller's thread and
// skips busy_. Failed pictures land in done_ as well, with a null surface.
class WorkerDecoder final : public PictureDecoder {
public:
    WorkerDecoder(std::shared_ptr<PictureBudget> budget, std::size_t threads, ThreadStarter starter)
        : budget_(std::move(budget)), wanted_(threads), starter_(std::move(starter)) {
        if (!starter_) {
            starter_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
        }
    }

    ~WorkerDecoder() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so a worker that has just found nothing to do cannot miss the
            // wake-up that follows.
            stop_ = true;
        }
        work_.notify_all();
        // Waits for decodes already running, which still land in done_; queued jobs are never
        // started. After the joins no worker touches done_, so it is emptied without the lock.
        for (std::thread& t : workers_) {
            t.join();
        }
        for (DecodedPicture& p : done_) {
            freePicture(p, *budget_);
        }
    }
    WorkerDecoder(const WorkerDecoder&) = delete;
    WorkerDecoder& operator=(const WorkerDecoder&) = delete;

    // Starts the pool if that has not been tried yet. False means no worker exists, so nothing
    // would land while the caller waits.
    bool canWait() override {
        std::lock_guard lock(mutex_);
        start();
        return !workers_.empty();
    }

    void request(const std::string& name, const std::string& path, PictureNeed need) override {
        {
            std::lock_guard lock(mutex_);
            start();
            if (auto d = findDone(name); d != done_.end()) {
                if (need < d->need) {
                    // The counts are kept by need, so the picture leaves its old count before the
                    // need changes and enters the new one after.
                    unlist(*d);
                    d->need = need;
                    list(*d);
                }
                return;
            }
            if (auto b = findBusy(name); b != busy_.end()) {
                // Asking again revives a picture dropped while it was being decoded, so the work
                // is kept.
                b->drop = false;
                if (need < b->need) {
                    // Only a change from ahead to needed now frees the single slot for decoding
                    // ahead; a change between the two ahead needs leaves the count alone.
                    aheadBusy_ -= ahead(b->need) && !ahead(need) ? 1 : 0;
                    b->need = need;
                }
                return;
            }
            for (std::size_t q = 0; q < kNeeds; ++q) {
                auto it = findQueued(q, name);
                if (it == queues_[q].end()) {
                    continue;
                }
                if (rank(need) >= q) {
                    return; // already asked for, as urgently or more
                }
                // A more urgent request moves the job to the back of the more urgent queue. Queued
                // at rank 2 and asked for at rank 1, 1 >= 2 is false, so it is erased here and
                // pushed to queue 1 below.
                queues_[q].erase(it);
                break;
            }
            queues_[rank(need)].push_back({name, path});
        }
        work_.notify_one();
    }

    // Takes one picture by name. If it is still queued, the job is withdrawn and false tells the
    // caller to decode it itself; if it is being decoded, this blocks until it lands. True can
    // also mean a failed decode, with a null surface in out.
    bool take(const std::string& name, DecodedPicture* out) override {
        std::unique_lock lock(mutex_);
        for (auto& queue : queues_) {
            if (auto it = std::find_if(queue.begin(), queue.end(), [&](const Job& j) { return j.name == name; });
                it != queue.end()) {
                queue.erase(it);
                return false;
            }
        }
        if (findBusy(name) != busy_.end()) {
            // The name is looked up afresh at each wake-up, since other landings erase from busy_
            // and move its elements. A dropped picture also ends the wait, but is then not found
            // in done_.
            landed_.wait(lock, [&] { return findBusy(name) == busy_.end(); });
        }
        auto d = findDone(name);
        if (d == done_.end()) {
            return false;
        }
        return handOver(d, lock, out);
    }

    bool takeReady(DecodedPicture* out) override {
        std::unique_lock lock(mutex_);
        if (done_.empty()) {
            return false;
        }
        // The most urgent need wins; among equals min_element returns the first, which landed
        // earliest.
        auto best = std::min_element(done_.begin(), done_.end(),
                                     [](const DecodedPicture& a, const DecodedPicture& b) { return a.need < b.need; });
        return handOver(best, lock, out);
    }

    // Hands over pictures needed now in the order they landed, blocking while some are still
    // queued or being decoded. Called until it returns false, it collects them all.
    bool takeNow(DecodedPicture* out) override {
        std::unique_lock lock(mutex_);
        if (workers_.empty()) {
            return false;
        }
        auto readyNow = [&] {
            return std::find_if(done_.begin(), done_.end(), [](const DecodedPicture& p) { return !ahead(p.need); });
        };
        // This cannot stall on the limit in pick: when that limit holds back a job needed now, a
        // decoded one is already in done_ and ends the wait.
        landed_.wait(lock, [&] { return readyNow() != done_.end() || !nowLeft(); });
        auto d = readyNow();
        if (d == done_.end()) {
            return false;
        }
        return handOver(d, lock, out);
    }

    // Decodes at most one picture on the calling thread, and only when there are no workers. The
    // lock is let go for the decode itself.
    void pump() override {
        Job job;
        PictureNeed need = PictureNeed::Now;
        {
            std::lock_guard lock(mutex_);
            if (!workers_.empty() || !pick(&job, &need)) {
                return;
            }
        }
        ++decodes_;
        DecodedPicture p = decodePictureFile(job.name, job.path, need, *budget_);
        std::lock_guard lock(mutex_);
        list(p);
        done_.push_back(std::move(p));
    }

    void dropAhead() override {
        std::lock_guard lock(mutex_);
        drop([](PictureNeed need) { return ahead(need); });
    }

    void dropAll() override {
        std::lock_guard lock(mutex_);
        drop([](PictureNeed) { return true; });
    }

    // Counts what can still be taken. With 2 decoded, 3 queued and 2 being decoded, one of them
    // dropped, the answer is 6.
    std::size_t pending() const override {
        std::lock_guard lock(mutex_);
        std::size_t n = done_.size();
        for (const auto& queue : queues_) {
            n += queue.size();
        }
        for (const Busy& b : busy_) {
            n += b.drop ? 0 : 1;
        }
        return n;
    }

    std::size_t decodeCount() const override { return decodes_.load(); }

private:
    struct Job {
        std::string name;
        std::string path;
    };
    struct Busy {
        std::string name;
        // May become more urgent during the decode, so a landing reads it here and not from the
        // worker's own copy.
        PictureNeed need;
        bool drop = false; // nobody wants it any more: freed as it lands
    };

    // Makes the pool at the first need of it. A thread the system refuses
    // leaves the pool smaller; with none, pictures are decoded on the game
    // thread. Either way one line says so.
    void start() {
        if (started_) {
            return;
        }
        // Set before any thread is tried, so a refusal is final and later calls do not ask the
        // system again.
        started_ = true;
        // SDL fills its cache of the CPU's features unguarded at first use;
        // read once here, no decoding thread races the game thread through it
        // (a lost SSE2 bit left every sound without a converter and picked
        // other blitters for the rest of the run).
        (void)SDL_HasSSE2();
        for (std::size_t i = 0; i < wanted_; ++i) {
            try {
                // The caller holds mutex_, so new workers block at the top of run until the whole
                // pool is made. If the third of 4 is refused, nothing is pushed for it and the log
                // says 2 of 4.
                workers_.push_back(starter_([this] { run(); }));
            } catch (const std::system_error& e) {
                log("pictures: the system refused a decoding thread (%s): %zu of %zu started%s", e.what(),
                    workers_.size(), wanted_, workers_.empty() ? ", decoding on the game thread" : "");
                break;
            }
        }
    }

    // The next job a decoder may start: one needed now while fewer than a
    // worker's worth of decoded ones wait to be taken; else, while nothing is
    // needed now, one ahead, one at a time and within kPicturesAheadBytes.
    bool pick(Job* job, PictureNeed* need) {
        auto& now = queues_[rank(PictureNeed::Now)];
        if (!now.empty()) {
            // Keeps decoded surfaces from piling up: with 4 workers, 4 waiting pictures hold back
            // the next start. Decodes already running still land, so the number waiting can pass
            // 4. Without workers the limit is 1.
            if (doneNow_ >= std::max<std::size_t>(workers_.size(), 1)) {
                return false;
            }
            *job = std::move(now.front());
            now.pop_front();
            *need = PictureNeed::Now;
            return true;
        }
        // The bytes are compared before the next picture's size is known, so the total may pass
        // the cap by that one picture. Failed pictures add no bytes.
        if (aheadBusy_ > 0 || (aheadDone_ > 0 && aheadDoneBytes_ >= kPicturesAheadBytes)) {
            return false;
        }
        for (PictureNeed n : {PictureNeed::NextScene, PictureNeed::AheadOfTap}) {
            auto& queue = queues_[rank(n)];
            if (!queue.empty()) {
                *job = std::move(queue.front());
                queue.pop_front();
                *need = n;
                return true;
            }
        }
        return false;
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Job job;
            PictureNeed need = PictureNeed::Now;
            // pick removes the job from its queue when it returns true, so this condition also
            // claims the work. stop_ is tested first so that no job is claimed during shutdown.
            work_.wait(lock, [&] { return stop_ || pick(&job, &need); });
            if (stop_) {
                break;
            }
            // Entered before the lock is released, so request and take find the name while it is
            // being decoded.
            busy_.push_back({job.name, need});
            aheadBusy_ += ahead(need) ? 1 : 0;
            lock.unlock();
            ++decodes_;
            DecodedPicture p = decodePictureFile(job.name, job.path, need, *budget_);
            lock.lock();
            // Looked up again because busy_ may have grown or shrunk during the decode, which
            // invalidates iterators.
            auto b = findBusy(job.name);
            // Uses the entry's need, not the local one. If a job started ahead was raised to
            // needed now, request already took aheadBusy_ from 1 to 0, and subtracting again would
            // wrap it around.
            aheadBusy_ -= ahead(b->need) ? 1 : 0;
            if (b->drop) {
                freePicture(p, *budget_);
            } else {
                p.need = b->need;
                list(p);
                done_.push_back(std::move(p));
            }
            busy_.erase(b);
            // Sent for dropped pictures too, or a take waiting for that name would sleep on.
            landed_.notify_all();
        }
        lock.unlock();
        SDL_TLSCleanup(); // the error buffer of a picture that failed
    }

    // Removes pictures whose need matches; the caller holds mutex_. A running decode cannot be
    // interrupted, so it is only marked and its surface is freed when it lands.
    template <class Which>
    void drop(Which which) {
        for (std::size_t q = 0; q < kNeeds; ++q) {
            if (which(static_cast<PictureNeed>(q))) {
                queues_[q].clear();
            }
        }
        for (auto it = done_.begin(); it != done_.end();) {
            if (which(it->need)) {
                // Must come before freePicture, which clears the surface; unlist would then count
                // no bytes and leave aheadDoneBytes_ too high.
                unlist(*it);
                freePicture(*it, *budget_);
                it = done_.erase(it);
            } else {
                ++it;
            }
        }
        for (Busy& b : busy_) {
            b.drop = b.drop || which(b.need);
        }
        work_.notify_all();
    }

    bool nowLeft() const {
        if (!queues_[rank(PictureNeed::Now)].empty()) {
            return true;
        }
        // Dropped decodes are left out because they never reach done_, so takeNow would wait for
        // them in vain.
        return std::any_of(busy_.begin(), busy_.end(), [](const Busy& b) { return !ahead(b.need) && !b.drop; });
    }

    // The counts of decoded pictures waiting, by need.
    void list(const DecodedPicture& p) {
        if (ahead(p.need)) {
            ++aheadDone_;
            aheadDoneBytes_ += p.surface != nullptr ? p.bytes : 0;
        } else {
            ++doneNow_;
        }
    }
    // Undoes list, so need, surface and bytes must be the same as when the picture was listed.
    void unlist(const DecodedPicture& p) {
        if (ahead(p.need)) {
            --aheadDone_;
            aheadDoneBytes_ -= p.surface != nullptr ? p.bytes : 0;
        } else {
            --doneNow_;
        }
    }

    // Gives a decoded picture to the cache and wakes a worker: the room it
    // held ahead is free again.
    bool handOver(std::deque<DecodedPicture>::iterator d, std::unique_lock<std::mutex>& lock, DecodedPicture* out) {
        *out = std::move(*d);
        // Reads from out because the element in done_ has been moved from. The surface and its
        // reservation now belong to the taker.
        unlist(*out);
        done_.erase(d);
        lock.unlock();
        work_.notify_one();
        return true;
    }
    std::deque<DecodedPicture>::iterator findDone(const std::string& name) {
        return std::find_if(done_.begin(), done_.end(), [&](const DecodedPicture& p) { return p.name == name; });
    }
    std::vector<Busy>::iterator findBusy(const std::string& name) {
        return std::find_if(busy_.begin(), busy_.end(), [&](const Busy& b) { return b.name == name; });
    }
    std::deque<Job>::iterator findQueued(std::size_t q, const std::string& name) {
        return std::find_if(queues_[q].begin(), queues_[q].end(), [&](const Job& j) { return j.name == name; });
    }

    std::shared_ptr<PictureBudget> budget_;
    const std::size_t wanted_;
    ThreadStarter starter_;
    std::atomic<std::size_t> decodes_{0};

    // Guards the lists, counts and flags below, and workers_ while the pool runs. The budget's own
    // lock may be taken while this one is held, never the other way round.
    mutable std::mutex mutex_;
    // Workers wait for work; the game thread waits for pictures to land. Apart,
    // so a landing does not wake every idle worker.
    std::condition_variable work_;
    std::condition_variable landed_;
    std::array<std::deque<Job>, kNeeds> queues_;
    std::deque<DecodedPicture> done_;
    std::vector<Busy> busy_;
    std::size_t doneNow_ = 0;
    std::size_t aheadDone_ = 0;
    std::size_t aheadDoneBytes_ = 0;
    // At most 1, since pick starts nothing ahead while it is above zero.
    std::size_t aheadBusy_ = 0;
    bool stop_ = false;
    bool started_ = false;
    std::vector<std::thread> workers_;
};

} // namespace

// No thread is made here; the first request or canWait does that. An empty starter means plain
// std::thread.
std::unique_ptr<PictureDecoder> makeWorkerPictureDecoder(std::shared_ptr<PictureBudget> budget, std::size_t threads,
                                                         ThreadStarter starter) {
    return std::make_unique<WorkerDecoder>(std::move(budget), threads, std::move(starter));
}

std::size_t defaultPictureThreads() {
    // hardware_concurrency may return 0 when it cannot tell, which gives 1 thread here; 16 gives
    // 8.
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

} // namespace eng
