// The launcher of the game with the Java host, the path a host on a JVM
// takes (an Android host does the same through JNI); the tests run the Java
// host through it, the game ships with the native one (launcher.cpp). It
// runs the game on the process's main thread at once and makes the Java
// host's VM on another thread beside it, so the title's first frame does not
// wait for the JVM (nothing before it needs the host). Host calls made
// before the VM is ready wait for it (eng::jni); without a Java runtime, or
// with one that fails to start, the game runs on, its host calls doing nothing.
//
// The script that execs this (bin/dressup-jvm) has set the process's
// environment and names the host's jar in DRESSUP_HOST_JAR.
#include "desktop_entry.hpp"
#include "jni_entry.hpp"
#include "jni/jni.hpp"
#include "engine/log.hpp"
#include "session_bus.hpp"

#include <dlfcn.h>
#include <jni.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef DRESSUP_CONFIGURED_JAVA_HOME
#error "DRESSUP_CONFIGURED_JAVA_HOME (the JDK found when the build was configured) must be defined"
#endif

namespace {

constexpr const char* kHostClass = "org/twirltwinkle/game/GameHost";

// The host is small and makes little garbage: one serial collector on a small
// heap, the quick compiler only, no shared performance file. Without a cap the
// JVM sized its heap from the machine and grew past 300 MiB over a long play.
constexpr const char* kJvmSettings[] = {
    "-XX:+UseSerialGC",
    "-Xms8m",
    "-Xmx48m",
    "-XX:MaxMetaspaceSize=48m",
    "-XX:ReservedCodeCacheSize=24m",
    "-XX:TieredStopAtLevel=1",
    "-XX:-UsePerfData",
    "-Xshare:auto",
    // The VM leaves SIGINT, SIGTERM and SIGHUP alone (SDL is told to as well,
    // in main), so they end the process at once: the VM's own handler would
    // run exit() on its thread while the game thread is still drawing.
    "-Xrs",
};

bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The Java runtime whose libjvm is loaded: JAVA_HOME, else the JDK the build
// was configured with, else the one `java` on the PATH belongs to. The first
// that has a libjvm is the one: a broken JAVA_HOME is reported, not passed over.
std::string findLibJvm(std::string* looked) {
    std::vector<std::string> homes;
    if (const char* home = std::getenv("JAVA_HOME"); home != nullptr && *home != '\0') {
        homes.emplace_back(home);
    }
    homes.emplace_back(DRESSUP_CONFIGURED_JAVA_HOME);
    if (const char* path = std::getenv("PATH")) {
        const std::string dirs = path;
        for (std::size_t from = 0; from <= dirs.size();) {
            const std::size_t to = std::min(dirs.find(':', from), dirs.size());
            const std::string dir = dirs.substr(from, to - from);
            from = to + 1;
            if (!dir.empty() && access((dir + "/java").c_str(), X_OK) == 0) {
                // bin/java of the runtime, often through /etc/alternatives.
                const std::string java = realPath(dir + "/java");
                if (!java.empty()) {
                    homes.push_back(java.substr(0, java.rfind('/')) + "/..");
                }
                break;
            }
        }
    }
    for (const std::string& home : homes) {
        const std::string lib = home + "/lib/server/libjvm.so";
        if (isFile(lib)) {
            return lib;
        }
        *looked += (looked->empty() ? "" : ", ") + lib;
    }
    return {};
}

// The folder of the game's library, for java.library.path.
std::string libraryDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&desktop::runGame), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::string lib = realPath(info.dli_fname);
    return lib.substr(0, lib.rfind('/'));
}

// A VM that fails while it starts (a collector of the caller's own beside
// ours, a heap too small, no threads to be had) calls its abort hook and then
// ends the process. The game goes on without its host instead: the hook ends
// only the thread making the VM. What the half-made VM holds stays until the
// process ends. Later aborts (a VM that crashes) end the process as ever.
thread_local bool tMakingVm = false;

void vmAborts() {
    if (!tMakingVm) {
        return;
    }
    tMakingVm = false;
    eng::log("no Java runtime: the Java VM failed to start; the game runs without its host (photos stay in the "
             "game's folder)");
    eng::jni::setJavaVM(nullptr);
    pthread_exit(nullptr);
}

