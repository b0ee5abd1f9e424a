/*
 * Keeps a pointer to the one live application, set on construction and cleared on destruction, so
 * instance() returns null when there is none.
 */
#include "engine/application.hpp"

#include <cassert>

namespace eng {
namespace {
Application* g_app = nullptr;
}

Application::Application() {
    assert(g_app == nullptr && "only one Application may exist");
    g_app = this;
}

Application::~Application() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

void Application::setAnimationInterval(float) {}

void Application::initGLContextAttrs() {}

Application* Application::instance() {
    return g_app;
}

} // namespace eng
