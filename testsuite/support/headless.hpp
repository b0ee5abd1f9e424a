// A headless engine for tests: software renderer into a surface, dummy audio,
// the game's resource folder, a fresh writable directory, and the log lines
// and audio calls recorded. Time advances only in fixed 1/60 s frames.
#pragma once

#include "engine/engine.hpp"
#include "engine/geometry.hpp"

#include <memory>
#include <string>
#include <vector>

namespace testkit {

class HeadlessEngine {
public:
    // A frame of width x height pixels; with fixedHeight the design
    // resolution is set to 768 x 1024 with the fixed-height fit.
    explicit HeadlessEngine(int width = 768, int height = 1024, bool fixedHeight = true,
                            std::string resourceDir = DRESSUP_RESOURCES);
    ~HeadlessEngine();

    eng::Engine& engine() { return *engine_; }
    eng::Engine* operator->() { return engine_.get(); }

    // Whole 1/60 s frames (Engine::frame: input, game time, drawing).
    void frames(int count);
    void seconds(double s); // round(s * 60) frames

    // Input in view pixels (origin top left, y down), each posted for the
    // frame that follows it.
    void down(eng::Vec2 px, int id = 0);
    void move(eng::Vec2 px, int id = 0);
    void up(eng::Vec2 px, int id = 0);
    void tap(eng::Vec2 px, int id = 0); // down, frame, up, frame
    void back();                        // Back key released, then one frame
    // The view pixel that shows a design point.
    eng::Vec2 toView(eng::Vec2 designPoint) const;
    void tapDesign(eng::Vec2 designPoint) { tap(toView(designPoint)); }

    // What was logged / played since the last clear.
    std::vector<std::string> logs;
    std::vector<std::string> audioEvents;
    void clearRecords();
    bool logged(const std::string& line) const;
    int countAudio(const std::string& event) const;

    // The pixel at (x, y) of the last drawn frame (origin top left).
    eng::Color4B pixel(int x, int y) const;

    const std::string& writableDir() const { return writableDir_; }

private:
    std::unique_ptr<eng::Engine> engine_;
    std::string writableDir_;
};

// A fresh, empty temporary directory, removed with its files on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace testkit
