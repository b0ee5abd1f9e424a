// Hosts that do not cooperate: one without any of the six methods and one
// whose methods all throw. The whole game is played through with each:
// every button does what it does in the game, and the JVM's -Xcheck:jni has
// nothing to say about how the game called it.
#include "robustness/robust_kit.hpp"
#include "support/game_session.hpp"
#include "support/jvm_support.hpp"

namespace robust {
namespace {

using Calls = std::vector<std::string>;

struct HostCase {
    const char* name;
    const char* host;
    Calls reached;  // what RecordingHost saw the host be asked, in order
    int threwLines; // log lines telling of a thrown exception
};

void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.name;
}

class UnhelpfulHost : public gametest::GameSession, public testing::WithParamInterface<HostCase> {
protected:
    UnhelpfulHost() : GameSession(GetParam().host) {}
};

TEST_P(UnhelpfulHost, EveryButtonStillWorksAndJniStaysSilent) {
    const HostCase& c = GetParam();
    testkit::HeadlessEngine h;
    Player p(h);
    Progress progress;
    std::string jvmSaid;
    {
        jvmtest::OutputCapture out;
        progress = playThrough(p);
        jvmSaid = out.finish();
    }
    EXPECT_TRUE(progress.finished) << "stopped after "
                                   << (progress.reached.empty() ? "nothing" : progress.reached.back());
    EXPECT_FALSE(jvmtest::hasJniWarning(jvmSaid)) << jvmSaid;
    EXPECT_EQ(jvmtest::calls(), c.reached);
    EXPECT_EQ(linesNaming(h.logs, " threw: "), c.threwLines);
    // A method the host lacks is named at most once however often the game
    // asks (once per process: an earlier test may have named it already).
    for (const char* method : {"showInterstitial", "SaveImageAndroidJNI", "shareGame", "OpenMoreGame", "openRateGame",
                               "BackButtonClicked"}) {
        EXPECT_LE(linesNaming(h.logs, std::string(c.host) + "." + method + "("), c.reached.empty() ? 1 : 0) << method;
    }
    // The picture is written before the host is asked, whatever it does then.
    EXPECT_TRUE(fs::exists(h.writableDir() + "/Image_Save.png"));
}

// The playthrough asks the host, in order: more games, rating, Back on the
// title, an ad for the pick, an ad for the finish, save, share, and an ad
// for the second pick.
INSTANTIATE_TEST_SUITE_P(Hosts, UnhelpfulHost,
                         ::testing::Values(HostCase{"WithoutTheMethods", jvmtest::kEmptyHost, {}, 0},
                                           HostCase{"NoSuchClass", "org/twirltwinkle/test/NoSuchHost", {}, 0},
                                           HostCase{"ThrowingFromEveryMethod",
                                                    jvmtest::kThrowingHost,
                                                    {"OpenMoreGame", "openRateGame", "BackButtonClicked",
                                                     "showInterstitial", "showInterstitial", "SaveImageAndroidJNI true",
                                                     "shareGame true", "showInterstitial"},
                                                    8}),
                         [](const ::testing::TestParamInfo<HostCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace robust
