// Small value types shared by every engine module: points, sizes, rectangles,
// colours and the axis-aligned transform that nodes compose.
#pragma once

#include <algorithm>
#include <cstdint>

namespace eng {

struct Vec2 {
    float x = 0.f;
    float y = 0.f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Size {
    float width = 0.f;
    float height = 0.f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin; // lower-left corner (y up)
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }

    // Edges count as inside, so a tap on a button's border still hits it.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool intersects(const Rect& o) const {
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Scale then translate, per axis. Nodes never rotate, so this is all a scene
// graph transform needs; it composes and inverts exactly.
struct Transform {
    float sx = 1.f, sy = 1.f; // scale
    float tx = 0.f, ty = 0.f; // translation

    constexpr Vec2 apply(Vec2 p) const { return {sx * p.x + tx, sy * p.y + ty}; }

    // (this * local)(p) == this->apply(local.apply(p))
    constexpr Transform operator*(const Transform& local) const {
        return {sx * local.sx, sy * local.sy, sx * local.tx + tx, sy * local.ty + ty};
    }

    // A zero scale has no inverse; the caller gets the origin-collapsing result.
    constexpr Transform inverse() const {
        const float ix = sx != 0.f ? 1.f / sx : 0.f;
        const float iy = sy != 0.f ? 1.f / sy : 0.f;
        return {ix, iy, -tx * ix, -ty * iy};
    }

    // Image of an axis-aligned rectangle (handles negative scales).
    constexpr Rect applyRect(const Rect& r) const {
        const Vec2 a = apply(r.origin);
        const Vec2 b = apply({r.maxX(), r.maxY()});
        const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
    }
};

} // namespace eng
