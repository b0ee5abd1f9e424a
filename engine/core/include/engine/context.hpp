// What nodes load and draw with: the engine's services, handed to the node
// factories explicitly, so that no node reaches for a process-wide engine.
// The engine owns one and keeps it current (the view, renderer and texture
// cache come with a view); it outlives every node made with it, because the
// engine destroys its scenes before its services.
#pragma once

#include "engine/geometry.hpp"

#include <memory>

namespace eng {

class Audio;
class Files;
class ParticleLibrary;
class PngSaver;
class Renderer;
class TextureCache;
class View;

struct Context {
    Files* files = nullptr;
    Audio* audio = nullptr;
    View* view = nullptr;                 // null until a view is set
    TextureCache* textures = nullptr;     // null until a view is set
    ParticleLibrary* particles = nullptr; // particle descriptions read so far
    PngSaver* pngSaver = nullptr;         // where photos become PNG files
    // Capture targets keep a weak reference: they know when it is gone.
    std::shared_ptr<Renderer> renderer; // null until a view is set

    // The view's sizes and mapping (zero, or unchanged, without a view).
    Size winSize() const;
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    Vec2 convertToGL(Vec2 viewPoint) const;
};

} // namespace eng
