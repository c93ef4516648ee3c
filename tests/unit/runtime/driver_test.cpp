// The automation driver in-process, on a small known scene.

#include "engine/runtime/Driver.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cJSON.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "engine/base/TextProvider.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Clock.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace ze {
namespace {

// One entry per touch callback. The frame is the director's total frame count at the moment of the
// callback, so subtracting two entries tells how many frames ran between them.
struct TouchRecord {
    std::string kind;
    Vec2 at;
    unsigned frame;
};

// Receiving end of the driver's input commands: it keeps what arrives, in order, and the tests
// read touches and backs directly. A test that sends several groups of touches clears the list
// between them, so indexes start at 0 again.
class ProbeLayer : public Layer {
  public:
    static ProbeLayer* create() { return createWithInit<ProbeLayer>(); }
    bool init() override {
        if (!Layer::init()) return false;
        setTouchEnabled(true);
        setKeypadEnabled(true);
        return true;
    }
    const char* getClassName() const override { return "ProbeLayer"; }
    // Returning true claims the touch; the tests count on the moved and ended calls that follow a
    // claimed touch.
    bool ccTouchBegan(Touch* t, Event*) override {
        record("began", t);
        return true;
    }
    void ccTouchMoved(Touch* t, Event*) override { record("moved", t); }
    void ccTouchEnded(Touch* t, Event*) override { record("ended", t); }
    void keyBackClicked() override { ++backs; }

    std::vector<TouchRecord> touches;
    int backs = 0;

  private:
    void record(const char* kind, Touch* t) {
        touches.push_back({kind, t->getLocation(), Director::getInstance()->getTotalFrames()});
    }
};

// A node that has text but no picture, the counterpart of the Sprite: its description must hold
// "text" and no "frame". The quotes inside the string make the reply depend on correct JSON
// escaping.
class Caption : public Node, public TextProvider {
  public:
    static Caption* create() { return createWithInit<Caption>(); }
    const char* getClassName() const override { return "Caption"; }
    std::string getString() const override { return "Level \"7\""; }
};

// Three different channel values, so that a screenshot with red and blue exchanged would not pass.
const Color4B kBackground(10, 200, 30, 255);

// Builds the scene that the tests' expected values come from. The tags form the paths used by the
// node command: 110 is the probe layer, 110/3 the sprite and 110/4 the caption. Changing a tag,
// position or scale here means changing those tests too.
class ProbeApp : public Application {
  public:
    bool applicationDidFinishLaunching() override {
        Director* d = Director::getInstance();
        // The frame arithmetic in the tests rests on this rate: 0.5 s is 30 frames and 0.1 s is 6.
        d->setAnimationInterval(1.0 / 60);
        d->setDesignResolutionSize(852, 1136, ResolutionPolicy::NoBorder);
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(kBackground), 0, 1);
        layer = ProbeLayer::create();
        // An offset other than zero makes a child's world position differ from its own: the sprite
        // at (100, 200) lies at (110, 220) in the world, the caption at (50, 60) at (60, 80).
        layer->setPosition(10, 20);
        scene->addChild(layer, 1, 110);
        sprite = Sprite::create();
        sprite->setPosition(100, 200);
        // Unequal factors, so that x and y reported in the wrong order would show.
        sprite->setScale(2.f, 0.5f);
        layer->addChild(sprite, 0, 3);
        caption = Caption::create();
        caption->setPosition(50, 60);
        layer->addChild(caption, 0, 4);
        d->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }

