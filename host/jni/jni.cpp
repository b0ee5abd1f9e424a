/*
 * Gives native threads access to the host's static Java methods. getStaticMethodInfo gets the
 * thread's environment from env, which may wait for the VM and attach the thread, then finds the
 * class through the stored class loader or FindClass, and then the method. The VM pointer and its
 * "coming" flag are guarded by a mutex, but the class loader fields are not, so they have to be
 * set before other threads make calls. Local references are deleted by hand throughout, because an
 * attached native thread has no Java frame whose return would free them.
 */
#include "jni/jni.hpp"

#include "engine/log.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace eng::jni {
namespace {

// The VM, and whether one is still being made on another thread (a native
// launcher starts the game first and the VM beside it).
std::mutex gVmMutex;
// Signalled when gVmComing turns false through setJavaVM; waiters test that flag and not gVm,
// since the VM may turn out to be null.
std::condition_variable gVmChanged;
JavaVM* gVm = nullptr;
bool gVmComing = false;
// Generous: a loaded machine can take seconds to start a JVM, and a host
// call that gave up would lose a photo or a Back.
constexpr auto kVmWait = std::chrono::seconds(30);
jobject gLoader = nullptr;      // global ref to the host's class loader
jmethodID gLoadClass = nullptr; // ClassLoader.loadClass(String)

// A static inside a function is built on first use, so it is ready even if another file's static
// initialiser calls in. There is no lock: set the name before other threads attach.
std::string& threadName() {
    static std::string name = "native";
    return name;
}

std::mutex& reportedMutex() {
    static std::mutex m;
    return m;
}

// Missing host methods are reported once each, not on every call.
void reportMissingOnce(const char* classPath, const char* methodName, const char* signature, const char* what) {
    // The signature is part of the key, so two overloads of one method are reported separately.
    std::string key = std::string(classPath) + "." + methodName + signature;
    {
        static std::set<std::string> reported;
        std::lock_guard<std::mutex> lock(reportedMutex());
        if (!reported.insert(key).second) {
            return;
        }
    }
    log("host lookup %s: %s; calls to it do nothing", key.c_str(), what);
}

// Drops a pending exception without describing it (lookups fail quietly).
bool dropException(JNIEnv* e) {
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        return true;
    }
    return false;
}

// Returns a local reference the caller must delete, or null with no exception left pending.
// Without a stored loader it falls back to FindClass.
jclass loadClass(JNIEnv* e, const char* classPath) {
    if (gLoader == nullptr || gLoadClass == nullptr) {
        jclass cls = e->FindClass(classPath);
        if (dropException(e)) {
            if (cls != nullptr) {
                e->DeleteLocalRef(cls);
            }
            return nullptr;
        }
        return cls;
    }
    // FindClass takes slashes, but ClassLoader.loadClass takes the dotted form: "com/example/Host"
    // is looked up as "com.example.Host".
    std::string dotted(classPath);
    for (char& c : dotted) {
        if (c == '/') {
            c = '.';
        }
    }
    jstring name = e->NewStringUTF(dotted.c_str());
    if (name == nullptr) {
        dropException(e); // OutOfMemoryError
        return nullptr;
    }
    jobject cls = e->CallObjectMethod(gLoader, gLoadClass, name);
    // Cleared before anything else because JNI allows very few calls while an exception is
    // pending.
    const bool threw = dropException(e);
    e->DeleteLocalRef(name);
    if (threw) {
        if (cls != nullptr) {
            e->DeleteLocalRef(cls);
        }
        return nullptr;
    }
    return static_cast<jclass>(cls);
}

} // namespace

void expectJavaVM() {
    std::lock_guard<std::mutex> lock(gVmMutex);
    // If the VM is already there, nothing is awaited, whichever of the two calls came first.
    gVmComing = gVm == nullptr;
}

// A null VM is meaningful too: it ends the wait at once, and the waiting calls then do nothing.
void setJavaVM(JavaVM* vm) {
    {
        std::lock_guard<std::mutex> lock(gVmMutex);
        gVm = vm;
        gVmComing = false;
    }
    gVmChanged.notify_all();
}

JavaVM* javaVM() {
    std::lock_guard<std::mutex> lock(gVmMutex);
    return gVm;
}

namespace {

// The VM, waiting for it while one is being made.
JavaVM* awaitJavaVM() {
    std::unique_lock<std::mutex> lock(gVmMutex);
    if (gVmComing) {
        log("host: the Java VM is still starting; the call waits for it");
        // The wait releases the mutex, so setJavaVM can get in. The predicate also covers a VM
        // that arrived just before the wait began.
        if (!gVmChanged.wait_for(lock, kVmWait, [] { return !gVmComing; })) {
            // Later calls do not wait again; a VM that still comes is used.
            gVmComing = false;
            log("host: the Java VM is not ready after %d s; host calls do nothing until it is",
                static_cast<int>(kVmWait.count()));
        }
    }
    return gVm;
}

} // namespace

