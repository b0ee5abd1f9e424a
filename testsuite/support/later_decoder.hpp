// A picture decoder for tests that delivers later, as a browser's does.
#pragma once

#include "engine/picture_pipeline.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// A decoder of the kind a browser has: it cannot be waited for and hands
// over its pictures some frames after they were asked for (three unless
// told otherwise), each frame being a pump().
class LaterDecoder final : public eng::PictureDecoder {
public:
    // The budget is shared, so it stays alive for the release calls that dropAll makes from the
    // destructor.
    explicit LaterDecoder(std::shared_ptr<eng::PictureBudget> budget, int frames = 3)
        : budget_(std::move(budget)), frames_(frames) {}
    ~LaterDecoder() override { dropAll(); }
    LaterDecoder(const LaterDecoder&) = delete;
    LaterDecoder& operator=(const LaterDecoder&) = delete;

    bool canWait() override { return false; }
    void request(const std::string& name, const std::string& path, eng::PictureNeed need) override {
        // Both lists are searched by name alone, so asking again while a picture is waiting or
        // decoded changes nothing: the first path, need and countdown stand. Once taken or
        // dropped, the name can be requested anew.
        auto asked = [&](const auto& list) {
            return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.name == name; });
        };
        if (!asked(jobs_) && !asked(ready_)) {
            jobs_.push_back({name, path, need, frames_});
        }
    }
    bool take(const std::string& name, eng::DecodedPicture* out) override {
        for (auto it = ready_.begin(); it != ready_.end(); ++it) {
            if (it->name == name) {
                *out = std::move(*it);
                // Out of the list, the picture is no longer freed or released by dropAll; its
                // surface and budget bytes pass to the caller.
                ready_.erase(it);
                return true;
            }
        }
        // Forgetting the job keeps a later pump from decoding the same picture a second time.
        std::erase_if(jobs_, [&](const Job& j) { return j.name == name; }); // the caller decodes it
        return false;
    }
    bool takeReady(eng::DecodedPicture* out) override {
        if (ready_.empty()) {
            return false;
        }
        *out = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }
    bool takeNow(eng::DecodedPicture*) override { return false; }
    void pump() override {
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            // With frames_ at 3 the count goes 2, 1, 0, so the third pump after the request
            // decodes. A value of 1 or less decodes on the first.
            if (--it->framesLeft > 0) {
                ++it;
                continue;
            }
            // Counts decodes started here, whatever their result, and is not reset by dropping.
            ++decodes_;
            ready_.push_back(eng::decodePictureFile(it->name, it->path, it->need, *budget_));
            it = jobs_.erase(it);
        }
    }
    void dropAhead() override { dropAll(); }
    void dropAll() override {
        jobs_.clear();
        for (eng::DecodedPicture& p : ready_) {
            SDL_FreeSurface(p.surface);
            // Waiting jobs hold no surface, but decoded pictures do, and their bytes must go back
            // to the budget shared with others.
            budget_->release(p.bytes);
            p.surface = nullptr;
        }
        ready_.clear();
    }
    // A picture counts from its request until it is taken or dropped, decoded or not.
    std::size_t pending() const override { return jobs_.size() + ready_.size(); }
    std::size_t decodeCount() const override { return decodes_; }

private:
    struct Job {
        std::string name;
        std::string path;
        eng::PictureNeed need;
        int framesLeft;
    };
    std::shared_ptr<eng::PictureBudget> budget_;
    int frames_;
    std::vector<Job> jobs_;
    std::deque<eng::DecodedPicture> ready_;
    std::size_t decodes_ = 0;
};

} // namespace testkit
