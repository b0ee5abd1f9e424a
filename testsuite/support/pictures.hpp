// Small pictures made on the fly for engine tests: flat colour rectangles
// written as PNG into a resource folder of the test's own.
#pragma once

#include "engine/geometry.hpp"
#include "support/headless.hpp"

#include <string>

namespace testkit {

// Writes a w x h PNG of one colour to dir/name.
void writeSolidPng(const std::string& dir, const std::string& name, int w, int h, eng::Color4B color);
// Writes arbitrary bytes (for broken files).
void writeBytes(const std::string& path, const std::string& bytes);

// A resource folder with a few pictures: "red.png" 40x20, "blue.png" 20x40,
// "green.png" 10x10, "half.png" 16x16 at alpha 128, "corrupt.png" (not a
// picture) and "empty.png" (no bytes).
class TestPictures {
public:
    TestPictures();
    const std::string& dir() const { return dir_.path(); }

private:
    TempDir dir_;
};

} // namespace testkit
