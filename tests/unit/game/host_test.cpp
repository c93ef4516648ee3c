// The host bridge, the desktop host (headless), message boxes and the driver commands.

#include <cJSON.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "Classes/data/DataDriver.h"
#include "Classes/host/AdUtilsAndroid.h"
#include "Classes/host/HostCallbacks.h"
#include "Classes/host/JniUtils.h"
#include "engine/base/NotificationCenter.h"
#include "engine/runtime/Driver.h"
#include "engine/scene/Scene.h"
#include "full_disk_vfs.h"
#include "game_test_support.h"
#include "services/host/DesktopHost.h"
#include "services/host/HostRegistry.h"
#include "services/host/MessageBox.h"
#include "services/host/Services.h"
#include "services/host/Settings.h"
#include "services/host/SponsorOverlay.h"

// The three callbacks bound by their exact unmangled symbol names, as the host's loader finds
// them: this file links only while they have C linkage under exactly these names.
void exportedCompleteRewardVideo() __asm__(
    "Java_com_vellmora_Zestoria_Zestoria_completeRewardVideo");
// The linker compares only the symbol name, so return and parameter types here must be kept equal
// to the real callbacks by hand; a mismatch would still link.
bool exportedCheckNeedBanner() __asm__("Java_com_vellmora_Zestoria_Zestoria_checkNeedBanner");
void exportedCompleteRateChoice(int choice) __asm__(
    "Java_com_vellmora_Zestoria_Zestoria_completeRateChoice");

namespace {

using gt::GameDataTest;
using gt::LogCapture;

// Puts the headless desktop host on top of the game-data fixture. Tests call the game's side
// through JniUtils or a driver line, then read the result from the host registry, the message box
// records, the notification centre or the captured log. Those stores are shared by the whole
// process, so SetUp empties the host's part of them before a test begins.
class HostTest : public GameDataTest {
  protected:
    // The base SetUp goes first because it resets the singletons, sets the virtual clock and opens
    // the save database that the host and driver set up below work with.
    void SetUp() override {
        GameDataTest::SetUp();
        // Settings::get() hands out a reference to one shared object, so assigning a new Settings
        // puts back every default an earlier test changed.
        zs::Settings::get() = zs::Settings();
        zs::HostRegistry::getInstance()->clearAllScripts();
        zs::HostRegistry::getInstance()->clearCalls();
        zs::clearMessageBoxes();
        zs::DesktopHost::install(true);
        zs::installServiceDriverHooks();
        JniUtils::registerNatives();
        DataDriver::install();
        // Overlays are added as children of the running scene, so a scene has to be in place
        // before a test asks for a video or an interstitial.
        ze::Director::getInstance()->runWithScene(ze::Scene::create());
        pump();
    }
    // Takes things down in reverse: the overlay ends while its scene still exists, then the
    // director is reset, and the base comes last because it closes the database and removes the
    // clock.
    void TearDown() override {
        zs::SponsorOverlay::finishNow();
        zs::HostRegistry::getInstance()->clearAllScripts();
        ze::Director::getInstance()->reset();
        GameDataTest::TearDown();
    }

    // Runs one driver line and parses its reply.
    static cJSON* drive(const std::string& line) {
        // The caller owns the returned tree and must free it with cJSON_Delete. A reply that is
        // not valid JSON gives a null pointer, which the cJSON look-ups in driveOk and driveError
        // accept, so these yield false and an empty string.
        std::string reply = ze::Driver::getInstance()->execute(line, nullptr);
        return cJSON_Parse(reply.c_str());
    }
    static bool driveOk(const std::string& line) {
        cJSON* r = drive(line);
        bool ok = cJSON_IsTrue(cJSON_GetObjectItem(r, "ok"));
        cJSON_Delete(r);
        return ok;
    }
    // Gives an empty string when the reply has no error text, so a command that was wrongly
    // accepted fails a search for an expected fragment.
    static std::string driveError(const std::string& line) {
        cJSON* r = drive(line);
        cJSON* e = cJSON_GetObjectItem(r, "error");
        // The text is copied into a std::string because valuestring belongs to the tree that is
        // freed on the next line.
        std::string s = cJSON_IsString(e) ? e->valuestring : "";
        cJSON_Delete(r);
        return s;
    }
    // Advances the scheduler by `seconds` in frames.
    static void run(float seconds) {
        // Whole frames of 1/60 s are run until the sum reaches the target, so the time can
        // overshoot by about one frame; callers leave margins of 0.2 s. Only the scheduler gets
        // this time: pump does not move m_clock, so a day changes only when a test moves the clock
        // itself.
        for (float t = 0; t < seconds; t += 1.f / 60) pump(1, 1.f / 60);
    }

