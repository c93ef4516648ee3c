// Particle systems from property lists: emission counts and lives over virtual time, both
// modes, duration end and auto-remove, position types, textures from a file or embedded.

#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "MediaTestSupport.h"
#include "engine/base/Redraw.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/nodes/Node.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace ze;
using namespace mediatest;

namespace {

// Builds particle systems from small XML property lists, advances them by hand and checks counts,
// motion, redraw requests, textures and rendered pixels. A test takes the base keys and overrides
// a few, load() turns them into a file and then a system, and run() moves time on in fixed steps,
// so results depend on step counts and not on a clock. With the base keys one particle is born per
// step and dies in its sixteenth update, which the expected counts build on. Search paths, cached
// files and the random sources are shared state, so tests set, purge or seed them before relying
// on them.
constexpr float kStep = 0.125f;  // exact in binary, so lives end on known steps

using Keys = std::map<std::string, std::string>;

// A gravity-mode emitter of 16 particles living 2 s (8 per second), still, white, size 8.
Keys baseKeys() {
    // The values carry their own XML tags because plistOf pastes them in as they are. A duration
    // of -1 keeps the emitter going without an end, and a finish size of -1 keeps the start size.
    // With 16 particles living 2 s the rate is 16 / 2 = 8 per second, exactly one per step of
    // 0.125 s. Changing the pool size, the life or kStep shifts the step counts written into the
    // tests.
    return {{"maxParticles", "<integer>16</integer>"},
            {"particleLifespan", "<real>2</real>"},
            {"particleLifespanVariance", "<real>0</real>"},
            {"duration", "<real>-1</real>"},
            {"emitterType", "<integer>0</integer>"},
            {"angle", "<real>90</real>"},
            {"speed", "<real>0</real>"},
            {"startParticleSize", "<real>8</real>"},
            {"finishParticleSize", "<real>-1</real>"},
            {"startColorRed", "<real>1</real>"},
            {"startColorGreen", "<real>1</real>"},
            {"startColorBlue", "<real>1</real>"},
            {"startColorAlpha", "<real>1</real>"},
            {"finishColorRed", "<real>1</real>"},
            {"finishColorGreen", "<real>1</real>"},
            {"finishColorBlue", "<real>1</real>"},
            {"finishColorAlpha", "<real>1</real>"},
            {"blendFuncSource", "<integer>770</integer>"},
            {"blendFuncDestination", "<integer>771</integer>"},
            {"sourcePositionx", "<real>160</real>"},
            {"sourcePositiony", "<real>240</real>"}};
}

// Nothing is escaped, so keys and values have to be valid XML already. The map keeps one value per
// key, so an override in a test replaces the base value instead of adding a second entry to the
// file.
std::string plistOf(const Keys& keys) {
    std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    for (const auto& [k, v] : keys) s += "<key>" + k + "</key>" + v;
    return s + "</dict></plist>";
}

class ParticleTest : public MediaTest {
  protected:
    ParticleSystem* load(const Keys& keys, const std::string& name = "fx.plist") {
        // The order matters: the file must exist and its folder must be on the search path before
        // create looks for it. The purge makes a rewritten file of the same name count, since a
        // system could otherwise be configured from what an earlier load had read.
        writeFile("effect/" + name, plistOf(keys));
        FileUtils::getInstance()->setSearchPaths({"effect"});
        ParticleSystem::purgeCachedData();
        // The result is a raw pointer, so a caller puts it in a RefPtr or adds it to a parent to
        // keep it.
        return ParticleSystemQuad::create(name);
    }
    static void run(ParticleSystem* p, int steps) {
        // Calls update directly, so the system moves without being in a running scene and without
        // the scheduler.
        for (int i = 0; i < steps; ++i) p->update(kStep);
    }
};

}  // namespace

