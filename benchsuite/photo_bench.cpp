// The photo, from the touch to the file renamed into place, against drawing
// the same picture with bare SDL calls, reading it back and a bare libpng
// encode (level 1, no row filter); and our PNG writer against IMG_SavePNG.
#include "bench_support.hpp"

#include "engine/capture.hpp"
#include "engine/sprite.hpp"
#include "scenes/dressup/DressUpScene.hpp"

#include <SDL_image.h>
#include <png.h>

#include <cstdio>
#include <filesystem>

namespace {

// Libpng leaves by longjmp on error: no C++ objects with destructors here.
bool barePngWrite(const char* path, const unsigned char* rgb, int width, int height) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Pixels of a PNG file as RGB24 rows (empty when it cannot be read).
std::vector<unsigned char> pngPixels(const std::string& path, int* w, int* h) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (raw == nullptr) {
        return {};
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(raw);
    if (s == nullptr) {
        return {};
    }
    std::vector<unsigned char> out;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
        out.insert(out.end(), row, row + static_cast<std::size_t>(s->w) * 3);
    }
    *w = s->w;
    *h = s->h;
    SDL_FreeSurface(s);
    return out;
}

// The studio after the finish, photo button on screen.
struct PhotoStudio {
    PhotoStudio() : studio(768, 1024) {
        studio.tap(*studio.layer()->doneButton);
        studio.headless().seconds(0.5); // let the pop settle
        camera = studio.viewPointOf(*studio.layer()->cameraButton);
        photoPath = studio.engine().files().writableDir() + "/Image_Save.png";
    }
    // The touch that takes the photo (Camera_Method runs inside it).
    void touch() { studio.engine().touchBegan(0, camera); }
    // Lifts the finger and lets the button's pop finish, outside the timing.
    void settle() {
        studio.engine().touchEnded(0, camera);
        studio.engine().frame(0.5f, {.draw = false});
    }
    bench::Studio studio;
    eng::Vec2 camera;
    std::string photoPath;
};

void BM_Photo(benchmark::State& state) {
    PhotoStudio photo;
    eng::Engine& engine = photo.studio.engine();
    SDL_Renderer* r = engine.view()->renderer();
    // What the photo draws, recorded from one real photo.
    std::filesystem::remove(photo.photoPath);
    bench::Replay replay(bench::record([&] { photo.touch(); }));
    photo.settle();
    if (!std::filesystem::exists(photo.photoPath) || replay.list().copies() == 0) {
        state.SkipWithError("the photo touch wrote no picture");
        return;
    }
    const eng::Size win = engine.winSize();
    const int w = static_cast<int>(win.width), h = static_cast<int>(win.height);
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    const std::string floorPath = engine.files().writableDir() + "/floor.png";
    auto bare = [&] {
        SDL_SetRenderTarget(r, target);
        replay.prepare();
        replay.run(r);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3);
        SDL_SetRenderTarget(r, nullptr);
        barePngWrite(floorPath.c_str(), rgb.data(), w, h);
    };
    bare();
    int ow = 0, oh = 0, fw = 0, fh = 0;
    if (pngPixels(photo.photoPath, &ow, &oh) != pngPixels(floorPath, &fw, &fh) || ow != w || oh != h) {
        state.SkipWithError("the floor's picture differs from the photo");
        SDL_DestroyTexture(target);
        return;
    }
    bench::runPaired(state, {.ours = [&] { photo.touch(); }, .floor = bare, .afterOurs = [&] { photo.settle(); }});
    SDL_DestroyTexture(target);
    state.counters["copies"] = replay.list().copies();
}

// Our writer (file written beside, then renamed) against SDL_image's.
void BM_PngWriter(benchmark::State& state) {
    PhotoStudio photo;
    photo.touch();
    photo.settle();
    int w = 0, h = 0;
    eng::Image image;
    image.rgb = pngPixels(photo.photoPath, &w, &h);
    image.width = w;
    image.height = h;
    if (image.rgb.empty()) {
        state.SkipWithError("no photo to encode");
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    const std::string dir = photo.studio.engine().files().writableDir();
    const std::string oursPath = dir + "/ours.png", theirsPath = dir + "/img_save.png";
    bench::runPaired(state, {.ours = [&] { eng::savePng(image, oursPath); },
                             .floor = [&] { IMG_SavePNG(surface, theirsPath.c_str()); }});
    SDL_FreeSurface(surface);
    const auto oursBytes = std::filesystem::file_size(oursPath);
    const auto theirsBytes = std::filesystem::file_size(theirsPath);
    state.counters["ours_kib"] = static_cast<double>(oursBytes) / 1024.0;
    state.counters["img_kib"] = static_cast<double>(theirsBytes) / 1024.0;
    state.counters["size_ratio"] = static_cast<double>(oursBytes) / static_cast<double>(theirsBytes);
}

} // namespace

// Fixed iteration counts: the floor's time is not in the library's estimate.
BENCHMARK(BM_Photo)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngWriter)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