    // Counts the notifications of one name for as long as it lives. The callback holds this
    // object's address, so the destructor has to unregister it with the same name before the
    // object goes.
    struct Observer {
        explicit Observer(const std::string& n) : name(n) {
            ze::NotificationCenter::getInstance()->addObserver(this, name,
                                                               [this](ze::Ref*) { ++count; });
        }
        ~Observer() { ze::NotificationCenter::getInstance()->removeObserver(this, name); }
        std::string name;
        int count = 0;
    };
};

TEST_F(HostTest, MissingMethodsAnswerZeroAndSayWhy) {
    // The four methods stand for the four call shapes used below: int, bool, string and void. The
    // scripted word "missing" makes the look-up fail as if the host had no such method.
    for (const char* m : {"getBannerHeight", "showRewardedVideo", "getVersionName", "exit"})
        ASSERT_TRUE(zs::DesktopHost::scriptAnswer(m, "missing", nullptr));
    // The fixture runs at Warning; the look-up lines are expected with the level at Debug. SetUp
    // sets Warning again for the next test, even if an assertion ends this one early.
    ze::setLogLevel(ze::LogLevel::Debug);
    LogCapture::lines().clear();
    EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight"), 0);
    EXPECT_TRUE(LogCapture::contains(
        "jni->com/vellmora/Zestoria/Zestoria/callJni:此函数不存在getBannerHeight"))
        << LogCapture::all();
    EXPECT_TRUE(LogCapture::contains("jni-java函数执行完毕"));
    EXPECT_FALSE(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0));
    // The starting text shows that a failed look-up leaves the output string as it was, instead of
    // emptying it.
    std::string version = "untouched";
    EXPECT_FALSE(JniUtils::callJavaBackString("getVersionName", "Utils", &version));
    EXPECT_EQ(version, "untouched");
    JniUtils::callJava("exit");
    // On the desktop a found "exit" ends the director, so a director still running shows that the
    // missing method had no effect.
    EXPECT_FALSE(ze::Director::getInstance()->isEnded());
    // An unknown class is just as missing.
    EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight", "NoSuchClass"), 0);
    // Failed look-ups are recorded too, so the last entry is the call on the unknown class, with
    // that class name put behind the package path.
    const auto& calls = zs::HostRegistry::getInstance()->getCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().classPath, "com/vellmora/Zestoria/NoSuchClass");
    EXPECT_FALSE(calls.back().found);
    ze::setLogLevel(ze::LogLevel::Warning);
}

