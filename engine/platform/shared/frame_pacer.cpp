#include "engine/frame_pacer.hpp"

namespace eng {

bool FramePacer::due(double nowMs, double intervalMs) {
    const double early = intervalMs * kEarly;
    if (!started_) {
        started_ = true;
        next_ = nowMs + intervalMs;
        return true;
    }
    if (nowMs < next_ - early) {
        return false;
    }
    // The slots keep their grid, so one late refresh does not push the next
    // one out; after a stall longer than a slot the grid starts again from
    // now instead of owing frames that would run back to back.
    next_ += intervalMs;
    if (next_ < nowMs - early) {
        next_ = nowMs + intervalMs;
    }
    return true;
}

} // namespace eng