// Sets keys from several groups and reads each back through its getter. Numbers come in both
// integer and real tags, as gravityx and gravityy show, and both must be accepted. The y variance
// is not in the file, so it has to come out as 0 beside the 7 given for x.
TEST_F(ParticleTest, PlistKeysConfigureTheSystem) {
    Keys k = baseKeys();
    k["gravityx"] = "<integer>3</integer>";
    k["gravityy"] = "<real>-9.5</real>";
    k["radialAcceleration"] = "<real>2</real>";
    k["radialAccelVariance"] = "<real>1</real>";
    k["tangentialAccelVariance"] = "<real>4</real>";
    k["sourcePositionVariancex"] = "<real>7</real>";
    k["rotationEnd"] = "<real>90</real>";
    k["finishColorVarianceAlpha"] = "<real>0.25</real>";
    k["blendFuncDestination"] = "<integer>1</integer>";
    k["configName"] = "<string>spark</string>";
    RefPtr<ParticleSystem> p = load(k);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getTotalParticles(), 16u);
    EXPECT_FLOAT_EQ(p->getEmissionRate(), 8.f);  // max / life
    EXPECT_EQ(p->getGravity(), Vec2(3, -9.5f));
    EXPECT_FLOAT_EQ(p->getRadialAccel(), 2);
    EXPECT_FLOAT_EQ(p->getRadialAccelVar(), 1);
    EXPECT_FLOAT_EQ(p->getTangentialAccelVar(), 4);
    EXPECT_EQ(p->getPosVar(), Vec2(7, 0));
    EXPECT_FLOAT_EQ(p->getEndSpin(), 90);
    EXPECT_FLOAT_EQ(p->getEndColorVar().a, 0.25f);
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_EQ(p->getPosition(), Vec2(160, 240));
    EXPECT_EQ(p->getConfigName(), "spark");
    EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(p->getPositionType(), ParticleSystem::PositionType::FREE);
}

// A particle ages in the same update that creates it: one born in step 1 is gone at the end of
// step 16. The count therefore climbs to 15 and stays there, one below the pool size of 16.
TEST_F(ParticleTest, EmissionAndLifeFollowVirtualTime) {
    RefPtr<ParticleSystem> p = load(baseKeys());
    ASSERT_TRUE(p);
    run(p.get(), 4);
    EXPECT_EQ(p->getParticleCount(), 4u);  // one per 1/8 s
    run(p.get(), 11);
    EXPECT_EQ(p->getParticleCount(), 15u);
    // Each particle lives 16 steps: from now on one dies as one is born.
    for (int i = 0; i < 20; ++i) {
        run(p.get(), 1);
        EXPECT_EQ(p->getParticleCount(), 15u);
    }
    EXPECT_TRUE(p->isActive());
    for (const auto& particle : p->getParticles()) EXPECT_FLOAT_EQ(particle.size, 8);  // −1: kept
}

TEST_F(ParticleTest, FullPoolHoldsEmissionBack) {
    Keys k = baseKeys();
    k["maxParticles"] = "<integer>4</integer>";
    RefPtr<ParticleSystem> p = load(k);
    // The file alone would give 4 / 2 = 2 particles per second. At 100 per second one step owes
    // 12.5 particles while the pool has room for 4, so the limit is reached at once.
    p->setEmissionRate(100);
    run(p.get(), 1);
    EXPECT_EQ(p->getParticleCount(), 4u);
    EXPECT_TRUE(p->isFull());
    // After 11 steps in total no particle has reached its sixteenth, so a steady count of 4 means
    // that emission is held back, not that births replace deaths.
    run(p.get(), 10);
    EXPECT_EQ(p->getParticleCount(), 4u);
}

TEST_F(ParticleTest, DurationEndsEmissionAndAutoRemoveFollows) {
    Keys k = baseKeys();
    k["duration"] = "<real>0.5</real>";
    RefPtr<Node> parent = Node::create();
    ParticleSystem* p = load(k);
    ASSERT_NE(p, nullptr);
    p->setAutoRemoveOnFinish(true);
    parent->addChild(p);
    // Step 4 brings the elapsed time to exactly 0.5, which does not yet end the emission. Step 5
    // still spawns its particle and then ends it at 0.625, hence five particles and not four.
    run(p, 5);  // elapsed passes 0.5 on the fifth step, after spawning
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->getParticleCount(), 5u);
    run(p, 14);  // the first dies on step 16, the last (spawned on step 5) on step 20
    EXPECT_EQ(p->getParticleCount(), 1u);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    // The parent drops the system in the next step, when its last particle dies. This reference
    // keeps the object alive for the checks and the restart below.
    RefPtr<ParticleSystem> keep = p;
    run(p, 1);
    EXPECT_EQ(p->getParticleCount(), 0u);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(p->getParent(), nullptr);

    // A system that has finished and left its parent can be started again: reset makes it active,
    // and the next step emits as before.
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    run(p, 1);
    EXPECT_EQ(p->getParticleCount(), 1u);
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
}