TEST_F(HostTest, EveryCallLogsItsLookUpResultAndEnd) {
    // In the expected lines, 此函数存在 says the method exists, 此函数不存在 that it does not, 返回值为 gives the
    // returned value and jni-java函数执行完毕 marks the end of the call. They are matched as text, so a
    // change of wording in the bridge has to be repeated here.
    const std::string main = "jni->com/vellmora/Zestoria/Zestoria/callJni:";
    struct Case {
        const char* name;
        const char* script;  // the scripted answer of `method`
        const char* method;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each one
        // repeats its method name and checks its own answer.
        void (*call)();
        std::vector<std::string> lines;  // in this order
        bool answerLogged;
    } cases[] = {
        {"void, found",
         "ok",
         "contact",
         [] { JniUtils::callJava("contact"); },
         {main + "此函数存在contact", "jni-java函数执行完毕"},
         false},
        {"void, missing",
         "missing",
         "exit",
         [] { JniUtils::callJava("exit"); },
         {main + "此函数不存在exit", "jni-java函数执行完毕"},
         false},
        {"int, found",
         "77",
         "getBannerHeight",
         [] { EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight"), 77); },
         {main + "此函数存在getBannerHeight", "返回值为77", "jni-java函数执行完毕"},
         true},
        {"int, missing",
         "missing",
         "getBannerHeight",
         [] { EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight"), 0); },
         {main + "此函数不存在getBannerHeight", "jni-java函数执行完毕"},
         false},
        {"bool, found",
         "started",
         "showRewardedVideo",
         [] { EXPECT_TRUE(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0)); },
         {"callJavaWithIntBackBool com/vellmora/Zestoria/Zestoria",
          main + "此函数存在showRewardedVideo", "返回值为1", "jni-java函数执行完毕"},
         true},
        {"bool, missing",
         "missing",
         "showRewardedVideo",
         [] { EXPECT_FALSE(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0)); },
         {"callJavaWithIntBackBool com/vellmora/Zestoria/Zestoria",
          main + "此函数不存在showRewardedVideo", "jni-java函数执行完毕"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script has to be in place before the call, since the answer is taken during it.
        // "started" makes the video method return true, which the bridge logs as 1.
        ASSERT_TRUE(zs::DesktopHost::scriptAnswer(c.method, c.script, nullptr));
        ze::setLogLevel(ze::LogLevel::Debug);
        LogCapture::lines().clear();
        c.call();
        ze::setLogLevel(ze::LogLevel::Warning);
        // Index of the first captured line not yet used. Each search starts there, which is what
        // enforces the order: if the look-up line is found at index 0, the value line is searched
        // from index 1, and a value logged before the look-up would not count. Other lines may
        // stand between the wanted ones.
        size_t from = 0;
        for (const std::string& want : c.lines) {
            const auto& all = LogCapture::lines();
            auto it = std::find_if(
                all.begin() + static_cast<std::ptrdiff_t>(from), all.end(),
                [&](const std::string& l) { return l.find(want) != std::string::npos; });
            // The assertion leaves the test on a miss, so the index below is not worked out from
            // the end iterator.
            ASSERT_NE(it, all.end()) << "missing, or out of order: " << want << "\n"
                                     << LogCapture::all();
            from = static_cast<size_t>(it - all.begin()) + 1;
        }
        // Also fails when a value is logged for a void call or a missing method, which the ordered
        // search above would let pass.
        EXPECT_EQ(LogCapture::contains("返回值为"), c.answerLogged) << LogCapture::all();
        zs::HostRegistry::getInstance()->clearAllScripts();
    }
}

TEST_F(HostTest, DesktopMethodsAnswerFromSettingsAndVersion) {
    // Set after the host was installed, so the method must read the setting at the time of the
    // call.
    zs::Settings::get().bannerHeight = 96;
    ze::setLogLevel(ze::LogLevel::Debug);
    LogCapture::lines().clear();
    // A null class name selects the default class, the same one used when the argument is left
    // out.
    EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight", nullptr), 96);
    EXPECT_TRUE(LogCapture::contains("callJni:此函数存在getBannerHeight")) << LogCapture::all();
    EXPECT_TRUE(LogCapture::contains("返回值为96"));
    ze::setLogLevel(ze::LogLevel::Warning);
    std::string version;
    EXPECT_TRUE(JniUtils::callJavaBackString("getVersionName", "Utils", &version));
    EXPECT_EQ(version, ZESTORIA_VERSION);
    // Looked up on its own class only.
    EXPECT_FALSE(JniUtils::callJavaBackString("getVersionName", nullptr, &version));

    JniUtils::callJava("contact");
    EXPECT_EQ(zs::DesktopHost::lastContactAddress(), "mailto:support@vellmora.com");
    // Ends only the director's run; TearDown resets the director, so later tests start with a live
    // one.
    JniUtils::callJava("exit");
    EXPECT_TRUE(ze::Director::getInstance()->isEnded());
}

// Choices count from 1. Only 1 and 3 clear the flag; 2 keeps the question alive, and so do the
// values outside the buttons: 0, 4 and -1.
TEST_F(HostTest, RateChoicesOneAndThreeStopTheQuestion) {
    struct Case {
        int choice;
        bool stillAsk;
    } cases[] = {{1, false}, {2, true}, {3, false}, {0, true}, {4, true}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Set again for each case, because choice 1 has just cleared the flag and choice 2 would
        // otherwise seem to have done so.
        data()->setIsShowRater(true);
        Java_com_vellmora_Zestoria_Zestoria_completeRateChoice(c.choice);
        EXPECT_EQ(DataManager::getIsShowRater(), c.stillAsk);
    }
    EXPECT_TRUE(Java_com_vellmora_Zestoria_Zestoria_checkNeedBanner());
}

// Calls the functions through the declarations at the top, so what is tested is the linked symbol
// and not a name the compiler found in a header.
TEST_F(HostTest, ExportedCallbacksByTheirSymbolNames) {
    int posted = 0;
    bool withPayload = false;
    // The callback refers to locals of this test, so it must be removed before the test returns.
    // That happens right after the call and without a frame in between, so the notification has to
    // be posted during the call and not queued.
    ze::NotificationCenter::getInstance()->addObserver(this, "VideoStateChanged",
                                                       [&](ze::Ref* object) {
                                                           ++posted;
                                                           withPayload = object != nullptr;
                                                       });
    exportedCompleteRewardVideo();
    ze::NotificationCenter::getInstance()->removeObserver(this, "VideoStateChanged");
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(withPayload);

    EXPECT_TRUE(exportedCheckNeedBanner());

    data()->setIsShowRater(true);
    exportedCompleteRateChoice(2);
    EXPECT_TRUE(DataManager::getIsShowRater());
    exportedCompleteRateChoice(3);
    EXPECT_FALSE(DataManager::getIsShowRater());
}

TEST_F(HostTest, RatePromptHeadlessIsRecordedAndScriptable) {
    // With no script and no window nobody can answer, so the prompt only leaves a record and the
    // flag keeps its value.
    JniUtils::callJava("rateNow");
    const zs::MessageBoxRecord* box = zs::lastMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons, (std::vector<std::string>{"Rate now", "Later", "Never"}));
    EXPECT_TRUE(DataManager::getIsShowRater());  // nobody answered

    // The script answers with the third button, "Never", which reaches the game as choice 3 and
    // clears the flag.
    ASSERT_TRUE(driveOk("host rateNow 3"));
    JniUtils::callJava("rateNow");
    EXPECT_FALSE(DataManager::getIsShowRater());
}

TEST_F(HostTest, RewardedVideoShowsAnOverlayThenReports) {
    Observer video("VideoStateChanged");
    EXPECT_TRUE(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0));
    ze::Scene* scene = ze::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene->getChildByTag(zs::SponsorOverlay::kTag), nullptr);
    EXPECT_EQ(zs::SponsorOverlay::currentKind(), "video");
    // A second request while one plays is refused.
    EXPECT_FALSE(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0));
    // Stops 0.2 s before the video ends, where nothing may be reported yet. The next run of 0.4 s
    // passes the end by 0.2 s, so the rounding of run() to whole frames cannot tip either result.
    run(zs::DesktopHost::kVideoSeconds - 0.2f);
    EXPECT_EQ(video.count, 0);
    run(0.4f);
    EXPECT_EQ(video.count, 1);
    EXPECT_EQ(scene->getChildByTag(zs::SponsorOverlay::kTag), nullptr);
    EXPECT_FALSE(zs::SponsorOverlay::isShowing());
}

