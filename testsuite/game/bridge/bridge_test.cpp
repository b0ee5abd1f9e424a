// The host bridge against a real JVM with -Xcheck:jni and the test hosts.
#include "bridge/AdCall_Jni.hpp"
#include "engine/log.hpp"
#include "jni/jni.hpp"
#include "support/jvm_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Op {
    const char* name;
    void (*call)();
    const char* method;   // the host's static method
    const char* recorded; // what RecordingHost notes
};

const std::vector<Op>& ops() {
    static const std::vector<Op> table = {
        {"showFullScreenAd", [] { AdCall_Jni::showFullScreenAd(); }, "showInterstitial", "showInterstitial"},
        {"SaveImageToJNI(true)", [] { AdCall_Jni::SaveImageToJNI(true); }, "SaveImageAndroidJNI",
         "SaveImageAndroidJNI true"},
        {"SaveImageToJNI(false)", [] { AdCall_Jni::SaveImageToJNI(false); }, "SaveImageAndroidJNI",
         "SaveImageAndroidJNI false"},
        {"ShareImageToJNI(true)", [] { AdCall_Jni::ShareImageToJNI(true); }, "shareGame", "shareGame true"},
        {"ShareImageToJNI(false)", [] { AdCall_Jni::ShareImageToJNI(false); }, "shareGame", "shareGame false"},
        {"MoreGame", [] { AdCall_Jni::MoreGame(); }, "OpenMoreGame", "OpenMoreGame"},
        {"RateGame", [] { AdCall_Jni::RateGame(); }, "openRateGame", "openRateGame"},
        {"BackButtonClicked", [] { AdCall_Jni::BackButtonClicked(); }, "BackButtonClicked", "BackButtonClicked"},
    };
    return table;
}

using Calls = std::vector<std::string>;

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        env = jvmtest::ensureJvm();
        ASSERT_NE(env, nullptr) << "no JVM for the bridge tests";
        jvmtest::useHost(jvmtest::kRecordingHost);
        jvmtest::reset();
        oldSink = eng::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        eng::setLogSink(oldSink);
        jvmtest::useHost(nullptr);
        if (env != nullptr) {
            jvmtest::restoreLoader(env);
            jvmtest::reset();
        }
    }

    // Runs fn with the process output captured; fails on any JNI warning and
    // on an exception left pending.
    template <class F>
    void checked(F fn) {
        std::string out;
        {
            jvmtest::OutputCapture capture;
            fn();
            out = capture.finish();
        }
        EXPECT_FALSE(jvmtest::hasJniWarning(out)) << out;
        EXPECT_FALSE(env->ExceptionCheck()) << "an exception was left pending";
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        }
    }

    int linesMentioning(const std::string& word) const {
        int n = 0;
        for (const auto& l : logs) {
            n += l.find(word) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    JNIEnv* env = nullptr;
    std::vector<std::string> logs;
    eng::LogSink oldSink;
};

TEST_F(Bridge, EachOperationReachesItsMethodWithItsArgument) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        jvmtest::reset();
        checked(op.call);
        EXPECT_EQ(jvmtest::calls(), Calls{op.recorded});
    }
    EXPECT_TRUE(logs.empty()) << logs.front();
}

TEST_F(Bridge, TheGameNeverLeavesTheDefaultHostUnlessTold) {
    jvmtest::useHost(nullptr);
    EXPECT_STREQ(AdCall_Jni::hostClassPath(), "org/twirltwinkle/game/GameHost");
    jvmtest::useHost("");
    EXPECT_STREQ(AdCall_Jni::hostClassPath(), "org/twirltwinkle/game/GameHost");
}

// A host that lacks the methods (only look-alikes of the wrong kind or
// signature), or no host class at all: every call is a quiet no-op, named
// at most once in the log however often it is made.
TEST_F(Bridge, HostWithoutTheMethodsIsANoOp) {
    for (const char* host : {jvmtest::kEmptyHost, "org/twirltwinkle/test/NoSuchHost"}) {
        SCOPED_TRACE(host);
        jvmtest::useHost(host);
        for (int round = 0; round < 2; ++round) {
            const std::size_t before = logs.size();
            for (const Op& op : ops()) {
                SCOPED_TRACE(op.name);
                checked(op.call);
            }
            if (round == 1) {
                EXPECT_EQ(logs.size(), before) << "a missing method was reported again";
            }
        }
        EXPECT_EQ(jvmtest::calls(), Calls{}) << "a look-alike method was called";
        for (const Op& op : ops()) {
            EXPECT_LE(linesMentioning(std::string(host) + "." + op.method + "("), 1) << op.method;
        }
    }
}

