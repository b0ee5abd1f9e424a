// The page's photos: the browser's own PNG encoder in a worker of the page
// (photo-worker.js), so the frame of the tap only draws the picture and reads
// its pixels. The PNG comes back between frames and is written, and the host
// told, in the next frame. A browser whose workers cannot encode (no
// OffscreenCanvas there) has its photos encoded in the tap, as before.
#include "engine/png_saver_queue.hpp"

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace eng {
namespace {

QueuedPngSaver* pageSaver = nullptr;
std::unique_ptr<std::uint8_t[]> arriving; // the PNG the page is copying in
std::size_t arrivingSize = 0;

// clang-format off
// The worker is made at the first photo, in a frame while the photo waits to
// be read (a null picture only makes it): the title and the carousel never
// fetch it. Messages sent before it has loaded wait for it.
EM_JS(int, handPhotoToPage, (unsigned ticket, const std::uint8_t* rgb, int width, int height), {
    var encoder = Module["photoEncoder"];
    if (encoder === undefined) {
        encoder = null;
        try {
            if (typeof Worker !== "function" || typeof OffscreenCanvas !== "function" ||
                typeof OffscreenCanvas.prototype.convertToBlob !== "function") {
                throw new Error("this browser has no OffscreenCanvas.convertToBlob");
            }
            encoder = new Worker("photo-worker.js");
            encoder.onmessage = function (e) {
                var m = e.data || {};
                if (m.png instanceof ArrayBuffer && m.png.byteLength > 0) {
                    var at = Module["_dressup_photo_buffer"](m.png.byteLength);
                    if (at) {
                        HEAPU8.set(new Uint8Array(m.png), at);
                        Module["_dressup_photo_encoded"](m.ticket, m.png.byteLength);
                        return;
                    }
                    m.error = "no memory for the PNG";
                }
                Module["ccall"]("dressup_photo_failed", null, ["number", "number", "string"],
                                [m.ticket >>> 0, m.cannot ? 1 : 0, String(m.cannot || m.error || "no PNG came back")]);
            };
            // The script did not load (offline without it, say) or threw.
            encoder.onerror = function (e) {
                e.preventDefault();
                Module["photoEncoder"] = null;
                Module["ccall"]("dressup_photo_failed", null, ["number", "number", "string"],
                                [Module["photoEncoding"] >>> 0, 1, "its worker failed: " + (e.message || "it did not load")]);
            };
        } catch (e) {
            console.log("photo: " + e);
            encoder = null;
        }
        Module["photoEncoder"] = encoder;
    }
    if (!encoder) {
        return 0;
    }
    if (!rgb) {
        return 1;
    }
    var pixels = HEAPU8.slice(rgb, rgb + width * height * 3);
    Module["photoEncoding"] = ticket;
    encoder.postMessage({ ticket: ticket, width: width, height: height, rgb: pixels.buffer }, [pixels.buffer]);
    return 1;
});
// clang-format on

class PagePngSaver final : public PngSaver {
public:
    PagePngSaver()
        : queue_(
              [](unsigned ticket, const Image& image) {
                  return handPhotoToPage(ticket, image.rgb.data(), image.width, image.height) != 0;
              },
              [] { handPhotoToPage(0, nullptr, 0, 0); }) {
        pageSaver = &queue_;
    }
    ~PagePngSaver() override {
        if (pageSaver == &queue_) {
            pageSaver = nullptr;
        }
    }
    PagePngSaver(const PagePngSaver&) = delete;
    PagePngSaver& operator=(const PagePngSaver&) = delete;

    void save(Image image, std::string path, Done done) override {
        queue_.save(std::move(image), std::move(path), std::move(done));
    }
    void saveTarget(std::unique_ptr<RenderTarget> target, std::string path, Done done) override {
        queue_.saveTarget(std::move(target), std::move(path), std::move(done));
    }
    void pump() override { queue_.pump(); }
    std::size_t pending() const override { return queue_.pending(); }

private:
    QueuedPngSaver queue_;
};

} // namespace

std::unique_ptr<PngSaver> makePlatformPngSaver() {
    return std::make_unique<PagePngSaver>();
}

} // namespace eng

extern "C" {

// Room for a PNG of `size` bytes the page copies in before dressup_photo_encoded.
// Left unfilled (the page fills it): zeroing it byte by byte took longer than
// the copy in the size-optimised build.
EMSCRIPTEN_KEEPALIVE std::uint8_t* dressup_photo_buffer(int size) {
    eng::arriving.reset();
    eng::arrivingSize = 0;
    if (size <= 0 || size > (64 << 20)) {
        return nullptr;
    }
    eng::arriving.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    eng::arrivingSize = eng::arriving ? static_cast<std::size_t>(size) : 0;
    return eng::arriving.get();
}

// The worker's PNG of photo `ticket` is in the buffer; written in the next frame.
EMSCRIPTEN_KEEPALIVE void dressup_photo_encoded(unsigned ticket, int size) {
    std::vector<std::uint8_t> png;
    if (eng::arriving && size > 0 && static_cast<std::size_t>(size) == eng::arrivingSize) {
        png.assign(eng::arriving.get(), eng::arriving.get() + eng::arrivingSize); // a plain copy
    }
    eng::arriving.reset();
    eng::arrivingSize = 0;
    if (eng::pageSaver != nullptr) {
        eng::pageSaver->encoded(ticket, std::move(png), "the PNG came back short");
    }
}

// The worker made no PNG of photo `ticket`: it failed on this one, or (cannot)
// it cannot encode in this browser at all.
EMSCRIPTEN_KEEPALIVE void dressup_photo_failed(unsigned ticket, int cannot, const char* why) {
    if (eng::pageSaver == nullptr) {
        return;
    }
    const std::string reason = why != nullptr ? why : "no reason given";
    if (cannot != 0) {
        eng::pageSaver->cannotEncode(ticket, reason);
    } else {
        eng::pageSaver->encoded(ticket, {}, reason);
    }
}

} // extern "C"