void setClassLoaderFrom(JNIEnv* e, jclass appClass) {
    if (e == nullptr || appClass == nullptr) {
        return;
    }
    // Drops the earlier loader first, so a repeated call doesn't leak its global reference. If a
    // step below fails, both fields stay null and lookups use FindClass.
    releaseClassLoader(e);
    jclass classClass = e->GetObjectClass(appClass); // java.lang.Class
    jmethodID getLoader = e->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    // dropException stands first in this test so that it runs in every case; a failed lookup
    // returns null and also leaves an exception pending. The same order is used in the checks
    // below.
    if (dropException(e) || getLoader == nullptr) {
        e->DeleteLocalRef(classClass);
        log("host class loader: Class.getClassLoader not found");
        return;
    }
    jobject loader = e->CallObjectMethod(appClass, getLoader);
    e->DeleteLocalRef(classClass);
    if (dropException(e) || loader == nullptr) {
        // A class of the boot class path has no loader object: FindClass it is.
        if (loader != nullptr) {
            e->DeleteLocalRef(loader);
        }
        return;
    }
    jclass loaderClass = e->FindClass("java/lang/ClassLoader");
    jmethodID loadClassId = loaderClass != nullptr
                                ? e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;")
                                : nullptr;
    if (dropException(e) || loadClassId == nullptr) {
        if (loaderClass != nullptr) {
            e->DeleteLocalRef(loaderClass);
        }
        e->DeleteLocalRef(loader);
        log("host class loader: ClassLoader.loadClass not found");
        return;
    }
    // The local reference is valid only on this thread and for a limited time; the global one
    // works from any thread until releaseClassLoader.
    gLoader = e->NewGlobalRef(loader);
    // Both fields are set or neither is, since loadClass needs the pair.
    gLoadClass = gLoader != nullptr ? loadClassId : nullptr;
    e->DeleteLocalRef(loaderClass);
    e->DeleteLocalRef(loader);
}

// With a null environment the fields are still cleared, but the global reference can't be deleted.
void releaseClassLoader(JNIEnv* e) {
    if (gLoader != nullptr && e != nullptr) {
        e->DeleteGlobalRef(gLoader);
    }
    gLoader = nullptr;
    gLoadClass = nullptr;
}

void setThreadName(std::string name) {
    threadName() = std::move(name);
}

JNIEnv* env() {
    JavaVM* vm = awaitJavaVM();
    if (vm == nullptr) {
        return nullptr;
    }
    JNIEnv* e = nullptr;
    // Only JNI_EDETACHED leads on to attaching. A thread that is already attached, such as one
    // Java called in on, keeps its environment and its name.
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    if (got == JNI_OK) {
        return e;
    }
    if (got != JNI_EDETACHED) {
        log("host: this VM does not offer JNI 1.6 (GetEnv returned %d)", static_cast<int>(got));
        return nullptr;
    }
    JavaVMAttachArgs args{};
    args.version = JNI_VERSION_1_6;
    args.name = threadName().data();
    args.group = nullptr;
    // A daemon thread does not keep the VM alive and needs no detach on exit.
#ifdef __ANDROID__
    const jint attached = vm->AttachCurrentThreadAsDaemon(&e, &args);
#else
    const jint attached = vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&e), &args);
#endif
    if (attached != JNI_OK) {
        log("host: cannot attach the game thread to the VM (%d)", static_cast<int>(attached));
        return nullptr;
    }
    return e;
}

// On success the caller owns info.classID and must delete it. The environment in `info` belongs to
// the calling thread, so the result must not be passed to another one.
bool getStaticMethodInfo(MethodInfo& info, const char* classPath, const char* methodName, const char* signature) {
    info = MethodInfo{};
    if (classPath == nullptr || methodName == nullptr || signature == nullptr) {
        return false;
    }
    JNIEnv* e = env();
    if (e == nullptr) {
        return false;
    }
    jclass cls = loadClass(e, classPath);
    if (cls == nullptr) {
        reportMissingOnce(classPath, methodName, signature, "class not found");
        return false;
    }
    jmethodID id = e->GetStaticMethodID(cls, methodName, signature);
    if (dropException(e) || id == nullptr) {
        e->DeleteLocalRef(cls);
        reportMissingOnce(classPath, methodName, signature, "no such static method");
        return false;
    }
    info.env = e;
    info.classID = cls;
    info.methodID = id;
    return true;
}

bool clearPendingException(JNIEnv* e, const char* context) {
    if (e == nullptr || !e->ExceptionCheck()) {
        return false;
    }
    // The reference is taken before clearing, since afterwards the VM no longer hands the
    // exception out.
    jthrowable thrown = e->ExceptionOccurred();
    e->ExceptionClear(); // toString below must run with nothing pending
    std::string text = "(no description)";
    if (thrown != nullptr) {
        jclass cls = e->GetObjectClass(thrown);
        jmethodID toString = cls != nullptr ? e->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        // Covers a failed toString lookup. The description is best effort: each failure from here
        // on is cleared too, and the log line then keeps its placeholder text.
        if (dropException(e)) {
            toString = nullptr;
        }
        if (toString != nullptr) {
            auto str = static_cast<jstring>(e->CallObjectMethod(thrown, toString));
            if (dropException(e)) {
                if (str != nullptr) {
                    e->DeleteLocalRef(str);
                }
                str = nullptr;
            }
            if (str != nullptr) {
                if (const char* utf = e->GetStringUTFChars(str, nullptr)) {
                    // Copied into the string because the characters are valid only until the
                    // release on the next line.
                    text = utf;
                    e->ReleaseStringUTFChars(str, utf);
                } else {
                    dropException(e);
                }
                e->DeleteLocalRef(str);
            }
        }
        if (cls != nullptr) {
            e->DeleteLocalRef(cls);
        }
        e->DeleteLocalRef(thrown);
    }
    log("host call %s threw: %s", context != nullptr ? context : "?", text.c_str());
    return true;
}

} // namespace eng::jni