// A scripted answer takes the place of the overlay. "true" starts and reports once, "started"
// starts but does not report, like a video that was not watched to the end, and "false" refuses.
TEST_F(HostTest, ScriptedVideoAnswers) {
    Observer video("VideoStateChanged");
    struct Case {
        const char* answer;
        bool started;
        int reports;
    } cases[] = {{"true", true, 1}, {"started", true, 0}, {"false", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // One observer serves the whole table, so its count starts again at 0 for each answer.
        video.count = 0;
        ASSERT_TRUE(driveOk(std::string("host showRewardedVideo ") + c.answer));
        EXPECT_EQ(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0), c.started);
        // Gives a report that was queued for a later frame the chance to arrive, which matters for
        // the 0 expected after "started" and "false".
        pump(2);
        EXPECT_EQ(video.count, c.reports);
        EXPECT_FALSE(zs::SponsorOverlay::isShowing());
    }
    // "default" removes the script, so the desktop's own overlay appears again. It is left on
    // screen here and ended by TearDown.
    ASSERT_TRUE(driveOk("host showRewardedVideo default"));
    EXPECT_TRUE(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0));
    EXPECT_TRUE(zs::SponsorOverlay::isShowing());
}

// Two conditions in two places: the game does not call the host at all below level 11, and the
// host, once called, shows nothing when the setting is off. The third case therefore has a call
// but no overlay.
TEST_F(HostTest, InterstitialsOnlyFromLevelElevenAndWhenSwitchedOn) {
    struct Case {
        int farthest;
        bool setting;
        bool called, overlay;
    } cases[] = {{10, true, false, false}, {11, true, true, true}, {11, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.farthest << (c.setting ? " on" : " off"));
        // The second case leaves an overlay up; without this the third would still see
        // "interstitial" as the current kind.
        zs::SponsorOverlay::finishNow();
        zs::HostRegistry::getInstance()->clearCalls();
        zs::Settings::get().interstitial = c.setting;
        // Writes the stored progress directly, so no level has to be played or unlocked to reach
        // the limit.
        ze::UserDefault::getInstance()->setIntegerForKey("farthest", c.farthest);
        AdUtilsAndroid::showAdmob();
        const auto& calls = zs::HostRegistry::getInstance()->getCalls();
        // The log was cleared for this case, so an empty list means no call was made; that is
        // tested first because back() needs an element.
        bool called = !calls.empty() && calls.back().method == "displayInterstitial";
        EXPECT_EQ(called, c.called);
        EXPECT_EQ(zs::SponsorOverlay::currentKind() == "interstitial", c.overlay);
    }
    run(zs::DesktopHost::kInterstitialSeconds + 0.2f);
    EXPECT_FALSE(zs::SponsorOverlay::isShowing());
}

// The game's delegate claims whatever touch it gets, at priority -128, so a count of 0 can only
// mean that the overlay took the touch before it.
TEST_F(HostTest, OverlaySwallowsTouches) {
    struct Counter : ze::TouchDelegate {
        int began = 0;
        bool ccTouchBegan(ze::Touch*, ze::Event*) override {
            ++began;
            return true;
        }
    } game;
    ze::TouchDispatcher::getInstance()->addTargetedDelegate(&game, -128, true);
    ASSERT_TRUE(JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0));
    ze::TouchDispatcher::getInstance()->touchBegan(0, ze::Vec2(400, 500));
    ze::TouchDispatcher::getInstance()->touchEnded(0, ze::Vec2(400, 500));
    EXPECT_EQ(game.began, 0);
    zs::SponsorOverlay::finishNow();
    pump();
    // The same touch at the same point now arrives. This shows that the delegate was registered
    // properly and that the earlier 0 was the overlay's doing.
    ze::TouchDispatcher::getInstance()->touchBegan(0, ze::Vec2(400, 500));
    ze::TouchDispatcher::getInstance()->touchEnded(0, ze::Vec2(400, 500));
    EXPECT_EQ(game.began, 1);
    // The dispatcher was given the address of a local object, so the delegate must be taken out
    // before the test returns.
    ze::TouchDispatcher::getInstance()->removeDelegate(&game);
}

