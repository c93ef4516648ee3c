// Skipping the end of a level: a tap from the board leaving play until the result fast-forwards
// through the sweep of the specials and the bonus phase, several undrawn steps a displayed
// frame. The level must end exactly as it does without the tap: same result, score, stars,
// board, coins, saved state and the same number of game steps.

#include <gtest/gtest.h>

#include <string>

#include "Classes/dialogs/DialogParts.h"
#include "Classes/dialogs/LevelFailedLayer.h"
#include "Classes/dialogs/LevelProgressLayer.h"
#include "engine/base/Touch.h"
#include "engine/scene/Director.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "tests/play/BoardScenario.h"

using namespace mt;

namespace {
constexpr int W = 7, H = 7;
constexpr int K = 5;
constexpr const char* kReachable = R"([{"candyType":5,"candyNum":3}])";

std::string print(const cJSON* o) {
    if (!o) return "(none)";
    char* text = cJSON_PrintUnformatted(o);
    std::string s = text ? text : "";
    cJSON_free(text);
    return s;
}

struct Outcome {
    std::string play, board, data;
    unsigned steps = 0;        // game steps from the swap to the one opening the result
    unsigned undrawn = 0;      // of them, run undrawn
    unsigned drawnFrames = 0;  // frames drawn in that time
    bool hintShown = false;    // "Tap to skip" was on the play scene before the tap
};

// Level 131 with a special left on the board and 8 moves for the bonus phase, from seed 31,
// the frames drawn as in a window. With `tap`, a tap on the board as soon as it leaves play.
Outcome playToResult(bool tap) {
    pt::Game& g = pt::Game::get();
    ze::Director* d = ze::Director::getInstance();
    ze::Runtime* rt = ze::Runtime::getInstance();
    g.ask("seed 31");
    PlayScene* s = start(131, closedLevel(W, H, 9, 1, kReachable), Until::TipGone);
    set(6, 6, 0, BombVert);
    Box* box = s->getBox();
    Trigger t = placeToFire(box, 3, 0, K, BombNone);
    d->getRenderer();  // frames are drawn from here on, off screen
    d->setDrawingEnabled(true);
    EXPECT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    Outcome o;
    const unsigned frames0 = d->getTotalFrames(), undrawn0 = d->getUndrawnSteps(),
                   drawn0 = d->getDrawnFrames();
    bool tapped = false;
    // Every game step, drawn or not, counts until the one that opens the result.
    unsigned stepsSeen = 0;
    s->schedule(
        [&](float) {
            if (!o.steps) ++stepsSeen;
            if (!o.steps && s->hasResultDialog()) o.steps = stepsSeen;
        },
        0.f, "countSteps");
    for (int i = 0; i < 60 * 90 && !s->hasResultDialog(); ++i) {
        if (tap && !tapped && box->getGameState() != StatePlaying) {
            o.hintShown = s->getChildByTag(PlayScene::kSkipHintTag) != nullptr;
            pt::Json r = g.ask("skip");
            EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(r.get(), "skipped"))) << print(r.get());
            tapped = true;
        }
        rt->step();
    }
    EXPECT_TRUE(s->hasResultDialog());
    EXPECT_FALSE(s->isSkippingLevelEnd());
    EXPECT_EQ(s->getChildByTag(PlayScene::kSkipHintTag), nullptr);
    rt->step();  // the counter sees the dialog the step after it opened, if not in it
    s->unschedule("countSteps");
    o.undrawn = d->getUndrawnSteps() - undrawn0;
    EXPECT_LE(o.steps, d->getTotalFrames() - frames0 + o.undrawn);
    o.drawnFrames = d->getDrawnFrames() - drawn0;
    // The dialog comes in at the normal pace: no undrawn step after it opened.
    const unsigned undrawnAtResult = d->getUndrawnSteps();
    g.ask("wait idle 5");
    EXPECT_EQ(d->getUndrawnSteps(), undrawnAtResult);
    d->setDrawingEnabled(false);
    pt::Json player = g.ask("state player");
    o.play = print(pt::at(player.get(), "play"));
    o.board = print(pt::at(player.get(), "board"));
    pt::Json full = g.ask("state");
    // The clock values of the life each `play` took differ by when the run started.
    cJSON* data = cJSON_Duplicate(pt::at(full.get(), "data"), true);
    cJSON_DeleteItemFromObject(data, "lastTime");
    cJSON_DeleteItemFromObject(data, "lastTimeWall");
    o.data = print(data);
    cJSON_Delete(data);
    return o;
}

}  // namespace

TEST(LevelEndSkip, ATapFastForwardsToTheSameEndOfTheLevel) {
    const Outcome watched = playToResult(false);
    const Outcome skipped = playToResult(true);
    EXPECT_EQ(skipped.play, watched.play);
    EXPECT_EQ(skipped.board, watched.board);
    EXPECT_EQ(skipped.data, watched.data);
    EXPECT_NE(watched.play.find("\"result\":109"), std::string::npos) << watched.play;
    // The same game steps, most of them undrawn with the tap.
    EXPECT_EQ(skipped.steps, watched.steps);
    EXPECT_EQ(watched.undrawn, 0u);
    EXPECT_GT(skipped.undrawn, skipped.steps / 2);
    EXPECT_LT(skipped.drawnFrames * 3, watched.drawnFrames);
    EXPECT_TRUE(skipped.hintShown);
}

