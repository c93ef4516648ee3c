#include "tests/play/PlayTestSupport.h"

#include <cstdlib>
#include <mutex>

#include "Classes/app/GameApp.h"
#include "Classes/app/GameOptions.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/Random.h"
#include "engine/runtime/Driver.h"
#include "engine/runtime/Runtime.h"

namespace pt {

namespace {
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

constexpr uint64_t kSeed = 11;

// Every test starts from the same random draws, alone or after others. Tests end between
// frames: what they made or dropped in their last frame still sits in the autorelease pool;
// it is drained after every test, as the director does after a frame, so that no test leaves
// objects behind for the next one or for the end of the process.
class EachTestOnItsOwn : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        Game::get();
        ze::Random::getInstance()->seed(kSeed);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        for (int i = 0; i < 8 && ze::AutoreleasePool::getInstance()->size() > 0; ++i)
            ze::AutoreleasePool::getInstance()->clear();
    }
};

// The game ends as the program ends it once every test has run, so that whatever the scenes,
// timers and actions still hold is let go and a leak shows up as one.
class ShutDownAtTheEnd : public testing::Environment {
    void TearDown() override { ze::Runtime::getInstance()->shutdown(); }
};

const bool kListenerAdded = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new EachTestOnItsOwn());
    testing::AddGlobalTestEnvironment(new ShutDownAtTheEnd());
    return true;
}();
}  // namespace

Game& Game::get() {
    static Game* game = new Game();  // lives to the end of the process
    return *game;
}

Game::Game() {
    m_levels = m_dir / "levels";
    testsupport::writeFile(m_levels + "/.keep", "");
    GameOptions::get().levelsDir = m_levels;
    ze::setLogSink([](ze::LogLevel, const char* line) { logLines().push_back(line); });
    ze::RuntimeOptions options;
    options.headless = true;
    options.seedSet = true;
    options.seed = kSeed;
    options.dataDir = m_dir / "data";
    const char* res = std::getenv("ZESTORIA_RESOURCES");
    options.resourcesDir = res ? res : "build/resources";
    options.logLevel = ze::LogLevel::Debug;
    ze::Runtime::getInstance()->init(new GameApp(), options);
    ask("advance 0.1");
}

void Game::writeLevel(int n, const Level& level) {
    char name[32];
    std::snprintf(name, sizeof name, "/level%03d.txt", n);
    testsupport::writeFile(m_levels + name, level.json());
    DataManager::getInstance()->purgeLevelCache();
}

Json Game::ask(const std::string& line) {
    bool quit = false;
    std::string reply = ze::Driver::getInstance()->execute(line, &quit);
    Json j(cJSON_Parse(reply.c_str()), cJSON_Delete);
    EXPECT_TRUE(j) << line << " -> " << reply;
    return j;
}

PlayScene* Game::play(int n) {
    ask("lives 5");
    Json reply = ask("play " + std::to_string(n));
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(reply.get(), "ok")))
        << "play " << n << ": " << cJSON_PrintUnformatted(reply.get());
    ask("advance 0.02");  // the new scene runs from the next frame
    return scene();
}

PlayScene* Game::scene() const {
    return PlayScene::running();
}

std::vector<std::string> Game::takeLog() {
    std::vector<std::string> out;
    out.swap(logLines());
    return out;
}

const cJSON* at(const cJSON* o, const std::string& path) {
    size_t start = 0;
    while (o) {
        size_t dot = path.find('.', start);
        std::string key = path.substr(start, dot - start);
        if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos)
            o = cJSON_GetArrayItem(o, std::stoi(key));
        else
            o = cJSON_GetObjectItemCaseSensitive(o, key.c_str());
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return o;
}

double num(const cJSON* o, const std::string& path) {
    const cJSON* v = at(o, path);
    EXPECT_TRUE(cJSON_IsNumber(v)) << path;
    return v ? v->valuedouble : 0;
}

}  // namespace pt