TEST_F(Bridge, ThrowingHostIsSurvivedAndLoggedOnce) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        jvmtest::useHost(jvmtest::kThrowingHost);
        jvmtest::reset();
        logs.clear();
        checked(op.call);
        EXPECT_EQ(jvmtest::calls(), Calls{op.recorded}) << "the throwing method was not reached";
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0], std::string("host call ") + op.method +
                               " threw: java.lang.RuntimeException: ThrowingHost refuses " + op.recorded);

        // The next call goes through as if nothing had happened.
        jvmtest::useHost(jvmtest::kRecordingHost);
        jvmtest::reset();
        checked(op.call);
        EXPECT_EQ(jvmtest::calls(), Calls{op.recorded});
        EXPECT_EQ(logs.size(), 1u);
    }
}

TEST_F(Bridge, ClearPendingExceptionDescribesAndClears) {
    EXPECT_FALSE(eng::jni::clearPendingException(nullptr, "nothing"));
    checked([&] { EXPECT_FALSE(eng::jni::clearPendingException(env, "nothing")); });
    EXPECT_TRUE(logs.empty());

    checked([&] {
        jclass re = env->FindClass("java/lang/IllegalArgumentException");
        env->ThrowNew(re, "boom");
        env->DeleteLocalRef(re);
        EXPECT_TRUE(eng::jni::clearPendingException(env, "direct"));
    });
    EXPECT_EQ(logs, Calls{"host call direct threw: java.lang.IllegalArgumentException: boom"});

    // An exception whose toString throws as well is still cleared, logged once.
    logs.clear();
    checked([&] {
        eng::jni::MethodInfo info;
        ASSERT_TRUE(eng::jni::getStaticMethodInfo(info, jvmtest::kThrowingHost, "unprintable", "()V"));
        info.env->CallStaticVoidMethod(info.classID, info.methodID);
        EXPECT_TRUE(eng::jni::clearPendingException(info.env, "unprintable"));
        info.env->DeleteLocalRef(info.classID);
    });
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("host call unprintable threw: ", 0), 0u) << logs[0];
}

// Runs fn on a new thread attached to the VM for the purpose: its one
// native frame starts empty, with -Xcheck:jni's capacity of 32 local refs.
template <class F>
void onFreshThread(F fn) {
    std::thread worker([&] {
        JNIEnv* e = eng::jni::env();
        if (e != nullptr) {
            fn(e);
        }
        eng::jni::javaVM()->DetachCurrentThread();
    });
    worker.join();
}

// 10,000 calls in one native frame: every local reference a call makes is
// gone when it returns, and -Xcheck:jni has nothing to say.
TEST_F(Bridge, ManyCallsLeaveNoLocalReferencesBehind) {
    struct Case {
        const char* host;
        std::size_t expectedCalls;
    };
    constexpr int kCalls = 10000;
    for (const Case& c : {Case{jvmtest::kRecordingHost, kCalls}, Case{jvmtest::kThrowingHost, kCalls},
                          Case{jvmtest::kEmptyHost, 0}, Case{"org/twirltwinkle/test/NoSuchHost", 0}}) {
        SCOPED_TRACE(c.host);
        jvmtest::useHost(c.host);
        jvmtest::reset();
        bool pending = false;
        long leftOver = -1;
        checked([&] {
            onFreshThread([&](JNIEnv* e) {
                jvmtest::LocalRefCounter refs(e);
                for (int i = 0; i < kCalls; ++i) {
                    ops()[static_cast<std::size_t>(i) % ops().size()].call();
                }
                pending = e->ExceptionCheck();
                leftOver = refs.liveRefs();
            });
        });
        EXPECT_FALSE(pending);
        EXPECT_EQ(leftOver, 0) << "local references left behind by the calls";
        EXPECT_EQ(jvmtest::calls().size(), c.expectedCalls);
    }
}

// The checks above only mean something if the counter and the capture really
// see leaks and the JVM's complaints: provoke each one on purpose.
TEST_F(Bridge, WarningDetectorSeesLeaksAndUncheckedCalls) {
    long leaked = 0;
    long afterDelete = -1;
    onFreshThread([&](JNIEnv* e) {
        jvmtest::LocalRefCounter refs(e);
        jclass kept = nullptr;
        for (int i = 0; i < 40; ++i) {
            kept = e->FindClass(jvmtest::kRecordingHost); // deliberately never deleted
        }
        jmethodID name = e->GetMethodID(e->GetObjectClass(kept), "getName", "()Ljava/lang/String;");
        e->CallObjectMethod(kept, name); // a call handing out a reference counts too
        leaked = refs.liveRefs();
        if (e->PushLocalFrame(4) == JNI_OK) {
            e->FindClass(jvmtest::kRecordingHost);
            e->PopLocalFrame(nullptr); // a popped frame takes its references with it
        }
        e->DeleteLocalRef(kept);
        afterDelete = refs.liveRefs();
    });
    EXPECT_EQ(leaked, 42);
    EXPECT_EQ(afterDelete, 41);

    std::string unchecked;
    {
        jvmtest::OutputCapture capture;
        jclass cls = env->FindClass(jvmtest::kRecordingHost);
        jmethodID mid = env->GetStaticMethodID(cls, "OpenMoreGame", "()V");
        env->CallStaticVoidMethod(cls, mid);
        env->DeleteLocalRef(cls);
        jclass again = env->FindClass(jvmtest::kRecordingHost); // no ExceptionCheck first
        env->DeleteLocalRef(again);
        unchecked = capture.finish();
    }
    EXPECT_NE(unchecked.find("without checking exceptions"), std::string::npos) << unchecked;
    EXPECT_TRUE(jvmtest::hasJniWarning(unchecked));
}