// While an overlay is up, the back key must neither reach the game nor close the overlay; once it
// has ended by itself, the next press goes through to the game.
TEST_F(HostTest, OverlayHoldsTheBackKey) {
    struct Back : ze::KeypadDelegate {
        int presses = 0;
        void keyBackClicked() override { ++presses; }
    } game;
    ze::TouchDispatcher::getInstance()->addKeypadDelegate(&game);
    zs::Settings::get().interstitial = true;
    struct Case {
        const char* kind;
        std::function<void()> show;
    } cases[] = {
        {"video", [] { JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0); }},
        {"interstitial", [] { JniUtils::callJava("displayInterstitial"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        game.presses = 0;
        c.show();
        ASSERT_EQ(zs::SponsorOverlay::currentKind(), c.kind);
        ze::TouchDispatcher::getInstance()->dispatchKeyBackClicked();
        EXPECT_EQ(game.presses, 0);
        EXPECT_TRUE(zs::SponsorOverlay::isShowing());
        // The video's length is used for both kinds, so an interstitial must not last longer than
        // a video plus 0.2 s for this test to hold.
        run(zs::DesktopHost::kVideoSeconds + 0.2f);
        EXPECT_FALSE(zs::SponsorOverlay::isShowing());
        ze::TouchDispatcher::getInstance()->dispatchKeyBackClicked();
        EXPECT_EQ(game.presses, 1);
    }
    ze::TouchDispatcher::getInstance()->removeKeypadDelegate(&game);
}

TEST_F(HostTest, TheDesktopVideoHasADailyCap) {
    Observer video("VideoStateChanged");
    // Each try is run to its end, so a refusal on the next one comes from the cap and not from a
    // video that is still playing.
    auto watch = [&] {
        bool started = JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0);
        run(zs::DesktopHost::kVideoSeconds + 0.2f);
        return started;
    };
    // The cases build on each other and must stay in this order. From 10 March 12:00 UTC the clock
    // goes to 13:00 the same day, back to 9 March, on to 11 March, then to the 12th and the 13th.
    // On 9 March the five videos counted for the 10th still stand, so none start.
    struct Case {
        const char* name;
        int cap;
        int64_t clockMove;  // ms before the next try (below 0: the clock is set back)
        int videos;         // how many start
    } cases[] = {
        {"the default five", 5, 0, 5},
        {"still the same day", 5, 3600000, 0},
        {"the clock set back a day does not make room", 5, -86400000, 0},
        {"the next day", 5, 2 * 86400000, 5},
        {"a cap of two on a later day", 2, 86400000, 2},
        {"none at all", 0, 86400000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zs::Settings::get().videosPerDay = c.cap;
        // advanceMillis takes an unsigned amount, so a step back has to set the time outright, in
        // whole seconds.
        if (c.clockMove >= 0)
            m_clock->advanceMillis(static_cast<uint64_t>(c.clockMove));
        else
            m_clock->setEpochSeconds((m_clock->epochMillis() + c.clockMove) / 1000);
        video.count = 0;
        int started = 0;
        // Two tries more than should start, so a cap that lets too many through is noticed; for
        // the default five, seven tries must give five starts.
        for (int i = 0; i < c.videos + 2; ++i) started += watch() ? 1 : 0;
        EXPECT_EQ(started, c.videos);
        EXPECT_EQ(video.count, c.videos);
        // The count ends at the cap in each case, even where nothing started: after the clock is
        // set back it still reads 5.
        EXPECT_EQ(zs::DesktopHost::videosWatchedToday(), c.cap);
    }
}

// The clock stays at 10 March 2027 and the default cap of 5 applies. A saved count of 3 for today
// leaves 2 videos; a count for an earlier day is dropped; one for a later day still holds, so
// setting the clock back gains nothing; a file that cannot be understood counts as none.
TEST_F(HostTest, TheDailyVideoCountSurvivesARestart) {
    std::string file =
        ze::FileUtils::getInstance()->getWritablePath() + zs::DesktopHost::kVideoFile;
    struct Case {
        const char* name;
        const char* contents;  // nullptr: no file
        int startsToday;
    } cases[] = {
        {"no file yet", nullptr, 5},
        {"three today", "{\"date\":\"2027-03-10\",\"watched\":3}", 2},
        {"five yesterday", "{\"date\":\"2027-03-09\",\"watched\":5}", 5},
        {"five on a later day (the clock went back)", "{\"date\":\"2027-03-11\",\"watched\":5}", 0},
        {"not a count", "{\"date\":7}", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The videos of the case before may have left a file here, which would spoil a case that
        // supplies none. Removing a file that does not exist is not an error.
        std::filesystem::remove(file);
        if (c.contents) gt::writeFile(file, c.contents);
        // Stands in for the restart: it drops the count held in memory, so the next request has to
        // go by the file just written.
        zs::DesktopHost::forgetVideoCount();
        int started = 0;
        // Six tries are one more than the cap, so a case that should allow five also shows the
        // sixth being refused.
        for (int i = 0; i < 6; ++i) {
            if (JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0)) ++started;
            run(zs::DesktopHost::kVideoSeconds + 0.2f);
        }
        EXPECT_EQ(started, c.startsToday);
    }
}

TEST_F(HostTest, HostCommandScriptsAnswersAndRefusesNonsense) {
    ASSERT_TRUE(driveOk("host getBannerHeight 120"));
    EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight"), 120);
    // All the text after the method name is the answer, spaces included, so the version comes back
    // as "9.9 beta".
    ASSERT_TRUE(driveOk("host getVersionName 9.9 beta"));
    std::string version;
    EXPECT_TRUE(JniUtils::callJavaBackString("getVersionName", "Utils", &version));
    EXPECT_EQ(version, "9.9 beta");
    ASSERT_TRUE(driveOk("host getBannerHeight missing"));
    EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight"), 0);
    ASSERT_TRUE(driveOk("host getBannerHeight default"));
    EXPECT_EQ(JniUtils::callJavaBackInt("getBannerHeight"), 0);  // the setting's 0

    // Each row pairs a bad line with a fragment of its error. Only the fragment is compared, so
    // the rest of a message may change, but the limits and words listed here may not.
    struct Case {
        const char* line;
        const char* error;
    } bad[] = {
        {"host", "usage"},
        {"host getBannerHeight", "usage"},
        {"host nosuch 1", "unknown method"},
        {"host getBannerHeight -3", "0 to 2000"},
        {"host getBannerHeight abc", "0 to 2000"},
        {"host rateNow 7", "1 (rate)"},
        {"host showRewardedVideo maybe", "true, started or false"},
        {"host exit please", "ok, missing or default"},
        {"callback completeRateChoice x", "whole number"},
        {"callback nothing", "usage"},
        {"coins -5", "0 to 2147483647"},
        {"coins", "usage"},
        {"curlevel 251", "1 to 250"},
        {"levelstate 3 9", "STATE 0 to 4"},
        {"music maybe", "on or off"},
        {"curdate 2027/01/01", "DATE"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.line);
        // An accepted command gives an empty error text, in which no fragment is found, so wrongly
        // accepting a line fails as well.
        std::string error = driveError(c.line);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// No frame is run between a command and its check: the callback has to take effect before the
// driver's reply is returned.
TEST_F(HostTest, CallbackCommandReachesTheGame) {
    Observer video("VideoStateChanged");
    ASSERT_TRUE(driveOk("callback completeRewardVideo"));
    EXPECT_EQ(video.count, 1);
    data()->setIsShowRater(true);
    ASSERT_TRUE(driveOk("callback completeRateChoice 1"));
    EXPECT_FALSE(DataManager::getIsShowRater());
}

// Sets fields through the commands and reads them back through one "state" reply, so both sides
// must agree on names and meaning. Values that differ from the defaults are used, such as 700
// coins, so a command that did nothing would show.
TEST_F(HostTest, DataCommandsAndStateFields) {
    ASSERT_TRUE(driveOk("coins 700"));
    ASSERT_TRUE(driveOk("lifelimit 6"));
    ASSERT_TRUE(driveOk("lives 2"));
    ASSERT_TRUE(driveOk("curlevel 4"));
    ASSERT_TRUE(driveOk("unlock 5"));
    ASSERT_TRUE(driveOk("levelstate 3 4"));
    ASSERT_TRUE(driveOk("music off"));
    ASSERT_TRUE(driveOk("movie 1"));
    ASSERT_TRUE(driveOk("freecoins 150"));
    ASSERT_TRUE(driveOk("lasttime 4000000"));
    zs::showMessageBox("You life is full!", "");

    cJSON* state = drive("state");
    ASSERT_NE(state, nullptr);
    cJSON* d = cJSON_GetObjectItem(state, "data");
    ASSERT_TRUE(cJSON_IsObject(d));
    // Reads the number straight from the item, so the key must be present in the given object.
    auto num = [&](cJSON* o, const char* k) { return cJSON_GetObjectItem(o, k)->valuedouble; };
    EXPECT_EQ(num(d, "curLevel"), 4);
    EXPECT_EQ(num(d, "farthest"), 5);
    // The coins are held twice, in the game's cache and in the inventory, and the command has to
    // change both.
    cJSON* coins = cJSON_GetObjectItem(d, "coins");
    EXPECT_EQ(num(coins, "cached"), 700);
    EXPECT_EQ(num(coins, "inventory"), 700);
    EXPECT_EQ(num(d, "lives"), 2);
    EXPECT_EQ(num(d, "lifeLimit"), 6);
    EXPECT_EQ(num(d, "lastTime"), 4000000);
    EXPECT_EQ(num(d, "freeCoinsCount"), 150);
    EXPECT_EQ(num(d, "movieState"), 1);
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(d, "musicOn")));
    // Not touched by the commands above, so these two show the starting values; music was switched
    // off and sound must not follow it.
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(d, "soundOn")));
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(d, "isShowRater")));
    cJSON* levels = cJSON_GetObjectItem(d, "levelStates");
    EXPECT_EQ(num(levels, "3"), 4);
    // Nothing set this level's state directly: "unlock 5" raised the farthest level and also gave
    // level 5 the state 1.
    EXPECT_EQ(num(levels, "5"), 1);
    EXPECT_EQ(cJSON_GetObjectItem(levels, "1"), nullptr);  // the default is not listed
    EXPECT_STREQ(cJSON_GetObjectItem(d, "curDate")->valuestring, getCurrentDate().c_str());
    cJSON* box = cJSON_GetObjectItem(state, "messageBox");
    ASSERT_TRUE(cJSON_IsObject(box));
    EXPECT_STREQ(cJSON_GetObjectItem(box, "message")->valuestring, "You life is full!");
    cJSON* host = cJSON_GetObjectItem(state, "host");
    ASSERT_TRUE(cJSON_IsObject(host));
    EXPECT_TRUE(cJSON_IsArray(cJSON_GetObjectItem(host, "calls")));
    EXPECT_TRUE(cJSON_IsObject(cJSON_GetObjectItem(state, "analytics")));
    // The objects and strings read above all belong to this tree, so it is freed only after the
    // last of them has been used.
    cJSON_Delete(state);
}

