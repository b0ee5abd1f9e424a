// Paces a display's refreshes to the game's frame interval: a display faster
// than the interval (90, 120, 144 Hz) gets every second or third refresh
// drawn, no more frames than intervals over any stretch of time (give or
// take one after a late refresh); a refresh a little early or late (the
// browser's jitter) is still drawn.
#pragma once

namespace eng {

class FramePacer {
public:
    // How early, as a share of the interval, a refresh may come and still
    // be drawn: under half a 120 Hz refresh, over the browser's jitter.
    static constexpr double kEarly = 0.25;

    // True when a refresh at `nowMs` should draw a frame; it then counts as drawn.
    bool due(double nowMs, double intervalMs);
    // The next refresh draws (after a pause: no slot is owed from before).
    void restart() { started_ = false; }

private:
    bool started_ = false;
    double next_ = 0.0; // when the next frame is due
};

} // namespace eng