// The game thread need not be a Java thread: it is attached on first use.
TEST_F(Bridge, CallsFromAThreadTheVmHasNotSeen) {
    checked([&] {
        std::thread worker([] {
            AdCall_Jni::RateGame();
            AdCall_Jni::SaveImageToJNI(true);
            eng::jni::javaVM()->DetachCurrentThread();
        });
        worker.join();
    });
    EXPECT_EQ(jvmtest::calls(), (Calls{"openRateGame", "SaveImageAndroidJNI true"}));
}

// A native launcher makes the VM beside the game: calls made before it is
// ready wait for it and then reach the host; when none comes they do nothing
// and the game goes on.
TEST_F(Bridge, CallsWhileTheVmIsBeingMadeWaitForIt) {
    using namespace std::chrono_literals;
    JavaVM* const vm = eng::jni::javaVM();
    ASSERT_NE(vm, nullptr);
    struct Case {
        const char* name;
        JavaVM* comes; // what the VM's maker ends with
        Calls reached;
    };
    for (const Case& c :
         {Case{"it comes", vm, Calls{"OpenMoreGame", "openRateGame"}}, Case{"none comes", nullptr, {}}}) {
        SCOPED_TRACE(c.name);
        jvmtest::reset();
        logs.clear();
        eng::jni::setJavaVM(nullptr);
        eng::jni::expectJavaVM();
        std::atomic<bool> made{false};
        std::thread maker([&] {
            std::this_thread::sleep_for(300ms);
            made = true;
            eng::jni::setJavaVM(c.comes);
        });
        checked([&] {
            AdCall_Jni::MoreGame();
            EXPECT_TRUE(made) << "the call did not wait for the VM";
            AdCall_Jni::RateGame();
        });
        maker.join();
        eng::jni::setJavaVM(vm);
        EXPECT_EQ(jvmtest::calls(), c.reached);
        EXPECT_EQ(linesMentioning("the call waits for it"), 1) << "only the first call waited";
    }
}

// The host is found through the class loader kept at load time, not through
// FindClass (which on a phone's native thread sees only system classes).
TEST_F(Bridge, HostIsFoundThroughTheKeptClassLoader) {
    constexpr const char* kIsolated = "org/twirltwinkle/test/IsolatedHost";
    jclass recording = env->FindClass(jvmtest::kRecordingHost);
    jmethodID load =
        env->GetStaticMethodID(recording, "loadIsolated", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Class;");
    jstring jar = env->NewStringUTF(DRESSUP_ISOLATED_JAR);
    jstring name = env->NewStringUTF("org.twirltwinkle.test.IsolatedHost");
    auto isolated = static_cast<jclass>(env->CallStaticObjectMethod(recording, load, jar, name));
    ASSERT_FALSE(env->ExceptionCheck()) << "cannot load " DRESSUP_ISOLATED_JAR;
    ASSERT_NE(isolated, nullptr);
    env->DeleteLocalRef(jar);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(recording);

    jclass direct = env->FindClass(kIsolated);
    EXPECT_EQ(direct, nullptr) << "the isolated host should be invisible to FindClass";
    env->ExceptionClear();

    eng::jni::setClassLoaderFrom(env, isolated);
    env->DeleteLocalRef(isolated);
    jvmtest::useHost(kIsolated);
    checked([] { AdCall_Jni::MoreGame(); });
    checked([] {
        std::thread worker([] {
            AdCall_Jni::MoreGame();
            eng::jni::javaVM()->DetachCurrentThread();
        });
        worker.join();
    });
    EXPECT_EQ(jvmtest::calls(), (Calls{"IsolatedHost.OpenMoreGame", "IsolatedHost.OpenMoreGame"}));

    // Without a kept loader the lookup falls back to FindClass, which cannot see it.
    eng::jni::releaseClassLoader(env);
    jvmtest::reset();
    checked([] { AdCall_Jni::MoreGame(); });
    EXPECT_EQ(jvmtest::calls(), Calls{});
}

} // namespace