// Writes that fail while the game runs (the disk fills up): the commands answer errors, the
// state says so, and the failure is logged once.
TEST_F(HostTest, WritesThatFailAreAnsweredAsErrorsAndLoggedOnce) {
    gt::FullDiskVfs disk;
    // The fixture opened the database before this disk existed. Only a connection opened now goes
    // through it, hence the close and the second open, followed by a new start of the inventory.
    ze::UserDefault::getInstance()->close();
    ASSERT_TRUE(ze::UserDefault::getInstance()->open(dbPath()));  // through the filling disk
    ASSERT_TRUE(StoreAssets::startInventory());
    // Switched on only after the database and the inventory have opened, so the failures hit a
    // game that is already running. The log is cleared next, so the counts below cover these
    // failures alone.
    gt::FullDiskVfs::setFull(true);
    LogCapture::lines().clear();
    for (const char* line : {"music on", "movie 1", "unlock 50", "curlevel 40"}) {
        SCOPED_TRACE(line);
        std::string error = driveError(line);
        EXPECT_NE(error.find("not saved"), std::string::npos) << error;
    }
    EXPECT_NE(driveError("coins 90").find("full"), std::string::npos);
    EXPECT_FALSE(ze::UserDefault::getInstance()->setIntegerForKey("probe", 1));
    // Levels run from 1 to 250 and then start again, as 249 gives 250 and 250 gives 1, so each
    // line is valid and fails only because of the disk.
    for (int i = 0; i < 300; ++i) driveError("unlock " + std::to_string(i % 250 + 1));
    size_t failureLines = 0;
    for (const std::string& l : LogCapture::lines())
        if (l.find("not saved") != std::string::npos) ++failureLines;
    // More than 300 writes have failed by now, yet one line reports it. The looser limit below
    // leaves room for a few other messages but not for one per failure.
    EXPECT_EQ(failureLines, 1u) << LogCapture::all();
    EXPECT_LT(LogCapture::lines().size(), 10u) << LogCapture::all();

    cJSON* state = drive("state");
    cJSON* d = cJSON_GetObjectItem(state, "data");
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(d, "lastWriteFailed")));
    EXPECT_NE(std::string(cJSON_GetStringValue(cJSON_GetObjectItem(d, "lastWriteError"))), "");
    // A failed write does not switch saving off; that is why the first write after the disk has
    // room again can succeed and clear the failure flag.
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(d, "saving")));
    cJSON_Delete(state);

    gt::FullDiskVfs::setFull(false);
    EXPECT_TRUE(driveOk("music on"));
    state = drive("state");
    d = cJSON_GetObjectItem(state, "data");
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItem(d, "lastWriteFailed")));
    cJSON_Delete(state);
    // The disk object is a local and is destroyed when this body ends, before TearDown runs, so
    // the close in TearDown would come too late.
    ze::UserDefault::getInstance()->close();  // before the disk goes
}

