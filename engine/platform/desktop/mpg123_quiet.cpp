// Every libmpg123 handle in the process made quiet: SDL_mixer's own MP3
// handles (music, and anything it decodes) and the effects' decoder's come
// from here, since libmpg123 prints its notes straight to standard error;
// what matters reaches the log as the decoder's error. This hands on to the
// shared library's own function, so it needs a dynamic link: a static one
// (the browser's) has no next symbol.
#include <dlfcn.h>
#include <mpg123.h>

extern "C" mpg123_handle* mpg123_new(const char* decoder, int* error) {
    using New = mpg123_handle* (*)(const char*, int*);
    static const New real = reinterpret_cast<New>(dlsym(RTLD_NEXT, "mpg123_new"));
    if (real == nullptr) {
        if (error != nullptr) {
            *error = MPG123_ERR;
        }
        return nullptr;
    }
    mpg123_handle* h = real(decoder, error);
    if (h != nullptr) {
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    }
    return h;
}
