/*
 * Drives an engine from test code and keeps what it logs and plays. Construction brings up SDL,
 * hooks the log sink, then gives the engine its folders, audio and view. Input helpers post an
 * event and run a frame, so its effects can be checked as soon as the call returns. The log sink
 * is shared by the whole process, so the engine built last receives the lines.
 */
#include "support/headless.hpp"

#include "engine/input.hpp"
#include "engine/log.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace testkit {

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so it needs a writable buffer; on failure path_ stays
    // empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "twirl-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) {
        path_ = made;
    }
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        std::error_code ec;
        // A test may have left the folder read-only, which would stop its entries from being
        // deleted. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
}

namespace {
TempDir& sharedWritableRoot() {
    // Static, so the root outlives each engine and is removed at process exit.
    static TempDir dir;
    return dir;
}
} // namespace

HeadlessEngine::HeadlessEngine(int width, int height, bool fixedHeight, std::string resourceDir) {
    // Must come before SDL_Init, which would otherwise install its own SIGINT and SIGTERM
    // handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        SDL_InitSubSystem(SDL_INIT_AUDIO);
    }
    IMG_Init(IMG_INIT_PNG);
    // Hooked before the engine exists, so lines logged while it is being built are kept too.
    eng::setLogSink([this](const std::string& line) { logs.push_back(line); });

    // A fresh writable folder for every engine.
    static int counter = 0;
    writableDir_ = sharedWritableRoot().path() + "/w" + std::to_string(++counter);
    std::filesystem::create_directories(writableDir_);

    engine_ = std::make_unique<eng::Engine>();
    engine_->files().setResourceDir(std::move(resourceDir));
    engine_->files().setWritableDir(writableDir_);
    engine_->audio().setObserver([this](const std::string& e) { audioEvents.push_back(e); });
    engine_->audio().open();
    engine_->setView(eng::View::createHeadless(width, height));
    if (fixedHeight) {
        engine_->view()->setDesignResolution(768, 1024, eng::FitPolicy::FixedHeight);
    }
}

HeadlessEngine::~HeadlessEngine() {
    // The engine goes first, while the sink can still write to logs; the sink is then cleared
    // because it captures this.
    engine_.reset();
    eng::setLogSink({});
}

void HeadlessEngine::frames(int count) {
    for (int i = 0; i < count; ++i) {
        engine_->frame(1.f / 60.f);
    }
}

void HeadlessEngine::seconds(double s) {
    // Rounds to the nearest frame: 0.5 s gives 30 frames, 0.01 s (0.6 of a frame) gives 1.
    frames(static_cast<int>(std::lround(s * 60.0)));
}

void HeadlessEngine::down(eng::Vec2 px, int id) {
    engine_->post(eng::InputEvent::touch(eng::InputEvent::Kind::TouchBegan, id, px));
    frames(1);
}

void HeadlessEngine::move(eng::Vec2 px, int id) {
    engine_->post(eng::InputEvent::touch(eng::InputEvent::Kind::TouchMoved, id, px));
    frames(1);
}

void HeadlessEngine::up(eng::Vec2 px, int id) {
    engine_->post(eng::InputEvent::touch(eng::InputEvent::Kind::TouchEnded, id, px));
    frames(1);
}

void HeadlessEngine::tap(eng::Vec2 px, int id) {
    down(px, id);
    up(px, id);
}

void HeadlessEngine::back() {
    // Press and release are both queued before the one frame, unlike tap, which gives each its
    // own.
    engine_->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyPressed, eng::KeyCode::Back));
    engine_->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyReleased, eng::KeyCode::Back));
    frames(1);
}

eng::Vec2 HeadlessEngine::toView(eng::Vec2 designPoint) const {
    return engine_->view()->convertToView(designPoint);
}

void HeadlessEngine::clearRecords() {
    logs.clear();
    audioEvents.clear();
}

bool HeadlessEngine::logged(const std::string& line) const {
    for (const auto& l : logs) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

int HeadlessEngine::countAudio(const std::string& event) const {
    int n = 0;
    for (const auto& e : audioEvents) {
        n += e == event ? 1 : 0;
    }
    return n;
}

eng::Color4B HeadlessEngine::pixel(int x, int y) const {
    SDL_Renderer* r = engine_->view()->renderer();
    SDL_Rect one{x, y, 1, 1};
    Uint32 value = 0;
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &value, 4);
    // ARGB8888 holds alpha in the top byte: 0xff102030 gives red 0x10, green 0x20, blue 0x30,
    // alpha 0xff.
    return eng::Color4B{static_cast<std::uint8_t>((value >> 16) & 0xff), static_cast<std::uint8_t>((value >> 8) & 0xff),
                        static_cast<std::uint8_t>(value & 0xff), static_cast<std::uint8_t>((value >> 24) & 0xff)};
}

} // namespace testkit
