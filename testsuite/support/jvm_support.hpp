// One real Java VM per test process, with -Xcheck:jni, and the test hosts
// (testsuite/host/desktop/java) on its class path. Host calls made by the game can then be
// checked for what reached Java and for the JVM's own JNI warnings.
//
//   ASSERT_NE(jvmtest::ensureJvm(), nullptr);
//   jvmtest::useHost(jvmtest::kRecordingHost);
//   jvmtest::reset();
//   { jvmtest::OutputCapture out; ...play...; EXPECT_FALSE(jvmtest::hasJniWarning(out.finish())); }
//   EXPECT_EQ(jvmtest::calls(), (std::vector<std::string>{"OpenMoreGame", "shareGame true"}));
#pragma once

#include "app/globals.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/engine.hpp"
#include "jni/jni.hpp"

#include <dlfcn.h>
#include <jni.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#ifndef DRESSUP_TEST_JAR
#error "DRESSUP_TEST_JAR (the jar of testsuite/host/desktop/java) must be defined by the build"
#endif

// The JVM handles SIGSEGV itself, and its own allocations are not our leaks:
// LeakSanitizer does not scan the Java heap, so what Java objects hold (the
// JVM's own, and the zip inflaters it reads jars with) looks leaked at exit.
// zlib is suppressed only here; the engine's tests still see our own zlib use.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used, visibility("default"))) inline const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1";
}
extern "C" __attribute__((used, visibility("default"))) inline const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libzip.so\nleak:libz.so.1\n";
}
#endif

namespace jvmtest {

inline constexpr const char* kRecordingHost = "org/twirltwinkle/test/RecordingHost";
inline constexpr const char* kEmptyHost = "org/twirltwinkle/test/EmptyHost";
inline constexpr const char* kThrowingHost = "org/twirltwinkle/test/ThrowingHost";
// A host without the six methods (only look-alikes of the wrong kind).
inline constexpr const char* kBareHost = kEmptyHost;

// SELECTED_CHAR_1..3 as they were when the game last asked for an interstitial.
inline std::vector<int>& interstitialFlags() {
    static std::vector<int> flags;
    return flags;
}

// Counts the live JNI local references that the test program's own code
// (the game, the engine and the test) makes on the calling thread while it
// lives: the thread's function table is swapped for one that counts every
// reference a call from our code hands out and every DeleteLocalRef, and a
// local frame's pop drops what the frame held. Calls made by the JDK's own
// native methods on the thread are not ours and are not counted (the JVM
// frees those when the native method returns). -Xcheck:jni used to warn past
// 32 live references; newer JVMs no longer do, so the count is kept here.
class LocalRefCounter {
public:
    explicit LocalRefCounter(JNIEnv* env) : env_(env), saved_(env->functions), table_(*env->functions) {
        original() = saved_;
        live() = 0;
        frames().clear();
        table_.FindClass = &findClass;
        table_.GetObjectClass = &getObjectClass;
        table_.NewLocalRef = &newLocalRef;
        table_.ExceptionOccurred = &exceptionOccurred;
        table_.NewStringUTF = &newStringUtf;
        table_.NewByteArray = &newByteArray;
        table_.NewObjectArray = &newObjectArray;
        table_.GetObjectArrayElement = &getObjectArrayElement;
        table_.GetStaticObjectField = &getStaticObjectField;
        table_.CallObjectMethod = &callObjectMethod;
        table_.CallObjectMethodV = &callObjectMethodV;
        table_.CallStaticObjectMethod = &callStaticObjectMethod;
        table_.CallStaticObjectMethodV = &callStaticObjectMethodV;
        table_.NewObject = &newObject;
        table_.NewObjectV = &newObjectV;
        table_.DeleteLocalRef = &deleteLocalRef;
        table_.PushLocalFrame = &pushLocalFrame;
        table_.PopLocalFrame = &popLocalFrame;
        env->functions = &table_;
    }
    ~LocalRefCounter() { env_->functions = saved_; }
    LocalRefCounter(const LocalRefCounter&) = delete;
    LocalRefCounter& operator=(const LocalRefCounter&) = delete;

    // References handed out to our code and not yet deleted since the start.
    long liveRefs() const { return live(); }

    // Held by a native method of ours that Java calls: the JVM frees what it
    // makes when it returns, so none of it counts.
    class NativeMethodScope {
    public:
        NativeMethodScope() : before_(live()) {}
        ~NativeMethodScope() { live() = before_; }
        NativeMethodScope(const NativeMethodScope&) = delete;
        NativeMethodScope& operator=(const NativeMethodScope&) = delete;

