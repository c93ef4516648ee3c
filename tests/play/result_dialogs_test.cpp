// The targets the result dialogs show over a running level: each kind with its progress,
// a tick once reached, and the ice goal last in the ice modes.

#include <string>

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/dialogs/LevelFailedLayer.h"
#include "Classes/dialogs/LevelProgressLayer.h"
#include "engine/text/LabelTTF.h"
#include "tests/play/PlayTestSupport.h"

using namespace pt;

namespace {

struct Slot {
    bool present = false;
    bool tick = false, label = false;
    std::string text;
    float x = 0;
};

Slot slotOf(ze::Node* dialog, int kind) {
    Slot s;
    ze::Node* panel = dialog->getChildByTag(DialogParts::kTagPanel);
    ze::Node* inner = panel ? panel->getChildByTag(DialogParts::kTagInner) : nullptr;
    ze::Node* piece = inner ? inner->getChildByTag(kind) : nullptr;
    if (!piece) return s;
    s.present = true;
    s.x = piece->getPositionX();
    ze::Node* tick = piece->getChildByTag(DialogParts::kTagTick);
    auto* label = dynamic_cast<ze::LabelTTF*>(piece->getChildByTag(10));
    s.tick = tick && tick->isVisible();
    s.label = label && label->isVisible();
    if (label) s.text = label->getString();
    return s;
}

TEST(ResultDialogs, TargetsShowProgressAndTicksWithTheIceGoalLast) {
    Game& g = Game::get();
    Level level;
    level.mode = 3;  // ice goal
    level.jelly = {
        {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}};
    g.writeLevel(61, level);
    PlayScene* s = g.play(61);
    ASSERT_NE(s, nullptr);
    g.ask("advance 4");
    DataManager* data = DataManager::getInstance();
    data->setCandyGather(12, 0);  // more than the 10 wanted
    data->setCandyGather(4, 2);   // one short of 5
    data->setCurJerryClear(3);    // all three ice covers

    for (const char* name : {"playon", "failed"}) {
        SCOPED_TRACE(name);
        Json opened = g.ask(std::string("dialog ") + name);
        ASSERT_TRUE(opened && at(opened.get(), "tag"));
        ze::Node* dialog = s->getChildByTag(static_cast<int>(num(opened.get(), "tag")));
        ASSERT_NE(dialog, nullptr);
        Slot reached = slotOf(dialog, 0), short_ = slotOf(dialog, 2), ice = slotOf(dialog, 20);
        ASSERT_TRUE(reached.present && short_.present && ice.present);
        EXPECT_TRUE(reached.tick);
        EXPECT_FALSE(reached.label);
        EXPECT_FALSE(short_.tick);
        EXPECT_TRUE(short_.label);
        EXPECT_EQ(short_.text, "4/5");
        EXPECT_TRUE(ice.tick);
        EXPECT_EQ(ice.text, "3/3");
        // Three slots, in target order, the ice last.
        EXPECT_LT(reached.x, short_.x);
        EXPECT_LT(short_.x, ice.x);
        dialog->removeFromParent();
    }
}

}  // namespace
