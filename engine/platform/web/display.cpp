// A browser always has its display: the page, whose tab shows the page's
// own icon, not the window's. Its GPU is WebGL, read here directly.
#include "core/platform_seam.hpp"
#include "engine/platform.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdint>

namespace eng {
namespace {

// clang-format off
// Reads rows of the texture bound now (a render target's) through a
// framebuffer of its own, made once per texture: switching SDL's target
// re-attached the texture and checked the framebuffer, waiting on the GPU,
// at every band. The page's framebuffer binding is left as it was.
EM_JS(int, readBoundTextureRows, (std::uintptr_t key, int firstRow, int rows, int width, unsigned char* rgba), {
    var gl = typeof GLctx === "object" ? GLctx : null;
    var texture = gl ? gl.getParameter(gl.TEXTURE_BINDING_2D) : null;
    if (!texture) {
        return 0;
    }
    var kept = Module["targetReads"] || (Module["targetReads"] = {});
    var read = kept[key];
    var before = gl.getParameter(gl.FRAMEBUFFER_BINDING);
    if (!read || read.texture !== texture) {
        if (read) {
            gl.deleteFramebuffer(read.framebuffer);
        }
        delete kept[key];
        var made = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, made);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) {
            gl.bindFramebuffer(gl.FRAMEBUFFER, before);
            gl.deleteFramebuffer(made);
            return 0;
        }
        read = kept[key] = { texture: texture, framebuffer: made };
    } else {
        gl.bindFramebuffer(gl.FRAMEBUFFER, read.framebuffer);
    }
    // No getError after it: one more wait on the GPU, for a read the checks above make valid.
    gl.readPixels(0, firstRow, width, rows, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8.subarray(rgba, rgba + width * rows * 4));
    gl.bindFramebuffer(gl.FRAMEBUFFER, before);
    return 1;
});

EM_JS(void, forgetTextureReads, (std::uintptr_t key), {
    var kept = Module["targetReads"];
    if (kept && kept[key]) {
        if (typeof GLctx === "object" && GLctx) {
            GLctx.deleteFramebuffer(kept[key].framebuffer);
        }
        delete kept[key];
    }
});
// clang-format on

} // namespace

bool reportMissingDisplay(const RunOptions& /*options*/) {
    return false;
}

namespace platform {

bool windowShowsIcon() {
    return false;
}

bool windowOpensWithOpenGL() {
    return true;
}

bool readTargetRows(SDL_Renderer* renderer, SDL_Texture* texture, int firstRow, int rows, int width,
                    unsigned char* rgba) {
    if (renderer == nullptr || texture == nullptr) {
        return false;
    }
    // Binding it flushes SDL's drawing that uses it; SDL knows what is bound.
    float w = 0.f, h = 0.f;
    if (SDL_GL_BindTexture(texture, &w, &h) != 0) {
        return false;
    }
    const int read = readBoundTextureRows(reinterpret_cast<std::uintptr_t>(texture), firstRow, rows, width, rgba);
    SDL_GL_UnbindTexture(texture);
    return read != 0;
}

void forgetTarget(SDL_Texture* texture) {
    forgetTextureReads(reinterpret_cast<std::uintptr_t>(texture));
}

} // namespace platform
} // namespace eng