    private:
        long before_;
    };

private:
    // True when the return address lies in the test program itself.
    static bool fromOurCode(void* returnAddress) {
        static const void* ownBase = [] {
            Dl_info self{};
            return dladdr(reinterpret_cast<void*>(&fromOurCode), &self) != 0 ? self.dli_fbase : nullptr;
        }();
        Dl_info caller{};
        return dladdr(returnAddress, &caller) != 0 && caller.dli_fbase == ownBase;
    }
    template <class T>
    static T counted(void* returnAddress, T ref) {
        if (ref != nullptr && fromOurCode(returnAddress)) {
            ++live();
        }
        return ref;
    }
#define JVMTEST_CALLER __builtin_return_address(0)
    static jclass JNICALL findClass(JNIEnv* e, const char* n) {
        return counted(JVMTEST_CALLER, original()->FindClass(e, n));
    }
    static jclass JNICALL getObjectClass(JNIEnv* e, jobject o) {
        return counted(JVMTEST_CALLER, original()->GetObjectClass(e, o));
    }
    static jobject JNICALL newLocalRef(JNIEnv* e, jobject o) {
        return counted(JVMTEST_CALLER, original()->NewLocalRef(e, o));
    }
    static jthrowable JNICALL exceptionOccurred(JNIEnv* e) {
        return counted(JVMTEST_CALLER, original()->ExceptionOccurred(e));
    }
    static jstring JNICALL newStringUtf(JNIEnv* e, const char* t) {
        return counted(JVMTEST_CALLER, original()->NewStringUTF(e, t));
    }
    static jbyteArray JNICALL newByteArray(JNIEnv* e, jsize n) {
        return counted(JVMTEST_CALLER, original()->NewByteArray(e, n));
    }
    static jobjectArray JNICALL newObjectArray(JNIEnv* e, jsize n, jclass c, jobject init) {
        return counted(JVMTEST_CALLER, original()->NewObjectArray(e, n, c, init));
    }
    static jobject JNICALL getObjectArrayElement(JNIEnv* e, jobjectArray a, jsize i) {
        return counted(JVMTEST_CALLER, original()->GetObjectArrayElement(e, a, i));
    }
    static jobject JNICALL getStaticObjectField(JNIEnv* e, jclass c, jfieldID f) {
        return counted(JVMTEST_CALLER, original()->GetStaticObjectField(e, c, f));
    }
    static jobject JNICALL callObjectMethodV(JNIEnv* e, jobject o, jmethodID m, va_list a) {
        return counted(JVMTEST_CALLER, original()->CallObjectMethodV(e, o, m, a));
    }
    static jobject JNICALL callObjectMethod(JNIEnv* e, jobject o, jmethodID m, ...) {
        va_list a;
        va_start(a, m);
        jobject r = original()->CallObjectMethodV(e, o, m, a);
        va_end(a);
        return counted(JVMTEST_CALLER, r);
    }
    static jobject JNICALL callStaticObjectMethodV(JNIEnv* e, jclass c, jmethodID m, va_list a) {
        return counted(JVMTEST_CALLER, original()->CallStaticObjectMethodV(e, c, m, a));
    }
    static jobject JNICALL callStaticObjectMethod(JNIEnv* e, jclass c, jmethodID m, ...) {
        va_list a;
        va_start(a, m);
        jobject r = original()->CallStaticObjectMethodV(e, c, m, a);
        va_end(a);
        return counted(JVMTEST_CALLER, r);
    }
    static jobject JNICALL newObjectV(JNIEnv* e, jclass c, jmethodID m, va_list a) {
        return counted(JVMTEST_CALLER, original()->NewObjectV(e, c, m, a));
    }
    static jobject JNICALL newObject(JNIEnv* e, jclass c, jmethodID m, ...) {
        va_list a;
        va_start(a, m);
        jobject r = original()->NewObjectV(e, c, m, a);
        va_end(a);
        return counted(JVMTEST_CALLER, r);
    }
    static void JNICALL deleteLocalRef(JNIEnv* e, jobject o) {
        if (o != nullptr && fromOurCode(JVMTEST_CALLER)) {
            --live();
        }
        original()->DeleteLocalRef(e, o);
    }
    static jint JNICALL pushLocalFrame(JNIEnv* e, jint capacity) {
        const jint r = original()->PushLocalFrame(e, capacity);
        if (r == JNI_OK && fromOurCode(JVMTEST_CALLER)) {
            frames().push_back(live());
        }
        return r;
    }
    static jobject JNICALL popLocalFrame(JNIEnv* e, jobject result) {
        void* caller = JVMTEST_CALLER;
        jobject kept = original()->PopLocalFrame(e, result);
        if (fromOurCode(caller) && !frames().empty()) {
            live() = frames().back();
            frames().pop_back();
        }
        return counted(caller, kept);
    }
#undef JVMTEST_CALLER
    static const JNINativeInterface_*& original() {
        static thread_local const JNINativeInterface_* table = nullptr;
        return table;
    }
    static long& live() {
        static thread_local long n = 0;
        return n;
    }
    static std::vector<long>& frames() {
        static thread_local std::vector<long> f;
        return f;
    }