TEST_F(ParticleTest, ARunningSystemAsksForARedrawEachStepAndAFinishedOneDoesNot) {
    Keys k = baseKeys();
    k["duration"] = "<real>0.5</real>";
    RefPtr<Node> parent = Node::create();
    ParticleSystem* p = load(k);
    ASSERT_NE(p, nullptr);
    parent->addChild(p);
    // Clears any request left by the set-up, so that the check below sees just what the step
    // itself asked for. The same is done before the two later checks.
    takeRedrawRequest();
    run(p, 1);
    EXPECT_TRUE(isRedrawRequested());
    // Step 11 in total: emission ended in step 5, and the first of the five particles lives until
    // step 16. This is the state in between, inactive but with something left to draw.
    run(p, 10);  // emission ended; live particles still move
    ASSERT_FALSE(p->isActive());
    ASSERT_GT(p->getParticleCount(), 0u);
    takeRedrawRequest();
    run(p, 1);
    EXPECT_TRUE(isRedrawRequested());
    // The last particle dies in step 20, well within these 40. Auto-remove is not set here, so the
    // system stays under its parent and is still updated, but has nothing to show.
    run(p, 40);
    ASSERT_EQ(p->getParticleCount(), 0u);
    takeRedrawRequest();
    run(p, 1);
    EXPECT_FALSE(isRedrawRequested());
}

// Uses the scheduler instead of run() to show that entering and leaving the scene switches the
// updates on and off. Two updates between onEnter and onExit give two particles. The update after
// onExit neither adds nor ages any, so the count stays at 2.
TEST_F(ParticleTest, RunsOnTheSchedulerWhileInARunningScene) {
    RefPtr<Scene> scene = Scene::create();
    ParticleSystem* p = load(baseKeys());
    scene->addChild(p);
    Scheduler* sched = Director::getInstance()->getScheduler();
    sched->update(kStep);
    EXPECT_EQ(p->getParticleCount(), 0u);  // not running yet
    scene->onEnter();
    sched->update(kStep);
    sched->update(kStep);
    EXPECT_EQ(p->getParticleCount(), 2u);
    scene->onExit();
    sched->update(kStep);
    EXPECT_EQ(p->getParticleCount(), 2u);
}

TEST_F(ParticleTest, GravityModeMotion) {
    Keys k = baseKeys();
    k["speed"] = "<real>100</real>";
    k["gravityy"] = "<real>-100</real>";
    RefPtr<ParticleSystem> p = load(k);
    run(p.get(), 1);
    ASSERT_EQ(p->getParticleCount(), 1u);
    // No particle has died yet, so index 0 is still the one from the first step. Gravity changes
    // the speed before the position moves: the first move uses 87.5, not 100. The other order
    // would end at 56.25 instead of 43.75.
    run(p.get(), 7);  // the first particle has now moved 8 steps
    const auto& first = p->getParticles()[0];
    // v_k = 100 − 12.5 k, y = Σ v_k / 8 for k = 1..8 = 43.75; launched straight up.
    EXPECT_NEAR(first.pos.y, 43.75f, 1e-3f);
    EXPECT_NEAR(first.pos.x, 0, 1e-3f);
    EXPECT_NEAR(first.dir.y, 0, 1e-3f);
}

// The particles start with no speed, so their motion comes from the acceleration alone. The
// position variance is needed because a particle exactly on the emitter has no outward direction.
// Comparing the signs as well rules out one that crossed the centre and ended further away on the
// other side.
TEST_F(ParticleTest, RadialAccelerationPushesAway) {
    Keys k = baseKeys();
    k["sourcePositionVariancex"] = "<real>10</real>";
    k["radialAcceleration"] = "<real>50</real>";
    RefPtr<ParticleSystem> p = load(k);
    run(p.get(), 1);
    float startX = p->getParticles()[0].pos.x;
    run(p.get(), 7);
    float endX = p->getParticles()[0].pos.x;
    EXPECT_GT(std::abs(endX), std::abs(startX));  // further from the emitter
    EXPECT_EQ(endX > 0, startX > 0);
}