TEST(LevelEndSkip, NothingToSkipWhilePlayingOrOnceTheResultIsShown) {
    pt::Game& g = pt::Game::get();
    PlayScene* s = start(132, closedLevel(W, H, 1, 1), Until::TipGone);
    EXPECT_FALSE(s->canSkipLevelEnd());
    EXPECT_EQ(s->getChildByTag(PlayScene::kSkipHintTag), nullptr);
    pt::Json r = g.ask("skip");
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(r.get(), "skipped"))) << print(r.get());
    Trigger t = placeToFire(s->getBox(), 3, 0, K, BombNone);
    ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
    // The only move is used: the board leaves play, and the hint says a tap skips.
    g.ask("advance 0.5");
    EXPECT_TRUE(s->canSkipLevelEnd());
    ze::Node* strip = s->getChildByTag(PlayScene::kSkipHintTag);
    ASSERT_NE(strip, nullptr);
    auto* hint = dynamic_cast<ze::LabelTTF*>(strip->getChildByTag(PlayScene::kSkipHintTextTag));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->getString(), "Tap to skip");
    EXPECT_EQ(hint->getFontName(), "DR_Agu.ttf");
    // A tap on the pause button is no skip.
    ze::MenuItemSprite* pause = s->getPauseItem();
    ASSERT_NE(pause, nullptr);
    const ze::Vec2 onPause = pause->getParent()->convertToWorldSpace(pause->getPosition());
    EXPECT_TRUE(s->isOnPauseButton(onPause));
    EXPECT_FALSE(s->isOnPauseButton(ze::Vec2(10, 10)));
    // The HUD's menus let every other touch through to the scene, the boosters' too.
    auto refuses = s->hudRefusal();
    ze::Touch touch;
    touch.setTouchInfo(0, onPause);
    EXPECT_FALSE(refuses(&touch));
    ze::Node* booster = nullptr;
    if (s->getItemMenu())
        for (ze::Node* item : s->getItemMenu()->getChildren()) booster = booster ? booster : item;
    ASSERT_NE(booster, nullptr);
    touch.setTouchInfo(0, booster->getParent()->convertToWorldSpace(booster->getPosition()));
    EXPECT_TRUE(refuses(&touch));
    // A tap on a booster skips.
    const ze::Vec2 b = touch.getLocation();
    g.ask("tap " + std::to_string(b.x) + " " + std::to_string(b.y));
    EXPECT_TRUE(s->isSkippingLevelEnd());
    EXPECT_EQ(s->getChildByTag(PlayScene::kSkipHintTag), nullptr);
    EXPECT_EQ(s->getSelectedTool(), 0);
    g.ask("wait idle 30");
    ASSERT_NE(s->getChildByTag(PlayScene::kPlayOnTag), nullptr);
    EXPECT_FALSE(s->canSkipLevelEnd());
    EXPECT_EQ(s->getChildByTag(PlayScene::kSkipHintTag), nullptr);
    r = g.ask("skip");
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(r.get(), "skipped")));
}

TEST(LevelEndReason, ThePlayOnAndFailedDialogsSayWhyTheLevelEnded) {
    pt::Game& g = pt::Game::get();
    struct Case {
        const char* name;
        int mode, limit;
        int tag;
        const char* line;
    } cases[] = {
        {"out of moves", 1, 1, PlayScene::kPlayOnTag, "Out of moves"},
        {"out of time", 2, 4, PlayScene::kFailedTag, "Out of time"},
    };
    int level = 133;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene* s = start(level++, closedLevel(W, H, c.limit, c.mode), Until::TipGone);
        Trigger t = placeToFire(s->getBox(), 3, 0, K, BombNone);
        ASSERT_TRUE(started(swap(t.x1, t.y1, t.x2, t.y2)));
        pt::Json w = g.ask("wait idle 30");
        ze::Node* dialog = s->getChildByTag(c.tag);
        ASSERT_NE(dialog, nullptr) << print(w.get());
        ze::Node* panel = dialog->getChildByTag(DialogParts::kTagPanel);
        ASSERT_NE(panel, nullptr);
        auto* line = dynamic_cast<ze::LabelTTF*>(panel->getChildByTag(DialogParts::kTagReason));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getString(), c.line);
        // The line covers none of the counters: it lies wholly above the inner panel that
        // holds them (failed) or below it (play-on), inside the panel.
        ze::Node* inner = panel->getChildByTag(DialogParts::kTagInner);
        ASSERT_NE(inner, nullptr);
        const ze::Rect l = line->getBoundingBox(), in = inner->getBoundingBox();
        EXPECT_TRUE(l.getMinY() > in.getMaxY() || l.getMaxY() < in.getMinY());
        EXPECT_GT(l.getMinY(), 0.f);
        EXPECT_LT(l.getMaxY(), panel->getContentSize().height * 0.75f);
        if (c.tag == PlayScene::kPlayOnTag) {
            // Giving up leads to the failed dialog, which says the same.
            static_cast<LevelProgressLayer*>(dialog)->onGiveUp(nullptr);
            g.ask("advance 1");
            auto* failed = dynamic_cast<LevelFailedLayer*>(s->getChildByTag(PlayScene::kFailedTag));
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(failed->getEndReason(), LevelEndReason::OutOfMoves);
            ze::Node* fp = failed->getChildByTag(DialogParts::kTagPanel);
            auto* fl = dynamic_cast<ze::LabelTTF*>(fp->getChildByTag(DialogParts::kTagReason));
            ASSERT_NE(fl, nullptr);
            EXPECT_EQ(fl->getString(), "Out of moves");
        }
    }
}
