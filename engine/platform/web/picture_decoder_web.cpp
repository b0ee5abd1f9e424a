// The page decodes pictures on the game thread: a build's in its own loads,
// those wanted ahead one a frame. Pictures whose files are still on their
// way (the page fetches most of them after the first frame) wait here until
// they arrive; meanwhile the page's loop holds touches, so a tap never opens
// a scene whose pictures are not there yet.
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/picture_pipeline.hpp"
#include "pictures_on_the_way.hpp"

#include <algorithm>

namespace eng {
namespace {

class PageDecoder;
PageDecoder* livePageDecoder = nullptr;

bool onItsWay(const std::string& name) {
    Engine* engine = Engine::get();
    return engine != nullptr && engine->files().onItsWay(name);
}

class PageDecoder final : public PictureDecoder {
public:
    explicit PageDecoder(std::shared_ptr<PictureBudget> budget)
        : inner_(makeWorkerPictureDecoder(std::move(budget), 0)) {
        livePageDecoder = this;
    }
    ~PageDecoder() override {
        if (livePageDecoder == this) {
            livePageDecoder = nullptr;
        }
    }
    PageDecoder(const PageDecoder&) = delete;
    PageDecoder& operator=(const PageDecoder&) = delete;

    bool canWait() override { return inner_->canWait(); }

    void request(const std::string& name, const std::string& path, PictureNeed need) override {
        if (!onItsWay(name)) {
            inner_->request(name, path, need);
            return;
        }
        auto it = find(name);
        if (it == parked_.end()) {
            parked_.push_back({name, path, need});
        } else if (need < it->need) {
            it->need = need;
        }
    }

    bool take(const std::string& name, DecodedPicture* out) override {
        if (auto it = find(name); it != parked_.end()) {
            parked_.erase(it); // the caller loads it itself
            return false;
        }
        return inner_->take(name, out);
    }
    bool takeReady(DecodedPicture* out) override { return inner_->takeReady(out); }
    bool takeNow(DecodedPicture* out) override { return inner_->takeNow(out); }

    void pump() override {
        // Those that arrived go on to be decoded, most urgent first.
        std::stable_sort(parked_.begin(), parked_.end(), [](const Parked& a, const Parked& b) { return a.need < b.need; });
        for (auto it = parked_.begin(); it != parked_.end();) {
            if (onItsWay(it->name)) {
                ++it;
            } else {
                inner_->request(it->name, it->path, it->need);
                it = parked_.erase(it);
            }
        }
        inner_->pump();
    }

    void dropAhead() override {
        parked_.erase(std::remove_if(parked_.begin(), parked_.end(),
                                     [](const Parked& p) { return p.need != PictureNeed::Now; }),
                      parked_.end());
        inner_->dropAhead();
    }
    void dropAll() override {
        parked_.clear();
        inner_->dropAll();
    }
    std::size_t pending() const override { return inner_->pending() + parked_.size(); }
    std::size_t decodeCount() const override { return inner_->decodeCount(); }

    std::size_t waiting() const { return parked_.size(); }
    const std::string& firstWaiting() const { return parked_.front().name; }

private:
    struct Parked {
        std::string name;
        std::string path;
        PictureNeed need;
    };
    std::vector<Parked>::iterator find(const std::string& name) {
        return std::find_if(parked_.begin(), parked_.end(), [&](const Parked& p) { return p.name == name; });
    }

    std::unique_ptr<PictureDecoder> inner_;
    std::vector<Parked> parked_;
};

} // namespace

std::unique_ptr<PictureDecoder> makePlatformPictureDecoder(std::shared_ptr<PictureBudget> budget) {
    return std::make_unique<PageDecoder>(std::move(budget));
}

std::size_t picturesOnTheirWay(std::string* first) {
    if (livePageDecoder == nullptr || livePageDecoder->waiting() == 0) {
        return 0;
    }
    if (first != nullptr) {
        *first = livePageDecoder->firstWaiting();
    }
    return livePageDecoder->waiting();
}

} // namespace eng