    JNIEnv* env_;
    const JNINativeInterface_* saved_;
    JNINativeInterface_ table_;
};

// RecordingHost's native hooks: it looks at the game while it is being called.
inline void JNICALL hostNoteInterstitial(JNIEnv*, jclass) {
    interstitialFlags() = {SELECTED_CHAR_1, SELECTED_CHAR_2, SELECTED_CHAR_3};
}
inline jstring JNICALL hostWritableDir(JNIEnv* env, jclass) {
    LocalRefCounter::NativeMethodScope nativeMethod;
    eng::Engine* engine = eng::Engine::get();
    return env->NewStringUTF(engine != nullptr ? engine->files().writableDir().c_str() : "");
}

// Keeps the engine's class loader the one that loaded the test hosts.
inline void restoreLoader(JNIEnv* env) {
    jclass cls = env->FindClass(kRecordingHost);
    if (cls == nullptr) {
        env->ExceptionClear();
        return;
    }
    eng::jni::setClassLoaderFrom(env, cls);
    env->DeleteLocalRef(cls);
}

// Starts the JVM once (later calls return the calling thread's env); null
// when no JVM could be made.
inline JNIEnv* ensureJvm() {
    static const bool started = [] {
        std::string classPath = "-Djava.class.path=" DRESSUP_TEST_JAR;
#ifdef DRESSUP_HOST_JAR
        classPath += ":" DRESSUP_HOST_JAR;
#endif
        JavaVMOption options[3] = {};
        options[0].optionString = const_cast<char*>("-Xcheck:jni");
        options[1].optionString = classPath.data();
        options[2].optionString = const_cast<char*>("-Xrs"); // leave SIGINT/SIGTERM to the test runner
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* vm = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            std::fprintf(stderr, "jvmtest: JNI_CreateJavaVM failed\n");
            return false;
        }
        eng::jni::setJavaVM(vm);
        restoreLoader(env);
        if (jclass rec = env->FindClass(kRecordingHost)) {
            JNINativeMethod natives[2] = {
                {const_cast<char*>("noteInterstitial"), const_cast<char*>("()V"),
                 reinterpret_cast<void*>(&hostNoteInterstitial)},
                {const_cast<char*>("writableDir"), const_cast<char*>("()Ljava/lang/String;"),
                 reinterpret_cast<void*>(&hostWritableDir)},
            };
            if (env->RegisterNatives(rec, natives, 2) != JNI_OK) {
                env->ExceptionClear();
                std::fprintf(stderr, "jvmtest: cannot register RecordingHost's hooks\n");
            }
            env->DeleteLocalRef(rec);
        } else {
            env->ExceptionClear();
            std::fprintf(stderr, "jvmtest: RecordingHost is not on the class path\n");
            return false;
        }
        return true;
    }();
    return started ? eng::jni::env() : nullptr;
}

// The host class the game's bridge calls.
inline void useHost(const char* classPath) {
    AdCall_Jni::setHostClassPath(classPath);
}

// Calls a static String method with String arguments; "threw: ..." when it
// throws, "missing" when there is no such method.
inline std::string callStatic(const char* classPath, const char* method, const std::vector<std::string>& args) {
    JNIEnv* env = ensureJvm();
    if (env == nullptr) {
        return "missing";
    }
    std::string signature = "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        signature += "Ljava/lang/String;";
    }
    signature += ")Ljava/lang/String;";
    eng::jni::MethodInfo info;
    if (!eng::jni::getStaticMethodInfo(info, classPath, method, signature.c_str())) {
        return "missing";
    }
    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        values[i].l = env->NewStringUTF(args[i].c_str());
    }
    auto result = static_cast<jstring>(env->CallStaticObjectMethodA(info.classID, info.methodID, values.data()));
    std::string text;
    if (env->ExceptionCheck()) {
        jthrowable t = env->ExceptionOccurred();
        env->ExceptionClear();
        jclass tc = env->GetObjectClass(t);
        jmethodID ts = env->GetMethodID(tc, "toString", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallObjectMethod(t, ts));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        }
        const char* utf = s != nullptr ? env->GetStringUTFChars(s, nullptr) : nullptr;
        text = std::string("threw: ") + (utf != nullptr ? utf : "?");
        if (utf != nullptr) {
            env->ReleaseStringUTFChars(s, utf);
        }
        if (s != nullptr) {
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(tc);
        env->DeleteLocalRef(t);
    } else if (result != nullptr) {
        const char* utf = env->GetStringUTFChars(result, nullptr);
        text = utf != nullptr ? utf : "";
        if (utf != nullptr) {
            env->ReleaseStringUTFChars(result, utf);
        }
        env->DeleteLocalRef(result);
    }
    for (jvalue& v : values) {
        env->DeleteLocalRef(v.l);
    }
    env->DeleteLocalRef(info.classID);
    return text;
}