    // Borrowed pointers into the running scene, null until launch has built it. The tests use them
    // to change nodes or read records without going through the driver.
    ProbeLayer* layer = nullptr;
    Sprite* sprite = nullptr;
    Caption* caption = nullptr;
    int backgrounds = 0, foregrounds = 0;
};

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Gives each test a freshly started headless runtime and a temporary directory of its own. exec
// returns the raw reply and call the parsed one; the static helpers read members out of a parsed
// reply and give a recognisable fallback where one is missing, so a bad reply fails a check and
// does not crash the test.
class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ze-driver-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs the mutable buffer, and
        // m_dir may be taken from it only afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        RuntimeOptions o;
        o.headless = true;
        o.seedSet = true;
        o.seed = 1;
        o.dataDir = m_dir + "/data";
        o.resourcesDir = m_dir;
        o.logLevel = LogLevel::Warning;
        ASSERT_TRUE(Runtime::getInstance()->init(&m_app, o));
    }
    void TearDown() override {
        // The runtime goes down before its data directory is removed. The error_code overload
        // keeps a failed removal from throwing out of the teardown.
        Runtime::getInstance()->shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Runs one command line without a session. The quit flag is dropped here; the tests of
    // runSession cover how a session ends. Blank lines and comments give an empty reply, so they
    // are checked through this method and not through call, which demands JSON.
    std::string exec(const std::string& line) {
        bool quit = false;
        std::string reply = Driver::getInstance()->execute(line, &quit);
        EXPECT_EQ(reply.find('\n'), std::string::npos) << "a reply is one line: " << reply;
        return reply;
    }
    // A reply that does not parse is reported and comes back as a null Json. isOk and isError both
    // test for that first and answer false, so neither passes by accident.
    Json call(const std::string& line) {
        std::string reply = exec(line);
        Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
        EXPECT_TRUE(j) << line << " → not JSON: " << reply;
        return j;
    }
    // The fallback is a number no test expects, so after a missing member the caller's own
    // comparison fails as well.
    static double num(const Json& j, const char* key) {
        cJSON* item = cJSON_GetObjectItemCaseSensitive(j.get(), key);
        EXPECT_TRUE(cJSON_IsNumber(item)) << key;
        return cJSON_IsNumber(item) ? item->valuedouble : -1e300;
    }
    static std::string str(const Json& j, const char* key) {
        cJSON* item = cJSON_GetObjectItemCaseSensitive(j.get(), key);
        return cJSON_IsString(item) ? item->valuestring : "<missing>";
    }
    // A missing member gives an empty vector, the same as an empty array does, because
    // cJSON_ArrayForEach runs zero times over a null array.
    static std::vector<double> nums(const Json& j, const char* key) {
        std::vector<double> out;
        cJSON* item = cJSON_GetObjectItemCaseSensitive(j.get(), key);
        cJSON* e = nullptr;
        cJSON_ArrayForEach(e, item) out.push_back(e->valuedouble);
        return out;
    }
    static bool isError(const Json& j) {
        return j && cJSON_IsString(cJSON_GetObjectItemCaseSensitive(j.get(), "error"));
    }
    static bool isOk(const Json& j) {
        return j && cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(j.get(), "ok"));
    }

    ProbeApp m_app;
    std::string m_dir;
};

TEST_F(DriverTest, StateListsTheSceneAndItsLayers) {
    Json s = call("state");
    ASSERT_TRUE(isOk(s));
    EXPECT_EQ(str(s, "scene"), "Scene");
    cJSON* layers = cJSON_GetObjectItemCaseSensitive(s.get(), "layers");
    ASSERT_EQ(cJSON_GetArraySize(layers), 2);
    // The array's items belong to the reply held by s, and a Json deletes what it holds. Deep
    // copies give each layer an owner of its own; wrapping the items themselves would free them
    // twice.
    Json first(cJSON_Duplicate(cJSON_GetArrayItem(layers, 0), true), cJSON_Delete);
    Json second(cJSON_Duplicate(cJSON_GetArrayItem(layers, 1), true), cJSON_Delete);
    EXPECT_EQ(str(first, "class"), "LayerColor");
    EXPECT_EQ(num(first, "tag"), 1);
    EXPECT_EQ(nums(first, "children"), std::vector<double>{});
    EXPECT_EQ(str(second, "class"), "ProbeLayer");
    EXPECT_EQ(num(second, "tag"), 110);
    EXPECT_EQ(nums(second, "children"), (std::vector<double>{3, 4}));
    EXPECT_EQ(num(s, "frame"), Director::getInstance()->getTotalFrames());
}

