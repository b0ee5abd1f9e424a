// The set-up every test of the running game shares: the game's globals at
// their starting values and a JVM whose test host stands in for the Java
// activity (the recording host, unless the test names another); afterwards
// the game's own host lookup and the globals are put back, so every test
// starts the same way whatever the one before it did.
#pragma once

#include "app/globals.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "support/jvm_support.hpp"

#include <gtest/gtest.h>

namespace gametest {

class GameSession : public testing::Test {
protected:
    explicit GameSession(const char* host = jvmtest::kRecordingHost) : host_(host) {}

    void SetUp() override {
        resetGameGlobals();
        ASSERT_NE(jvmtest::ensureJvm(), nullptr) << "no JVM for the game's host";
        jvmtest::useHost(host_);
        jvmtest::reset();
    }
    void TearDown() override {
        AdCall_Jni::setHostClassPath(nullptr);
        resetGameGlobals();
    }

private:
    const char* host_;
};

} // namespace gametest