TEST_F(HostTest, MessageBoxesAreRecordedHeadless) {
    // Null because SetUp cleared the records, which also makes the count of 2 at the end exact.
    EXPECT_EQ(zs::lastMessageBox(), nullptr);
    zs::showMessageBox("Please wait for a moment and check the network .",
                       "The video is unavailable !");
    zs::showMessageBox("Congratulations! You have passed all levels! new levels coming soon!",
                       "You Win");
    const zs::MessageBoxRecord* box = zs::lastMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, "You Win");
    EXPECT_FALSE(box->native);
    EXPECT_EQ(zs::messageBoxCount(), 2u);
}

// A presenter (the page's dialogs) shows every box; the choice comes back later, lands in the
// record while that box is still the last one, and reaches the caller of the async form.
TEST_F(HostTest, PresentedBoxesAnswerLater) {
    // Keeps what the presenter was given, including the answer function, so the test can play the
    // user and choose at a moment it picks.
    struct Shown {
        std::string message;
        int escapeChoice;
        std::function<void(int)> answer;
    };
    std::vector<Shown> shown;
    bool refuse = false;
    // The presenter refers to locals of this test and is kept beyond this call, so it is taken out
    // again further down, before they go. Its return value tells whether the box was shown.
    zs::setMessageBoxPresenter(
        [&](const zs::MessageBoxRecord& box, int escapeChoice, std::function<void(int)> answer) {
            if (refuse) return false;
            shown.push_back({box.message, escapeChoice, std::move(answer)});
            return true;
        });
    std::vector<int> chosen;
    zs::showMessageBoxAsync("Rate?", "Rate Zestoria", {"Rate now", "Later", "Never"}, 2,
                            [&](int c) { chosen.push_back(c); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].escapeChoice, 2);
    EXPECT_TRUE(zs::lastMessageBox()->native);
    // Buttons count from 1, so 0 can stand for "no choice yet".
    EXPECT_EQ(zs::lastMessageBox()->choice, 0);  // not answered yet
    EXPECT_TRUE(chosen.empty());
    shown[0].answer(3);
    EXPECT_EQ(zs::lastMessageBox()->choice, 3);
    EXPECT_EQ(chosen, std::vector<int>({3}));

    // A box with buttons but no callback answers 0 at once; a later box is not touched by the
    // answer of an earlier one.
    EXPECT_EQ(zs::showMessageBoxWithButtons("Sure?", "", {"Yes", "No"}, 2), 0);
    zs::showMessageBox("You life is full!", "");
    // Index 0 is the rate question, 1 the "Sure?" box and 2 the newest box. Answering index 1 now
    // is an answer that comes too late to be recorded in the last box.
    ASSERT_EQ(shown.size(), 3u);
    shown[1].answer(1);
    EXPECT_EQ(zs::lastMessageBox()->message, "You life is full!");
    EXPECT_EQ(zs::lastMessageBox()->choice, 0);

    // A box the presenter cannot show is recorded as not shown.
    refuse = true;
    zs::showMessageBox("Level 3 could not be loaded", "");
    EXPECT_FALSE(zs::lastMessageBox()->native);
    zs::setMessageBoxPresenter(nullptr);

    // Without a presenter the async form is the modal box (headless: nothing is chosen).
    bool called = false;
    zs::showMessageBoxAsync("Rate?", "", {"A", "B"}, 2, [&](int) { called = true; });
    // With nothing chosen, the callback is not run during the call, not even with the escape
    // choice of 2.
    EXPECT_FALSE(called);
    EXPECT_FALSE(zs::lastMessageBox()->native);
}