TEST_F(DriverTest, AdvanceRunsWholeFramesOnVirtualTime) {
    Json before = call("state");
    Json a = call("advance 0.5");
    ASSERT_TRUE(isOk(a));
    EXPECT_EQ(num(a, "frame") - num(before, "frame"), 30);
    EXPECT_NEAR(num(a, "time") - num(before, "time"), 0.5, 1e-6);
    // Both readings are 32-bit milliseconds, and the unsigned subtraction stays right even if the
    // counter wraps between them.
    uint32_t clock0 = static_cast<uint32_t>(num(before, "clock"));
    uint32_t clock1 = Clock::get()->millis();
    EXPECT_NEAR(static_cast<double>(clock1 - clock0), 500, 1) << "the clock follows the frames";

    // Short requests add up instead of rounding each up to a frame: 10 × 0.01 s = 6 frames.
    double f0 = num(call("state"), "frame");
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(isOk(call("advance 0.01")));
    EXPECT_EQ(num(call("state"), "frame") - f0, 6);

    // In turn: no amount, a negative one, no number, a word too many, not finite, and a finite
    // amount that is too large.
    for (const char* bad :
         {"advance", "advance -1", "advance x", "advance 1 2", "advance nan", "advance 1e9"})
        EXPECT_TRUE(isError(call(bad))) << bad;
}

TEST_F(DriverTest, ClockMovesOnlyTheVirtualClock) {
    unsigned frames = Director::getInstance()->getTotalFrames();
    uint32_t before = Clock::get()->millis();
    LocalDate day = Clock::get()->localDate();
    // 86400000 ms is 24 × 60 × 60 × 1000, one day, so the local date must change while the frame
    // count stands still.
    Json c = call("clock +86400000");
    ASSERT_TRUE(isOk(c));
    EXPECT_EQ(static_cast<uint32_t>(Clock::get()->millis() - before), 86400000u);
    EXPECT_EQ(static_cast<uint32_t>(num(c, "clock")), Clock::get()->millis());
    EXPECT_NE(Clock::get()->localDate().day, day.day) << "a day later";
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames) << "no frame ran";
    // The plus sign is optional, but a negative amount is refused, so this command cannot turn the
    // clock back.
    EXPECT_TRUE(isOk(call("clock 5")));
    for (const char* bad : {"clock", "clock -5", "clock +", "clock +1.5", "clock +abc"})
        EXPECT_TRUE(isError(call(bad))) << bad;
}

TEST_F(DriverTest, TouchesReachTheLayerInDesignPoints) {
    ProbeLayer* layer = m_app.layer;
    // The expected points equal the ones sent although the layer sits at (10, 20): a touch is
    // reported in design coordinates, not relative to the layer that receives it.
    Json t = call("tap 100 200");
    ASSERT_TRUE(isOk(t));
    ASSERT_EQ(layer->touches.size(), 2u);
    EXPECT_EQ(layer->touches[0].kind, "began");
    EXPECT_EQ(layer->touches[0].at, Vec2(100, 200));
    EXPECT_EQ(layer->touches[1].kind, "ended");
    EXPECT_EQ(layer->touches[1].at, Vec2(100, 200));
    EXPECT_EQ(layer->touches[1].frame - layer->touches[0].frame, 1u) << "one frame between";

    layer->touches.clear();
    EXPECT_TRUE(isOk(call("down 10.5 20")));
    // The finger from the line before is still down. The refused command must also leave no trace,
    // which the count of three records below confirms.
    EXPECT_TRUE(isError(call("down 1 1"))) << "a second finger";
    EXPECT_TRUE(isOk(call("move 30 40")));
    EXPECT_TRUE(isOk(call("up 50 60")));
    ASSERT_EQ(layer->touches.size(), 3u);
    EXPECT_EQ(layer->touches[0].at, Vec2(10.5f, 20));
    EXPECT_EQ(layer->touches[1].kind, "moved");
    EXPECT_EQ(layer->touches[1].at, Vec2(30, 40));
    EXPECT_EQ(layer->touches[2].kind, "ended");
    EXPECT_EQ(layer->touches[2].at, Vec2(50, 60));

    layer->touches.clear();
    // The first two are well formed but no finger is down any more after the up above; the rest
    // have missing, extra, non-numeric or infinite coordinates. None may reach the layer.
    for (const char* bad : {"move 1 1", "up 1 1", "tap 1", "tap a b", "down 1 2 3", "tap inf 0"})
        EXPECT_TRUE(isError(call(bad))) << bad;
    EXPECT_TRUE(layer->touches.empty());

    EXPECT_TRUE(isOk(call("back")));
    EXPECT_EQ(layer->backs, 1);
    EXPECT_TRUE(isError(call("back now")));
}