// What the test hosts were asked, in order: "OpenMoreGame", "shareGame true".
inline std::vector<std::string> calls() {
    std::vector<std::string> out;
    JNIEnv* env = ensureJvm();
    if (env == nullptr) {
        return out;
    }
    jclass cls = env->FindClass(kRecordingHost);
    if (cls == nullptr) {
        env->ExceptionClear();
        return out;
    }
    jmethodID mid = env->GetStaticMethodID(cls, "calls", "()[Ljava/lang/String;");
    auto arr = mid != nullptr ? static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, mid)) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (arr != nullptr) {
        const jsize n = env->GetArrayLength(arr);
        out.reserve(static_cast<std::size_t>(n));
        for (jsize i = 0; i < n; ++i) {
            auto s = static_cast<jstring>(env->GetObjectArrayElement(arr, i));
            const char* utf = env->GetStringUTFChars(s, nullptr);
            out.emplace_back(utf != nullptr ? utf : "");
            if (utf != nullptr) {
                env->ReleaseStringUTFChars(s, utf);
            }
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(arr);
    }
    env->DeleteLocalRef(cls);
    return out;
}

// Calls a static no-argument method of RecordingHost returning long; -2 when it cannot.
inline long long recordingLong(const char* method) {
    JNIEnv* env = ensureJvm();
    if (env == nullptr) {
        return -2;
    }
    jclass cls = env->FindClass(kRecordingHost);
    if (cls == nullptr) {
        env->ExceptionClear();
        return -2;
    }
    jmethodID mid = env->GetStaticMethodID(cls, method, "()J");
    long long value = -2;
    if (mid != nullptr) {
        value = env->CallStaticLongMethod(cls, mid);
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        value = -2;
    }
    env->DeleteLocalRef(cls);
    return value;
}

// Size in bytes of <writable dir>/Image_Save.png when SaveImageAndroidJNI or
// shareGame last reached RecordingHost; -1 when the file was missing then.
inline long long lastSavedFileSize() {
    return recordingLong("lastSavedFileSize");
}

// The character flags at the last interstitial (empty when none since reset()).
inline std::vector<int> flagsAtInterstitial() {
    return interstitialFlags();
}

// Forgets the recorded calls, the picture size and the interstitial flags.
inline void reset() {
    interstitialFlags().clear();
    JNIEnv* env = ensureJvm();
    if (env == nullptr) {
        return;
    }
    jclass cls = env->FindClass(kRecordingHost);
    if (cls == nullptr) {
        env->ExceptionClear();
        return;
    }
    jmethodID mid = env->GetStaticMethodID(cls, "reset", "()V");
    if (mid != nullptr) {
        env->CallStaticVoidMethod(cls, mid);
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
}

// Everything written to fd 1 and 2 while it lives (the JVM prints its
// -Xcheck:jni warnings there). Make assertions only after finish(), or the
// test's own failure messages land in the capture.
class OutputCapture {
public:
    OutputCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        file_ = std::tmpfile();
        if (file_ == nullptr) {
            return;
        }
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        dup2(fileno(file_), 1);
        dup2(fileno(file_), 2);
    }
    ~OutputCapture() { finish(); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Stops capturing and returns what was written; the text is also passed
    // on to the real stderr so that it still shows in the test's output.
    const std::string& finish() {
        if (file_ == nullptr) {
            return text_;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
        std::rewind(file_);
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) {
            text_.append(buf, n);
        }
        std::fclose(file_);
        file_ = nullptr;
        if (!text_.empty()) {
            std::fwrite(text_.data(), 1, text_.size(), stderr);
        }
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int savedOut_ = -1;
    int savedErr_ = -1;
    std::string text_;
};

// What -Xcheck:jni says about leaked local references, unchecked or pending
// exceptions and other misuse.
inline bool hasJniWarning(const std::string& text) {
    for (const char* marker :
         {"WARNING", "exceeds capacity", "without checking exceptions", "FATAL ERROR", "exception pending"}) {
        if (text.find(marker) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace jvmtest