TEST_F(ParticleTest, RadiusModeCirclesInward) {
    Keys k = baseKeys();
    k["emitterType"] = "<integer>1</integer>";
    // Replaces the base angle of 90, so the circle starts at (-50, 0) and a quarter turn ends
    // straight below the emitter.
    k["angle"] = "<real>0</real>";
    k["maxRadius"] = "<real>50</real>";
    k["minRadius"] = "<real>0</real>";
    k["rotatePerSecond"] = "<real>90</real>";
    RefPtr<ParticleSystem> p = load(k);
    run(p.get(), 8);  // the first particle is 1 s old
    const auto& first = p->getParticles()[0];
    // Radius 50 → 0 over 2 s: 25 after 1 s; angle 0° → 90°: (−cos, −sin) × r = (0, −25).
    EXPECT_NEAR(first.radius, 25, 1e-3f);
    EXPECT_NEAR(first.pos.x, 0, 1e-3f);
    EXPECT_NEAR(first.pos.y, -25, 1e-3f);
}

// Moves the emitter by 100 in x and then its parent by 30 in y, so the axis of a shift tells which
// of the two a live particle followed. Free particles follow neither, relative ones the parent,
// and grouped ones both.
TEST_F(ParticleTest, PositionTypesDecideWhatParticlesFollow) {
    struct Case {
        ParticleSystem::PositionType type;
        // Both shifts are measured from the first world position, so the second includes the
        // first: a grouped particle ends at {100, 30}, not {0, 30}.
        Vec2 afterEmitterMove, afterParentMove;  // world shift of a live particle
    };
    const Case cases[] = {
        {ParticleSystem::PositionType::FREE, {0, 0}, {0, 0}},
        {ParticleSystem::PositionType::RELATIVE, {0, 0}, {0, 30}},
        {ParticleSystem::PositionType::GROUPED, {100, 0}, {100, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        RefPtr<Node> parent = Node::create();
        ParticleSystem* p = load(baseKeys());
        p->setPositionType(c.type);
        parent->addChild(p);
        run(p, 1);
        Vec2 w0 = p->getParticleWorldPosition(0);
        EXPECT_EQ(w0, Vec2(160, 240));
        p->setPosition(260, 240);
        Vec2 w1 = p->getParticleWorldPosition(0);
        EXPECT_NEAR(w1.x - w0.x, c.afterEmitterMove.x, 1e-3f);
        EXPECT_NEAR(w1.y - w0.y, c.afterEmitterMove.y, 1e-3f);
        parent->setPosition(0, 30);
        Vec2 w2 = p->getParticleWorldPosition(0);
        EXPECT_NEAR(w2.x - w0.x, c.afterParentMove.x, 1e-3f);
        EXPECT_NEAR(w2.y - w0.y, c.afterParentMove.y, 1e-3f);
        // New particles spawn at the emitter's current place in every mode.
        run(p, 1);
        // Index 1 is the second particle, as the first is just two steps old. Without speed or
        // variance it sits exactly on the emitter: (260, 240) plus the parent's (0, 30) gives
        // (260, 270).
        Vec2 newest = p->getParticleWorldPosition(1);
        EXPECT_NEAR(newest.x, 260, 1e-3f);
        EXPECT_NEAR(newest.y, 270, 1e-3f);
    }
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    Keys k = baseKeys();
    k["speed"] = "<real>40</real>";
    k["speedVariance"] = "<real>20</real>";
    k["angleVariance"] = "<real>180</real>";
    k["startParticleSizeVariance"] = "<real>4</real>";
    std::vector<Vec2> runs[2];
    for (auto& positions : runs) {
        // Seeding before the system is made gives both rounds the same sequence of draws, so the
        // positions can be compared for exact equality.
        Random::effects()->seed(99);
        RefPtr<ParticleSystem> p = load(k);
        run(p.get(), 6);
        for (const auto& particle : p->getParticles()) positions.push_back(particle.pos);
    }
    ASSERT_EQ(runs[0].size(), 6u);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[0][0], runs[0][1]);  // the variance does vary them
}

// A file already made into a system gives the next ones from what it configured: they emit
// the very particles the first one does, in either mode.
TEST_F(ParticleTest, LaterSystemsOfAFileEmitAsTheFirst) {
    Keys gravity = baseKeys();
    gravity["speed"] = "<real>40</real>";
    gravity["speedVariance"] = "<real>20</real>";
    gravity["angleVariance"] = "<real>180</real>";
    gravity["gravityy"] = "<real>-30</real>";
    gravity["radialAccelVariance"] = "<real>5</real>";
    gravity["tangentialAcceleration"] = "<real>3</real>";
    gravity["startParticleSizeVariance"] = "<real>4</real>";
    gravity["finishParticleSize"] = "<real>20</real>";
    gravity["rotationEndVariance"] = "<real>30</real>";
    gravity["startColorVarianceRed"] = "<real>0.5</real>";
    gravity["finishColorAlpha"] = "<real>0</real>";
    gravity["sourcePositionVariancex"] = "<real>6</real>";
    // Starts from the gravity keys, so this file holds the settings of both modes and the emitter
    // type alone decides which apply.
    Keys radius = gravity;
    radius["emitterType"] = "<integer>1</integer>";
    radius["maxRadius"] = "<real>50</real>";
    radius["maxRadiusVariance"] = "<real>10</real>";
    radius["minRadius"] = "<real>5</real>";
    radius["rotatePerSecond"] = "<real>90</real>";
    radius["rotatePerSecondVariance"] = "<real>45</real>";
    writeSolidPng("effect/spark.png", 4, 4, Color4B(255, 0, 0, 255));
    radius["textureFileName"] = "<string>spark.png</string>";
    for (const Keys* keys : {&gravity, &radius}) {
        RefPtr<ParticleSystem> first = load(*keys);
        // Calls create directly because load() would purge the cache, and the second system would
        // then be configured from the file again instead of from what the first one left.
        RefPtr<ParticleSystem> later = ParticleSystemQuad::create("fx.plist");
        ASSERT_TRUE(first && later);
        EXPECT_EQ(later->getTexture(), first->getTexture());
        EXPECT_EQ(later->getPosition(), first->getPosition());
        EXPECT_EQ(later->getEmitterMode(), first->getEmitterMode());
        EXPECT_EQ(later->getBlendFunc(), first->getBlendFunc());
        std::vector<float> emitted[2];
        int i = 0;
        for (ParticleSystem* p : {first.get(), later.get()}) {
            // Both systems draw from the same source, so it is seeded anew before each run;
            // otherwise the second would continue where the first stopped.
            Random::effects()->seed(7);
            // Ten steps stay below the 16 of a life, so ten particles are compared, 18 numbers
            // each. The list takes in the per-second changes and the fields of both modes, so a
            // setting lost in the reuse shows even where it has not yet moved a particle.
            run(p, 10);
            for (const auto& q : p->getParticles())
                emitted[i].insert(
                    emitted[i].end(),
                    {q.pos.x, q.pos.y, q.color.r, q.color.a, q.deltaColor.a, q.size, q.deltaSize,
                     q.rotation, q.deltaRotation, q.timeToLive, q.dir.x, q.dir.y, q.radialAccel,
                     q.tangentialAccel, q.angle, q.degreesPerSecond, q.radius, q.deltaRadius});
            ++i;
        }
        ASSERT_FALSE(emitted[0].empty());
        EXPECT_EQ(emitted[0], emitted[1]);
    }
}

// Draws nine numbers from the game's source twice with the same seed, the second time with an
// emitter running after the first draw. That emitter makes 200 / 0.5 = 400 particles per second,
// about 800 in 16 steps, with random speeds and angles. One draw taken from the wrong source would
// shift the last eight numbers.
TEST_F(ParticleTest, EmittersLeaveTheGameRandomSourceAlone) {
    Keys k = baseKeys();
    k["maxParticles"] = "<integer>200</integer>";
    k["particleLifespan"] = "<real>0.5</real>";
    k["speedVariance"] = "<real>20</real>";
    k["angleVariance"] = "<real>180</real>";
    std::vector<uint32_t> draws[2];
    for (int withParticles = 0; withParticles < 2; ++withParticles) {
        Random::getInstance()->seed(7);
        draws[withParticles].push_back(Random::getInstance()->next());
        if (withParticles) {
            RefPtr<ParticleSystem> p = load(k);
            run(p.get(), 16);
            EXPECT_GT(p->getParticleCount(), 0u);
        }
        for (int i = 0; i < 8; ++i) draws[withParticles].push_back(Random::getInstance()->next());
    }
    EXPECT_EQ(draws[0], draws[1]);
}

// Texture names from the file resolve inside the resources only: the outside picture exists,
// and is never opened.
TEST_F(ParticleTest, TextureNamesLeavingTheResourcesAreRefused) {
    // Names the picture after the test's own directory and puts it one level above, so it is a
    // real file that lies just outside the resources.
    const std::string outsideName = std::filesystem::path(dir()).filename().string() + "-out.png";
    const std::string outside = dir() + "/../" + outsideName;
    {
        std::string png = pngBytes(4, 4, [](int, int) { return Color4B(0, 0, 255, 255); });
        FILE* f = std::fopen(outside.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    writeSolidPng("xhdpi/spark.png", 4, 4, Color4B(255, 0, 0, 255));
    struct Case {
        std::string name;
        bool loads;
    };
    // The names try parent steps, absolute paths and a mix of both. The fourth enters a real
    // folder first: from effect/ it goes up to the root, into xhdpi, back to the root and then one
    // level out. The last shows that a parent step alone is no ground for refusal; what counts is
    // where the path ends.
    const Case cases[] = {
        {"../" + outsideName, false},
        {"../../../../../../.." + std::filesystem::weakly_canonical(outside).string(), false},
        {std::filesystem::weakly_canonical(outside).string(), false},
        {"../xhdpi/../../" + outsideName, false},
        {"../xhdpi/spark.png", true},  // climbs out of effect/ but stays in the resources
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        Keys k = baseKeys();
        k["textureFileName"] = "<string>" + c.name + "</string>";
        // A new file name for each case, fx1 to fx5, together with the cleared log, ties the log
        // check to the file that asked in this round.
        std::string file = "fx" + std::to_string(++n) + ".plist";
        RefPtr<ParticleSystem> p = load(k, file);
        // A refused texture does not stop the system from being made; it just has no texture.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getTexture() != nullptr, c.loads);
        if (!c.loads) {
            EXPECT_TRUE(logged(file)) << "the log names the file that asked";
        }
    }
    // The picture lies outside the test's directory, so it is removed here by name.
    std::filesystem::remove(outside);
}

TEST_F(ParticleTest, TextureFileBesideThePlist) {
    writeSolidPng("effect/spark.png", 4, 4, Color4B(255, 0, 0, 255));
    Keys k = baseKeys();
    k["textureFileName"] = "<string>spark.png</string>";
    RefPtr<ParticleSystem> p = load(k);
    ASSERT_NE(p->getTexture(), nullptr);
    EXPECT_EQ(p->getTexture()->getPixelsWide(), 4);
    // Moved before the first step because a free particle stays where it was born. Its square of
    // size 8 covers 124 to 132 both ways, so the centre is red and y = 140 is background.
    p->setPosition(128, 128);
    run(p.get(), 1);
    Surface shot = render(p.get());
    EXPECT_TRUE(near(worldPixel(shot.get(), 128, 128), Color4B(255, 0, 0, 255), 20))
        << describe(worldPixel(shot.get(), 128, 128));
    EXPECT_TRUE(near(worldPixel(shot.get(), 128, 140), Color4B(0, 0, 0, 255)));  // size 8 only
}

// Particle files and their textures are found once and then taken from what was found, until
// the search paths change; a file not found is looked for again.
TEST_F(ParticleTest, FilesAndTexturesFollowTheSearchPaths) {
    // Both folders hold a file of the same name that differs in its configName, and the two
    // pictures differ in width. The name and the width together tell which file and which texture
    // were taken.
    for (const char* folder : {"one", "two"}) {
        Keys k = baseKeys();
        k["configName"] = std::string("<string>") + folder + "</string>";
        k["textureFileName"] = "<string>spark.png</string>";
        writeFile(std::string(folder) + "/fx.plist", plistOf(k));
    }
    writeSolidPng("red/spark.png", 4, 4, Color4B(255, 0, 0, 255));
    writeSolidPng("blue/spark.png", 6, 6, Color4B(0, 0, 255, 255));
    ParticleSystem::purgeCachedData();
    struct Case {
        std::vector<std::string> searchPaths;
        const char* configName;
        int textureWidth;
    };
    // The second case repeats the first and must give the same result. The third changes the
    // folder of the particle file alone, the fourth that of the texture alone, so neither may be
    // kept from the earlier paths. The fifth pairs a file and a texture that were each found
    // before, but not together.
    const Case cases[] = {
        {{"one", "red"}, "one", 4},  {{"one", "red"}, "one", 4},  {{"two", "red"}, "two", 4},
        {{"two", "blue"}, "two", 6}, {{"one", "blue"}, "one", 6},
    };
    for (const Case& c : cases) {
        FileUtils::getInstance()->setSearchPaths(c.searchPaths);
        // load() is not used here, as it would purge the cache and set its own search path, hiding
        // what is tested.
        RefPtr<ParticleSystem> p = ParticleSystemQuad::create("fx.plist");
        ASSERT_TRUE(p) << c.configName;
        EXPECT_EQ(p->getConfigName(), c.configName);
        ASSERT_NE(p->getTexture(), nullptr) << c.configName;
        EXPECT_EQ(p->getTexture()->getPixelsWide(), c.textureWidth) << c.configName;
    }
    // The paths from the last case still include "one" and do not change in between. The second
    // create can succeed only if the earlier miss was not remembered.
    EXPECT_FALSE(RefPtr<ParticleSystem>(ParticleSystemQuad::create("late.plist")));
    writeFile("one/late.plist", plistOf(baseKeys()));
    EXPECT_TRUE(RefPtr<ParticleSystem>(ParticleSystemQuad::create("late.plist")));
}

TEST_F(ParticleTest, EmbeddedGzipTextureIsDecoded) {
    std::string png = pngBytes(6, 6, [](int, int) { return Color4B(0, 0, 255, 255); });
    std::string embedded = base64(gzipBytes(png));
    // A gzip stream begins with the bytes 1f 8b 08, which are these four characters in base64.
    // This confirms that the helper made the kind of data the test is about.
    ASSERT_EQ(embedded.substr(0, 4), "H4sI");
    // Line breaks inside the data, as tools write it.
    for (size_t i = 60; i < embedded.size(); i += 61) embedded.insert(i, "\n");
    Keys k = baseKeys();
    // Names a picture that was not written, so a width of 6 can come only from the embedded data.
    k["textureFileName"] = "<string>not-shipped.png</string>";
    k["textureImageData"] = "<string>" + embedded + "</string>";
    RefPtr<ParticleSystem> p = load(k);
    ASSERT_NE(p->getTexture(), nullptr);
    EXPECT_EQ(p->getTexture()->getPixelsWide(), 6);
    p->setPosition(128, 128);
    run(p.get(), 1);
    Surface shot = render(p.get());
    EXPECT_TRUE(near(worldPixel(shot.get(), 128, 128), Color4B(0, 0, 255, 255), 20));
}

TEST_F(ParticleTest, BadInputGivesASafeFallback) {
    Keys k = baseKeys();
    // Starts like gzip data, but the exclamation marks are not base64 characters, so decoding
    // fails at the first stage. The system is still made, without a texture, and the log names the
    // key.
    k["textureImageData"] = "<string>H4sI!!not base64!!</string>";
    RefPtr<ParticleSystem> p = load(k);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getTexture(), nullptr);
    EXPECT_TRUE(logged("textureImageData"));

    // This is valid base64 and has a gzip header, but what follows cannot be unpacked, so the
    // failure comes one stage later with the same outcome.
    k["textureImageData"] = "<string>" + base64("\x1f\x8b\x08garbage") + "</string>";
    p = load(k, "fx2.plist");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getTexture(), nullptr);
    run(p.get(), 2);  // still runs, drawn as squares
    // Drawing without a texture must work too, and it leaves the two particles as they are.
    Surface shot = render(p.get());
    EXPECT_EQ(p->getParticleCount(), 2u);

    k = baseKeys();
    // Three unusable values in one file, each with its own fallback: the unknown blend factor
    // gives non-premultiplied alpha, the unknown emitter type gives gravity mode, and the negative
    // maximum gives a pool of 0 and not a huge unsigned number.
    k["blendFuncSource"] = "<integer>12345</integer>";
    k["emitterType"] = "<integer>9</integer>";
    k["maxParticles"] = "<real>-3</real>";
    p = load(k, "fx3.plist");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(p->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(p->getTotalParticles(), 0u);
    // With an empty pool the updates must run through without creating a particle.
    run(p.get(), 3);
    EXPECT_EQ(p->getParticleCount(), 0u);

    // Well-formed XML, but the top value is an array where a dictionary of keys is needed. Here
    // create returns null, as it does for a file that does not exist, while bad values inside a
    // dictionary still give a system.
    writeFile("effect/broken.plist", "<plist><array/></plist>");
    EXPECT_EQ(ParticleSystemQuad::create("broken.plist"), nullptr);
    EXPECT_EQ(ParticleSystemQuad::create("absent.plist"), nullptr);
}