TEST_F(DriverTest, NodeDescribesTheNodeFoundByTags) {
    // Both values are moved off what the untouched sprite reports (visible, 255), so the caption's
    // reply shows that they are read from the node itself.
    m_app.caption->setVisible(false);
    m_app.caption->setOpacity(128);
    Json n = call("node 110/3");
    ASSERT_TRUE(isOk(n));
    EXPECT_EQ(str(n, "class"), "Sprite");
    EXPECT_EQ(num(n, "tag"), 3);
    EXPECT_EQ(nums(n, "position"), (std::vector<double>{100, 200}));
    EXPECT_EQ(nums(n, "world"), (std::vector<double>{110, 220}));
    EXPECT_EQ(nums(n, "scale"), (std::vector<double>{2, 0.5}));
    // In a node's reply "frame" is a string and present for the sprite only; in the state reply
    // the same key is the number of the current frame.
    EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItemCaseSensitive(n.get(), "frame")));
    EXPECT_FALSE(cJSON_HasObjectItem(n.get(), "text"));
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(n.get(), "visible")));
    EXPECT_EQ(num(n, "opacity"), 255);

    Json c = call("node 110/4");
    ASSERT_TRUE(isOk(c));
    EXPECT_EQ(str(c, "class"), "Caption");
    EXPECT_EQ(str(c, "text"), "Level \"7\"");
    EXPECT_FALSE(cJSON_HasObjectItem(c.get(), "frame"));
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItemCaseSensitive(c.get(), "visible")));
    EXPECT_EQ(num(c, "opacity"), 128);
    EXPECT_EQ(nums(c, "world"), (std::vector<double>{60, 80}));

    Json layer = call("node 110");
    EXPECT_EQ(nums(layer, "children"), (std::vector<double>{3, 4}));

    // Covers tags that match nothing, empty parts at either end or in the middle of the path, a
    // path that goes on below a node without children, and a second word.
    for (const char* bad : {"node", "node 110/99", "node 7", "node abc", "node 110/", "node /3",
                            "node 110//3", "node 110/3/1", "node 1 2"})
        EXPECT_TRUE(isError(call(bad))) << bad;
    EXPECT_TRUE(isOk(call("state"))) << "the session goes on after errors";
}

TEST_F(DriverTest, ScreenshotWritesTheDrawnFrame) {
    std::string path = m_dir + "/shot.png";
    Json r = call("screenshot " + path);
    // The streamed text is evaluated only when the assertion fails; the command then runs a second
    // time to show its reply.
    ASSERT_TRUE(isOk(r)) << exec("screenshot " + path);
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    // RGBA32 puts the bytes in the order r, g, b, a on every platform, whatever layout the loader
    // chose. The conversion makes a separate surface, so the loaded one can be freed at once.
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 852);
    EXPECT_EQ(img->h, 1136);
    // Row 1000, column 800, four bytes a pixel. The row step is pitch, since rows may be padded.
    // The point lies near the right edge, away from the other nodes, so only the background shows
    // there.
    auto* px = static_cast<uint8_t*>(img->pixels) + 1000 * img->pitch + 800 * 4;
    EXPECT_EQ(px[0], kBackground.r);
    EXPECT_EQ(px[1], kBackground.g);
    EXPECT_EQ(px[2], kBackground.b);
    SDL_FreeSurface(img);

    EXPECT_TRUE(isError(call("screenshot " + m_dir + "/no/such/dir/shot.png")));
    EXPECT_TRUE(isError(call("screenshot")));
}

