// The native side of the Java host: the library's load hook and the host's
// native methods (run the game, ask it to quit, where it writes files).
#include "app/GameApp.hpp"
#include "app/app_init.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/jni.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"

#include <jni.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> toStrings(JNIEnv* env, jobjectArray args) {
    std::vector<std::string> out;
    if (args == nullptr) {
        return out;
    }
    const jsize n = env->GetArrayLength(args);
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            break;
        }
        if (s == nullptr) {
            out.emplace_back();
            continue;
        }
        if (const char* utf = env->GetStringUTFChars(s, nullptr)) {
            out.emplace_back(utf);
            env->ReleaseStringUTFChars(s, utf);
        } else {
            env->ExceptionClear(); // out of memory: the argument is lost, the rest still counts
            out.emplace_back();
        }
        env->DeleteLocalRef(s);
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
    eng::jni::setThreadName(GameApp::identity().threadName);
    dressup_app_init(env);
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
    eng::RunOptions options;
    options.game = GameApp::identity();
    std::string error;
    if (!eng::parseRunOptions(static_cast<int>(argv.size()), argv.data(), options, &error)) {
        eng::log("dressup: %s", error.c_str());
        eng::log("usage: dressup [--headless] [--size WxH] [--writable-dir DIR] [--script FILE] "
                 "[--resources DIR]");
        return 2;
    }
    eng::Application* app = eng::Application::instance();
    if (app == nullptr) {
        eng::log("dressup: no application was made when the library loaded");
        return 1;
    }
    return eng::runApplication(*app, options);
}

// Back on the title screen: end the frame loop so runGame returns normally.
JNIEXPORT void JNICALL Java_org_twirltwinkle_game_GameHost_requestQuit(JNIEnv* /*env*/, jclass /*cls*/) {
    if (eng::Engine* engine = eng::Engine::get()) {
        engine->end();
    }
}

JNIEXPORT jstring JNICALL Java_org_twirltwinkle_game_GameHost_writableDir(JNIEnv* env, jclass /*cls*/) {
    std::string dir;
    if (eng::Engine::get() != nullptr) {
        dir = eng::Engine::get()->files().writableDir();
    } else {
        const eng::GameIdentity id = GameApp::identity();
        eng::Files files;
        files.setPreferenceFolder(id.organisation, id.application);
        dir = files.writableDir();
    }
    return env->NewStringUTF(dir.c_str());
}

} // extern "C"
