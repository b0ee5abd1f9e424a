// The JNI side of the desktop game: the library's load hook and the Java
// host's native methods (run the game, ask it to quit, where it writes
// files), over the one way the game runs (desktop_entry.cpp).
#include "app/GameApp.hpp"
#include "app/app_init.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "desktop_entry.hpp"
#include "jni_entry.hpp"
#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"
#include "jni/jni.hpp"

#include <fcntl.h>
#include <jni.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The host's arguments as the file system's bytes (Java byte arrays), so a
// path with an emoji, a byte that is no text, or a name under the C locale
// arrives as it was typed.
std::vector<std::string> toStrings(JNIEnv* env, jobjectArray args) {
    std::vector<std::string> out;
    if (args == nullptr) {
        return out;
    }
    const jsize n = env->GetArrayLength(args);
    for (jsize i = 0; i < n; ++i) {
        auto bytes = static_cast<jbyteArray>(env->GetObjectArrayElement(args, i));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            break;
        }
        std::string word;
        if (bytes != nullptr) {
            word.resize(static_cast<std::size_t>(env->GetArrayLength(bytes)));
            env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(word.size()), reinterpret_cast<jbyte*>(word.data()));
            env->DeleteLocalRef(bytes);
        }
        out.push_back(std::move(word));
    }
    return out;
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    eng::jni::setJavaVM(vm);
    JNIEnv* env = eng::jni::env();
    if (env == nullptr) {
        return JNI_ERR;
    }
    // Only the loading thread's FindClass sees the app's classes; keep their
    // loader so the game thread can find the host later.
    if (jclass host = env->FindClass(AdCall_Jni::hostClassPath())) {
        eng::jni::setClassLoaderFrom(env, host);
        env->DeleteLocalRef(host);
    } else {
        env->ExceptionClear();
        eng::log("host class %s not found; host calls will do nothing", AdCall_Jni::hostClassPath());
    }
    desktop::makeGame();
    return JNI_VERSION_1_6;
}

JNIEXPORT jint JNICALL Java_org_twirltwinkle_game_GameHost_runGame(JNIEnv* env, jclass /*cls*/, jobjectArray args) {
    std::vector<std::string> words = toStrings(env, args);
    words.insert(words.begin(), "dressup");
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    if (const auto status = desktop::readCommandLine(static_cast<int>(argv.size()), argv.data())) {
        return *status;
    }
    return desktop::runGame();
}

// Whether the command line asked for no display.
JNIEXPORT jboolean JNICALL Java_org_twirltwinkle_game_GameHost_runsHeadless(JNIEnv* /*env*/, jclass /*cls*/) {
    return desktop::runsHeadless() ? JNI_TRUE : JNI_FALSE;
}

// Back on the title screen: end the frame loop so runGame returns normally.
JNIEXPORT void JNICALL Java_org_twirltwinkle_game_GameHost_requestQuit(JNIEnv* /*env*/, jclass /*cls*/) {
    if (eng::Engine* engine = eng::Engine::get()) {
        engine->end();
    }
}

// The folder the game writes its picture into, as the file system's bytes
// (a Java string would carry them in the JVM's modified UTF-8 and lose some).
JNIEXPORT jbyteArray JNICALL Java_org_twirltwinkle_game_GameHost_writableDirBytes(JNIEnv* env, jclass /*cls*/) {
    const std::string dir = desktop::writableDir();
    jbyteArray out = env->NewByteArray(static_cast<jsize>(dir.size()));
    if (out != nullptr) {
        env->SetByteArrayRegion(out, 0, static_cast<jsize>(dir.size()), reinterpret_cast<const jbyte*>(dir.data()));
    }
    return out; // null with OutOfMemoryError pending
}

// The same folder opened as a handle, for a host whose encoding cannot name
// it: "/proc/self/fd/N" then reaches it whatever its bytes. -1 when it cannot
// be opened.
JNIEXPORT jint JNICALL Java_org_twirltwinkle_game_GameHost_openWritableDir(JNIEnv* /*env*/, jclass /*cls*/) {
    return open(desktop::writableDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // extern "C"

namespace desktop {

void makeGame() {
    eng::jni::setThreadName(GameApp::identity().threadName);
    dressup_app_init(nullptr); // the hook does not use the VM
}

bool bindHostNatives(JNIEnv* env, jclass host) {
    // JNI's table takes non-const names and untyped function pointers.
    auto entry = [](const char* name, const char* signature, auto* function) {
        return JNINativeMethod{const_cast<char*>(name), const_cast<char*>(signature),
                               reinterpret_cast<void*>(function)};
    };
    const JNINativeMethod methods[] = {
        entry("runGame", "([[B)I", &Java_org_twirltwinkle_game_GameHost_runGame),
        entry("runsHeadless", "()Z", &Java_org_twirltwinkle_game_GameHost_runsHeadless),
        entry("requestQuit", "()V", &Java_org_twirltwinkle_game_GameHost_requestQuit),
        entry("writableDirBytes", "()[B", &Java_org_twirltwinkle_game_GameHost_writableDirBytes),
        entry("openWritableDir", "()I", &Java_org_twirltwinkle_game_GameHost_openWritableDir),
    };
    if (env->RegisterNatives(host, methods, static_cast<jint>(std::size(methods))) != JNI_OK) {
        eng::jni::clearPendingException(env, "RegisterNatives");
        return false;
    }
    return true;
}

} // namespace desktop