TEST_F(DriverTest, CommentsBlankLinesAndUnknownCommands) {
    EXPECT_EQ(exec(""), "");
    EXPECT_EQ(exec("   "), "");
    // Every kind of white space is blank (a line of a vertical tab once read past the words).
    EXPECT_EQ(exec("\v"), "");
    EXPECT_EQ(exec(" \f\v\t "), "");
    // These characters also separate words: the command is still recognised with one stuck to each
    // end.
    EXPECT_FALSE(isError(call("\vstate\f")));
    EXPECT_EQ(exec("# advance 10"), "");
    Json bad = call("jump 3");
    ASSERT_TRUE(isError(bad));
    EXPECT_NE(str(bad, "error").find("jump"), std::string::npos);
    EXPECT_TRUE(isError(call("State")));
    EXPECT_TRUE(isError(call("state now")));
}

TEST_F(DriverTest, GameCodeExtendsStateAndCommands) {
    Driver* d = Driver::getInstance();
    // Providers are kept by name. Had the second "probe" been added beside the first, the reply
    // would hold the key twice and the lookup would find the 1.
    d->addStateProvider("probe", [](cJSON* s) { cJSON_AddNumberToObject(s, "probe", 1); });
    d->addStateProvider("probe", [](cJSON* s) { cJSON_AddNumberToObject(s, "probe", 2); });
    d->addStateProvider("other", [](cJSON* s) { cJSON_AddStringToObject(s, "other", "x"); });
    Json s = call("state");
    EXPECT_EQ(num(s, "probe"), 2) << "a provider of the same name replaces the old one";
    EXPECT_EQ(str(s, "other"), "x");
    d->removeStateProvider("probe");
    d->removeStateProvider("other");
    s = call("state");
    EXPECT_FALSE(cJSON_HasObjectItem(s.get(), "probe"));

    // The arguments do not include the command's own name, so "echo a b c" counts 3. Returning
    // true yields an ok reply with what the command added; returning false yields an error reply
    // with the text set through the last parameter.
    d->addCommand("echo", [](const std::vector<std::string>& args, cJSON* reply, std::string*) {
        cJSON_AddNumberToObject(reply, "count", static_cast<double>(args.size()));
        return true;
    });
    d->addCommand("fail", [](const std::vector<std::string>&, cJSON*, std::string* error) {
        *error = "fail: nothing to do";
        return false;
    });
    // This version would fail if it were ever called, so the ok reply to "state" at the end proves
    // that the built-in one still answers.
    d->addCommand("state", [](const std::vector<std::string>&, cJSON*, std::string*) {
        return false;  // built-ins cannot be replaced
    });
    Json e = call("echo a b c");
    EXPECT_TRUE(isOk(e));
    EXPECT_EQ(num(e, "count"), 3);
    EXPECT_EQ(str(call("fail"), "error"), "fail: nothing to do");
    EXPECT_TRUE(isOk(call("state")));
}

TEST_F(DriverTest, TheCommandObserverHearsEachCommandThatSucceeded) {
    Driver* d = Driver::getInstance();
    d->addCommand("echo",
                  [](const std::vector<std::string>&, cJSON*, std::string*) { return true; });
    d->addCommand("fail", [](const std::vector<std::string>&, cJSON*, std::string* error) {
        *error = "fail: nothing to do";
        return false;
    });
    std::vector<std::string> heard;
    // The observer gets the command's name as the first word, unlike a command's own arguments.
    // Joining with a bar makes the splitting visible: a double space and a tab both separate,
    // giving echo|a|b.
    d->setCommandObserver([&](const std::vector<std::string>& words) {
        std::string line;
        for (const std::string& w : words) line += (line.empty() ? "" : "|") + w;
        heard.push_back(line);
    });
    // Three of the eight lines are heard. "fail" returns false, "clock -5" is refused, "nope" is
    // unknown, and the comment and the empty line are no commands.
    for (const char* line :
         {"echo  a\tb", "fail x", "clock +250", "clock -5", "nope 1", "# echo", "", "advance 0.1"})
        exec(line);
    // The observer refers to the local vector heard, so it has to be taken off before the test
    // returns. The next command checks that it no longer listens.
    d->setCommandObserver(nullptr);
    exec("echo after");
    const std::vector<std::string> expected = {"echo|a|b", "clock|+250", "advance|0.1"};
    EXPECT_EQ(heard, expected) << "built-in and added commands that succeeded, by their words";
}