// Why no VM came, or empty when it did.
std::string makeVm(const std::string& jar, JavaVM** vmOut) {
    if (jar.empty()) {
        return "the launcher was not told where the host's jar is (DRESSUP_HOST_JAR)";
    }
    std::string looked;
    const std::string libJvm = findLibJvm(&looked);
    if (libJvm.empty()) {
        return "no libjvm.so at " + looked;
    }
    void* lib = dlopen(libJvm.c_str(), RTLD_NOW | RTLD_GLOBAL); // never closed: a VM cannot be unloaded
    if (lib == nullptr) {
        return dlerror();
    }
    using CreateJavaVM = jint (*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateJavaVM>(dlsym(lib, "JNI_CreateJavaVM"));
    if (create == nullptr) {
        return libJvm + " has no JNI_CreateJavaVM";
    }
    std::vector<std::string> words(std::begin(kJvmSettings), std::end(kJvmSettings));
    words.push_back("-Djava.class.path=" + jar);
    words.push_back("-Djava.library.path=" + libraryDir());
    std::vector<JavaVMOption> options;
    for (std::string& w : words) {
        options.push_back(JavaVMOption{w.data(), nullptr});
    }
    char abortHook[] = "abort";
    options.push_back(JavaVMOption{abortHook, reinterpret_cast<void*>(&vmAborts)});

    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    tMakingVm = true;
    const jint made = create(vmOut, reinterpret_cast<void**>(&env), &args);
    tMakingVm = false;
    if (made != JNI_OK) {
        return libJvm + ": JNI_CreateJavaVM failed (" + std::to_string(made) + ")";
    }
    // The host's class from its jar: its native methods bound to the game's
    // library, and its loader kept for the game thread.
    if (jclass host = env->FindClass(kHostClass)) {
        if (!desktop::bindHostNatives(env, host)) {
            eng::log("host class %s lacks the game's native methods", kHostClass);
        }
        // The class's initialiser runs here, not at the first tap, and the
        // host warms up on its background thread.
        if (jmethodID started = env->GetStaticMethodID(host, "hostStarted", "()V")) {
            env->CallStaticVoidMethod(host, started);
        }
        eng::jni::clearPendingException(env, "hostStarted");
        eng::jni::setClassLoaderFrom(env, host);
        env->DeleteLocalRef(host);
    } else {
        env->ExceptionClear();
        eng::log("host class %s not found in %s; host calls will do nothing", kHostClass, jar.c_str());
    }
    (*vmOut)->DetachCurrentThread();
    return {};
}

// A photo being copied when the game ends still reaches its folder; then the
// VM goes (after the host's own threads).
void endHost() {
    JavaVM* vm = eng::jni::javaVM();
    if (vm == nullptr) {
        return;
    }
    if (JNIEnv* env = eng::jni::env()) {
        eng::jni::MethodInfo finish;
        if (eng::jni::getStaticMethodInfo(finish, kHostClass, "finishBackgroundWork", "()V")) {
            env->CallStaticVoidMethod(finish.classID, finish.methodID);
            eng::jni::clearPendingException(env, "finishBackgroundWork");
            env->DeleteLocalRef(finish.classID);
        }
        eng::jni::releaseClassLoader(env);
    }
    eng::jni::setJavaVM(nullptr);
    vm->DetachCurrentThread();
    vm->DestroyJavaVM();
}

} // namespace

int main(int argc, char** argv) {
    std::string jar;
    if (const char* named = std::getenv("DRESSUP_HOST_JAR")) {
        jar = named;
        unsetenv("DRESSUP_HOST_JAR"); // not for the programs the host starts
    }
    if (const auto status = desktop::readCommandLine(argc, argv)) {
        return *status; // before any VM is made
    }
    // SDL would turn SIGINT and SIGTERM into a quit event, which a script
    // never reads.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    desktop_host::dropSilentSessionBus();
    desktop::makeGame();
    eng::jni::expectJavaVM();
    auto make = [jar] {
        JavaVM* vm = nullptr;
        const std::string why = makeVm(jar, &vm);
        if (!why.empty()) {
            eng::log("no Java runtime: %s; the game runs without its host (photos stay in the game's folder)",
                     why.c_str());
            vm = nullptr;
        }
        eng::jni::setJavaVM(vm);
    };
    std::thread maker;
    try {
        maker = std::thread(make);
    } catch (const std::system_error& e) {
        eng::log("no Java runtime: no thread to make its VM on (%s); the game runs without its host", e.what());
        eng::jni::setJavaVM(nullptr);
    }
    const int status = desktop::runGame();
    // A run that ended before the VM was ready waits for it: a VM still
    // starting cannot be stopped, and the process must not exit under it.
    if (maker.joinable()) {
        maker.join();
    }
    endHost();
    return status;
}
