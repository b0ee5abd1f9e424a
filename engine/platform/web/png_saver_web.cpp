// The page's photos: the browser's own PNG encoder in a worker of the page
// (photo-worker.js), so the frame of the tap only draws the picture; its
// rows go to the page as the GPU reads them, a band a frame, and on to the
// worker whole. The PNG comes back between frames and is written, and the
// host told, in later frames. A browser whose workers cannot encode (no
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
// The page's side of the photos, one entry for its steps:
//   op 0  readies the encoder: its worker is made in a task of its own right
//         after this frame (making it took a slow phone's frame), at the
//         first photo only: the title and the carousel never fetch it;
//   op 1  room for picture `a`'s rows, R, G, B, A bytes as the GPU reads
//         them, in a buffer the page owns (0: no encoder to gather for);
//   op 2  its rows [firstRow, firstRow + rows) from `pixels`, in order
//         (0: not the rows it holds; they are dropped);
//   op 3  hands photo `a` over: picture `b`'s gathered rows, whole, moved to
//         the worker with no copy (0 when the page has not all of them), or
//         with `b` 0 a copy of the RGB picture at `pixels`;
//   op 4  lets go of picture `a`'s rows (it will not be handed over).
// Messages sent before the worker has loaded wait for it. 0: no encoder.
EM_JS(int, photoPage, (int op, unsigned a, unsigned b, const std::uint8_t* pixels, int width, int height, int firstRow, int rows), {
    function encoder() {
        var made = Module["photoEncoder"];
        if (made !== undefined) {
            return made;
        }
        made = null;
        try {
            if (typeof Worker !== "function" || typeof OffscreenCanvas !== "function" ||
                typeof OffscreenCanvas.prototype.convertToBlob !== "function") {
                throw new Error("this browser has no OffscreenCanvas.convertToBlob");
            }
            made = new Worker("photo-worker.js");
            made.onmessage = function (e) {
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
            made.onerror = function (e) {
                e.preventDefault();
                Module["photoEncoder"] = null;
                Module["ccall"]("dressup_photo_failed", null, ["number", "number", "string"],
                                [Module["photoEncoding"] >>> 0, 1, "its worker failed: " + (e.message || "it did not load")]);
            };
        } catch (e) {
            Module["ccall"]("dressup_photo_unavailable", null, ["string"], [String((e && e.message) || e)]);
            made = null;
        }
        Module["photoEncoder"] = made;
        return made;
    }
    if (op === 0) {
        if (Module["photoEncoder"] === undefined && !Module["photoEncoderDue"]) {
            Module["photoEncoderDue"] = true;
            setTimeout(function () { encoder(); }, 0);
        }
        return 1;
    }
    var held = Module["photoRows"] || (Module["photoRows"] = {});
    if (op === 1) {
        if (Module["photoEncoder"] === null) {
            return 0; // photos are made in the game here: nothing to gather for
        }
        held[a] = { width: width, height: height, rows: 0, rgba: new Uint8Array(width * height * 4) };
        return 1;
    }
    if (op === 2) {
        var g = held[a];
        if (!g || g.rows !== firstRow || firstRow + rows > g.height) {
            delete held[a];
            return 0;
        }
        var band = g.width * 4;
        g.rgba.set(HEAPU8.subarray(pixels, pixels + band * rows), band * firstRow);
        g.rows += rows;
        return 1;
    }
    if (op === 4) {
        delete held[a];
        return 1;
    }
    var mine = b !== 0 ? held[b] : null;
    delete held[b];
    var made = encoder();
    if (!made) {
        return 0;
    }
    if (b !== 0) {
        if (!mine || mine.rows !== mine.height || mine.width !== width || mine.height !== height) {
            return 0;
        }
        Module["photoEncoding"] = a;
        made.postMessage({ ticket: a, width: width, height: height, rgba: mine.rgba.buffer }, [mine.rgba.buffer]);
        return 1;
    }
    var rgb = HEAPU8.slice(pixels, pixels + width * height * 3);
    Module["photoEncoding"] = a;
    made.postMessage({ ticket: a, width: width, height: height, rgb: rgb.buffer }, [rgb.buffer]);
    return 1;
});
// clang-format on

class PagePngSaver final : public PngSaver {
public:
    PagePngSaver()
        : queue_(
              [](unsigned ticket, const Image& image, unsigned gathered) {
                  return photoPage(3, ticket, gathered, image.rgb.data(), image.width, image.height, 0, 0) != 0;
              },
              [] { photoPage(0, 0, 0, nullptr, 0, 0, 0, 0); },
              QueuedPngSaver::Gather{
                  [](unsigned picture, int width, int height) {
                      return photoPage(1, picture, 0, nullptr, width, height, 0, 0) != 0;
                  },
                  [](unsigned picture, int firstRow, int rows, const std::uint8_t* rgba) {
                      return photoPage(2, picture, 0, rgba, 0, 0, firstRow, rows) != 0;
                  },
                  [](unsigned picture) { photoPage(4, picture, 0, nullptr, 0, 0, 0, 0); }}) {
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
    bool pump() override { return queue_.pump(); }
    bool takeQuietFrame() override { return queue_.takeQuietFrame(); }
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
// The page has no encoder off the game thread (said once, with why).
EMSCRIPTEN_KEEPALIVE void dressup_photo_unavailable(const char* why) {
    if (eng::pageSaver != nullptr) {
        eng::pageSaver->noEncoder(why != nullptr ? why : "no reason given");
    }
}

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