TEST_F(DriverTest, SessionAnswersEachCommandLineAndStopsAtQuit) {
    // Seven lines give four replies: state, the error for bogus, advance and quit. The empty line
    // and the comment get no reply line, an error does not end the session, and the state after
    // quit is not answered.
    std::istringstream in("state\n\n# a comment\nbogus\nadvance 0.1\nquit\nstate\n");
    std::ostringstream out;
    Driver::getInstance()->runSession(in, out);
    std::vector<std::string> lines;
    std::istringstream replies(out.str());
    for (std::string l; std::getline(replies, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_NE(lines[0].find("\"scene\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"error\""), std::string::npos);
    EXPECT_NE(lines[2].find("\"frame\""), std::string::npos);
    EXPECT_EQ(lines[3], "{\"ok\":true}");
    EXPECT_FALSE(Runtime::getInstance()->step()) << "quit ends the frame loop";
}

TEST_F(DriverTest, TheGameEndingEndsTheSession) {
    Driver::getInstance()->addCommand("finish",
                                      [](const std::vector<std::string>&, cJSON*, std::string*) {
                                          // Ending the director from inside a command still lets
                                          // that command's reply go out; the session stops before
                                          // it answers the next line.
                                          Director::getInstance()->end();
                                          return true;
                                      });
    std::istringstream in("finish\nstate\n");
    std::ostringstream out;
    Driver::getInstance()->runSession(in, out);
    EXPECT_EQ(out.str(), "{\"ok\":true}\n");
    EXPECT_FALSE(Runtime::getInstance()->step());
}

TEST_F(DriverTest, BackgroundAndForegroundReachTheApplicationOnce) {
    Runtime* r = Runtime::getInstance();
    // The application is told only of real changes of state, so a repeated call in either
    // direction must not reach it again.
    r->enterForeground();  // not in the background: nothing
    EXPECT_EQ(m_app.foregrounds, 0);
    r->enterBackground();
    r->enterBackground();
    EXPECT_EQ(m_app.backgrounds, 1);
    r->enterForeground();
    EXPECT_EQ(m_app.foregrounds, 1);
}

// Well-formed UTF-8 without NUL (RFC 3629), checked independently of the driver's own mending.
bool isValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three.
        // Length 0 marks a byte that cannot start a character, such as NUL or a lone continuation
        // byte 0x80.
        size_t len = c == 0           ? 0
                     : c < 0x80       ? 1
                     : (c >> 5) == 6  ? 2
                     : (c >> 4) == 14 ? 3
                     : (c >> 3) == 30 ? 4
                                      : 0;
        // This check comes before the loop below, which reads len - 1 bytes further on and would
        // otherwise run past a sequence cut short at the end.
        if (len == 0 || i + len > n) return false;
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. Each continuation byte then adds six bits.
        unsigned cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static const unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by length and rejects overlong forms: C0 80 decodes to 0, below 0x80. ED
        // A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000, past the last code
        // point.
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

TEST_F(DriverTest, LinesOfOnlyOtherWhitespaceAreBlank) {
    // The last one is a comment: white space before the # does not turn it into a command.
    for (const char* line : {"\f", "\v", " \f\v\t\r ", "\v\n", "\f#"}) {
        EXPECT_EQ(exec(line), "") << "line of " << std::string(line).size() << " bytes";
    }
    Json r = call("\fadvance\v0\f");
    EXPECT_TRUE(isOk(r));
}

TEST_F(DriverTest, AnswersStayValidJsonWhateverBytesACommandHolds) {
    Driver::getInstance()->addCommand(
        "echo", [](const std::vector<std::string>& a, cJSON* reply, std::string*) {
            cJSON_AddStringToObject(reply, "said", a.empty() ? "" : a[0].c_str());
            return true;
        });
    // The explicit length keeps the NUL; built from the literal alone, the string would end after
    // "ab".
    const std::string bytes[] = {
        std::string("ab\0cd", 5), "\xff",   "\xc0\x80", "\xed\xa0\x80", "\xe2\x82",
        "\xf4\x90\x80\x80",       "x\x80y", "\x01\x1f",
    };
    for (const std::string& b : bytes) {
        // The bytes appear once as the command itself and then inside an argument of built-in and
        // added commands, since each of these puts them into a reply in its own way.
        for (const std::string& line : {b, "node " + b, "advance " + b, "echo " + b,
                                        "screenshot " + m_dir + "/" + b + ".png"}) {
            std::string reply = exec(line);
            EXPECT_TRUE(isValidUtf8(reply)) << reply;
            Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
            EXPECT_TRUE(j && (isOk(j) || isError(j))) << reply;
        }
    }
    Json unknown = call(std::string("ab\0cd", 5));
    // The NUL comes back as U+FFFD. The literal is split because a hex escape takes every hex
    // digit that follows, and the c and d would be read as part of it.
    EXPECT_EQ(str(unknown, "error"),
              "unknown command \"ab\xEF\xBF\xBD"
              "cd\"");
    // A path with a NUL would be cut short by the file system: refused, nothing written.
    EXPECT_TRUE(isError(call("screenshot " + m_dir + std::string("/a\0b.png", 8))));
    // "/a" is the name the path would have had if cut at its NUL.
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/a"));
    Json echoed = call("echo caf\xc3\xa9");
    EXPECT_EQ(str(echoed, "said"), "caf\xc3\xa9");  // valid text passes unchanged
}

// Replies read exactly as cJSON prints them, whatever the numbers, strings and nesting.
TEST_F(DriverTest, RepliesPrintAsCJsonPrintsThem) {
    // The values sit where number printing changes its form: around the limits of a 32-bit int, at
    // large and tiny exponents, at fractions that need many digits, and at NaN and the infinities,
    // which JSON cannot express and cJSON prints as null.
    const double numbers[] = {0,
                              -0.0,
                              1,
                              -1,
                              7.5,
                              0.1,
                              0.1 + 0.2,
                              1.0 / 3,
                              -2.0 / 3,
                              1e-7,
                              0.000123,
                              123456.789,
                              2147483647,
                              -2147483648.0,
                              2147483648.0,
                              -2147483649.0,
                              1700000000000,
                              1e15,
                              1.5e15,
                              123456789012345678.0,
                              1e300,
                              -2.5e-300,
                              DBL_MAX,
                              DBL_MIN,
                              5e-324,
                              std::nan(""),
                              HUGE_VAL,
                              -HUGE_VAL};
    Json tree(cJSON_CreateObject(), cJSON_Delete);
    cJSON* list = cJSON_AddArrayToObject(tree.get(), "numbers");
    for (double d : numbers) {
        Json one(cJSON_CreateNumber(d), cJSON_Delete);
        char* expected = cJSON_PrintUnformatted(one.get());
        EXPECT_EQ(Driver::printJson(one.get()), expected) << d;
        cJSON_free(expected);
        // A second number is made for the list, because the list takes ownership of what is added
        // and the first is deleted by its own Json.
        cJSON_AddItemToArray(list, cJSON_CreateNumber(d));
    }
    std::string every;
    // Starts at 1 since a NUL would end the C string. The range takes in the control characters,
    // the quote and the backslash, which need escaping.
    for (int c = 1; c < 128; ++c) every += static_cast<char>(c);
    cJSON_AddStringToObject(tree.get(), "ascii", every.c_str());
    cJSON_AddStringToObject(tree.get(), "caf\xc3\xa9 \"\\/\t", "\xe2\x82\xac \xf0\x9f\x8d\x8b");
    cJSON_AddStringToObject(tree.get(), "", "");
    cJSON* nested = cJSON_AddObjectToObject(tree.get(), "nested");
    cJSON_AddArrayToObject(nested, "empty");
    cJSON_AddObjectToObject(nested, "none");
    cJSON_AddTrueToObject(nested, "yes");
    cJSON_AddFalseToObject(nested, "no");
    cJSON_AddNullToObject(nested, "nothing");
    cJSON_AddRawToObject(nested, "raw", "[1,2]");
    cJSON* deep = cJSON_AddArrayToObject(nested, "deep");
    cJSON_AddItemToArray(deep, cJSON_CreateArray());
    cJSON_AddItemToArray(cJSON_GetArrayItem(deep, 0), cJSON_CreateString("x"));
    char* expected = cJSON_PrintUnformatted(tree.get());
    EXPECT_EQ(Driver::printJson(tree.get()), expected);
    cJSON_free(expected);

    // Bytes that are not UTF-8, in a value or a key, become U+FFFD; the rest stays as it is.
    struct Mend {
        const char* text;
        const char* printed;
    };
    // Each bad byte is replaced singly: the two bytes of a cut-short E2 82 become two marks. A
    // byte that merely follows a bad one is kept, so after C3 the newline is still printed as \n.
    const Mend mends[] = {
        {"\xff", "\xEF\xBF\xBD"},       {"a\xe2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xc3\n", "\xEF\xBF\xBD\\n"},  {"\xed\xa0\x80!", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"ok \xc3\xa9", "ok \xc3\xa9"},
    };
    for (const Mend& m : mends) {
        Json o(cJSON_CreateObject(), cJSON_Delete);
        cJSON_AddStringToObject(o.get(), "v", m.text);
        // The same text serves as the key here, so one comparison covers mending in both places.
        cJSON_AddNumberToObject(o.get(), m.text, 1);
        EXPECT_EQ(Driver::printJson(o.get()),
                  std::string("{\"v\":\"") + m.printed + "\",\"" + m.printed + "\":1}")
            << m.text;
    }
}

TEST_F(DriverTest, StatePlayerHoldsOnlyWhatItsProvidersAdd) {
    Driver* d = Driver::getInstance();
    d->addStateProvider("probe", [](cJSON* s) { cJSON_AddNumberToObject(s, "probe", 1); });
    d->addPlayerStateProvider("short", [](cJSON* s) { cJSON_AddNumberToObject(s, "short", 1); });
    d->addPlayerStateProvider("short", [](cJSON* s) { cJSON_AddNumberToObject(s, "short", 2); });
    Json p = call("state player");
    ASSERT_TRUE(isOk(p));
    EXPECT_EQ(str(p, "screen"), "LayerColor");  // the scene's first layer
    EXPECT_EQ(num(p, "frame"), Director::getInstance()->getTotalFrames());
    // No frame runs between the two commands, so the times must be exactly equal.
    EXPECT_EQ(num(p, "time"), num(call("state"), "time"));
    EXPECT_EQ(num(p, "short"), 2) << "a provider of the same name replaces the old one";
    EXPECT_FALSE(cJSON_HasObjectItem(p.get(), "probe"));
    EXPECT_FALSE(cJSON_HasObjectItem(p.get(), "layers"));
    Json full = call("state");
    EXPECT_EQ(num(full, "probe"), 1);
    EXPECT_FALSE(cJSON_HasObjectItem(full.get(), "short"));
    for (const char* bad : {"state all", "state player 1", "state Player"})
        EXPECT_EQ(str(call(bad), "error"), "usage: state [player]") << bad;
    d->removeStateProvider("probe");
    d->addPlayerStateProvider("short", nullptr);
}

TEST_F(DriverTest, NumbersAreReadStrictlyAsDecimal) {
    // 0x6e is 110, the tag of a layer that exists, so reading hex would make that command succeed.
    // A tag takes no plus sign, though an amount of seconds may, and "110/ 3" falls apart into two
    // words.
    for (const char* bad :
         {"advance 0x10", "advance inf", "advance nan", "advance 1e", "advance .", "advance 1.2.3",
          "advance -", "tap 0x10 5", "node 0x6e", "node +110", "node 110/ 3"}) {
        EXPECT_TRUE(isError(call(bad))) << bad;
    }
    for (const char* good : {"advance 0.5", "advance .25", "advance 1e-1", "advance +1",
                             "tap 10.5 -0", "node 110/3"}) {
        EXPECT_TRUE(isOk(call(good))) << good;
    }
}

}  // namespace
}  // namespace ze