// Runs without the fixture, so it installs the log capture itself and puts the default settings
// back at the end; otherwise the last case's values would stay in the shared object.
TEST(HostSettings, ValuesAreCheckedAndTheKeyIsNeverLogged) {
    const std::string key = "0123456789abcdef01234567";
    gt::LogCapture::install();
    // Several rows lean on the ones before. The video cap goes from 12 to 0 to -3, and the last
    // must give the default 5, neither the old value nor the nearest allowed one. "Not an object"
    // likewise expects interstitials on, though the first row turned them off.
    struct Case {
        const char* name;
        std::string json;
        bool (*check)(const zs::Settings&);
    } cases[] = {
        {"all set",
         R"({"analyticsAppKey":")" + key +
             R"(","configBaseUrl":"https://cfg.example.com/","contactAddress":"https://help.example.com/contact","bannerHeight":90,"interstitial":false})",
         [](const zs::Settings& s) {
             // The key must have its 24 digits, and the base address is kept without the slash it
             // was given with.
             return s.analyticsAppKey.size() == 24 &&
                    s.configBaseUrl == "https://cfg.example.com" &&
                    s.contactAddress == "https://help.example.com/contact" &&
                    s.bannerHeight == 90 && !s.interstitial;
         }},
        {"a key that is not hex", R"({"analyticsAppKey":"zzzz56789abcdef012345678"})",
         [](const zs::Settings& s) { return s.analyticsAppKey.empty(); }},
        {"credentials in the address", R"({"configBaseUrl":"https://user:pw@cfg.example.com"})",
         [](const zs::Settings& s) { return s.configBaseUrl.empty(); }},
        {"another scheme", R"({"configBaseUrl":"file:///etc/passwd"})",
         [](const zs::Settings& s) { return s.configBaseUrl.empty(); }},
        {"a query", R"({"configBaseUrl":"http://cfg.example.com?x=1"})",
         [](const zs::Settings& s) { return s.configBaseUrl.empty(); }},
        {"an option for the opener", R"({"contactAddress":"--help"})",
         [](const zs::Settings& s) { return s.contactAddress == "mailto:support@vellmora.com"; }},
        {"a local file to open", R"({"contactAddress":"file:///home"})",
         [](const zs::Settings& s) { return s.contactAddress == "mailto:support@vellmora.com"; }},
        {"a negative banner", R"({"bannerHeight":-1})",
         [](const zs::Settings& s) { return s.bannerHeight == 0; }},
        {"a fractional banner", R"({"bannerHeight":2.5})",
         [](const zs::Settings& s) { return s.bannerHeight == 0; }},
        {"not an object", "[1]", [](const zs::Settings& s) { return s.interstitial; }},
        {"no video cap given", "{}", [](const zs::Settings& s) { return s.videosPerDay == 5; }},
        {"a video cap", R"({"videosPerDay":12})",
         [](const zs::Settings& s) { return s.videosPerDay == 12; }},
        {"videos off", R"({"videosPerDay":0})",
         [](const zs::Settings& s) { return s.videosPerDay == 0; }},
        {"a negative video cap", R"({"videosPerDay":-3})",
         [](const zs::Settings& s) { return s.videosPerDay == 5; }},
        {"a video cap that is text", R"({"videosPerDay":"9"})",
         [](const zs::Settings& s) { return s.videosPerDay == 5; }},
        {"replays not kept by default", "{}", [](const zs::Settings& s) { return !s.keepReplays; }},
        {"replays kept", R"({"keepReplays":true})",
         [](const zs::Settings& s) { return s.keepReplays; }},
        {"a keepReplays that is not true or false", R"({"keepReplays":1})",
         [](const zs::Settings& s) { return !s.keepReplays; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zs::Settings::loadFromString(c.json, "test");
        EXPECT_TRUE(c.check(zs::Settings::get()));
    }
    // The log holds the lines of all the cases. The accepted key is searched whole, the refused
    // one by its first nine characters, so a message that quotes only the start of a bad key is
    // caught too.
    EXPECT_FALSE(gt::LogCapture::contains(key)) << gt::LogCapture::all();
    EXPECT_FALSE(gt::LogCapture::contains("zzzz56789"));
    zs::Settings::get() = zs::Settings();
    gt::LogCapture::uninstall();
}

}  // namespace
