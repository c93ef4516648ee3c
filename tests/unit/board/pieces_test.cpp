// The board pieces on their own: frames, animation tags, sounds in the order played, effects on
// the board image and the goal reports.

#include "BoardTestSupport.h"
#include "Classes/board/Candy.h"
#include "Classes/board/CoverItem.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "engine/text/LabelTTF.h"

namespace {

using Strings = std::vector<std::string>;

// The helpers put pieces on the board image as direct children, so the effects they leave there
// can be counted and their positions compared with cell centres.
class PiecesTest : public boardtest::BoardTest {
  protected:
    // A candy on the board image at the centre of cell (x, y).
    Candy* candyAt(CandyType type, int x = 2, int y = 1, bool dirty = false) {
        // An unknown kind gives null, which is passed on. The returned pointer is raw and the
        // board image holds the candy, so a test that looks at one after its removal needs a
        // RefPtr of its own.
        Candy* candy = Candy::create(type, BombNone, dirty);
        if (!candy) return nullptr;
        candy->setPosition(cellCentre(x, y));
        m_board->addChild(candy, board::kZCandy);
        return candy;
    }
    // A tile at (x, y) holding a candy (and optionally a cover and an obstruction), pieces on
    // the board image.
    ze::RefPtr<MyTile> tileWith(CandyType type, CoverType cover = CoverNone,
                                ObstructType lock = ObstructNone, bool dirty = false, int x = 2,
                                int y = 1) {
        // The tile keeps each piece and its type in separate fields with separate setters. Both
        // are set here for the item, the cover and the obstruction, as the tile's methods are
        // tested on the two agreeing.
        ze::RefPtr<MyTile> tile = MyTile::create(ze::Vec2(x, y), TileNormal);
        Candy* candy = candyAt(type, x, y, dirty);
        tile->setCandy(candy);
        tile->setItemType(type == AnimalCandy ? ItemAnimal : ItemFruit);
        if (cover != CoverNone) {
            CoverItem* item = CoverItem::create(cover);
            item->setPosition(cellCentre(x, y));
            m_board->addChild(item, board::kZCover);
            tile->setCoverItem(item);
            tile->setCoverType(cover);
        }
        if (lock != ObstructNone) {
            Obstruct* o = Obstruct::create(lock);
            o->setPosition(cellCentre(x, y));
            m_board->addChild(o, board::kZObstruct);
            tile->setObstruct(o);
            tile->setObstructType(lock);
        }
        return tile;
    }
    // Nodes other than sprites give an empty name, so a mixed list of children can be searched by
    // picture.
    static std::string frameOf(ze::Node* n) {
        auto* s = dynamic_cast<ze::Sprite*>(n);
        return s ? s->getDisplayFrameName() : "";
    }
    // Effects from earlier steps may still be running, so tests with several cases take this count
    // just before the call and compare the difference.
    size_t effectCount() const { return boardChildren("ParticleSystem").size(); }
};

TEST_F(PiecesTest, CandyStartsOnItsKindsFrameWithAHiddenValueBoard) {
    struct Case {
        CandyType type;
        bool dirty;
        const char* frame;
    } cases[] = {{Fruit0, false, "fruit_0_0.png"},
                 {Fruit6, false, "fruit_6_0.png"},
                 {Fruit3, true, "fruit_3_8.png"},
                 {ColorBombCandy, false, "fruit_7_0.png"},
                 {AnimalCandy, false, "fruit_8_0.png"}};
    // A clean candy starts on picture 0 of its kind and a dirty one on picture 8, where the dirt
    // animation ends. The colour bomb and the animal have the picture numbers 7 and 8.
    for (const Case& c : cases) {
        Candy* candy = Candy::create(c.type, BombNone, c.dirty);
        ASSERT_NE(candy, nullptr) << c.frame;
        EXPECT_EQ(candy->getDisplayFrameName(), c.frame);
        EXPECT_EQ(candy->getCandyType(), c.type);
        EXPECT_EQ(candy->getBombType(), BombNone);
        EXPECT_EQ(candy->getIsDirty(), c.dirty);
        EXPECT_EQ(candy->getCandyAdd(), 0);
        ze::Sprite* board = candy->getValueBoard();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->getDisplayFrameName(), "valueboard.png");
        EXPECT_FALSE(board->isVisible());
        const ze::Size size = candy->getContentSize();
        // The value board sits near the candy's lower right corner, placed as a share of its size.
        EXPECT_FLOAT_EQ(board->getPositionX(), size.width * 0.85f);
        EXPECT_FLOAT_EQ(board->getPositionY(), size.height * 0.15f);
        auto* label = dynamic_cast<ze::LabelTTF*>(board->getChildByTag(Candy::kValueLabelTag));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "0");
        EXPECT_FLOAT_EQ(label->getPositionX(), board->getContentSize().width * 0.65f);
    }
    // A number that is no candy kind gives null instead of a candy without a picture.
    EXPECT_EQ(Candy::create(static_cast<CandyType>(42), BombNone, false), nullptr);
}

TEST_F(PiecesTest, ValueBoardShowsTheExtraCountWithASoundAndAFlashOnlyWhenItChanges) {
    Candy* candy = candyAt(Fruit2);
    candy->setCandyAdd(0);  // the current value: nothing
    EXPECT_TRUE(effects().empty());
    // The one child is the hidden value board; an added flash would make it two.
    EXPECT_EQ(candy->getChildrenCount(), 1u);

    candy->setCandyAdd(2);
    EXPECT_EQ(effects(), Strings{"addition.mp3"});
    EXPECT_EQ(candy->getCandyAdd(), 2);
    EXPECT_TRUE(candy->getValueBoard()->isVisible());
    ze::Sprite* flash = nullptr;
    // The flash is found by its picture, because it is an unnamed child beside the value board.
    for (ze::Node* n : candy->getChildren())
        if (frameOf(n) == "light3.png") flash = static_cast<ze::Sprite*>(n);
    ASSERT_NE(flash, nullptr);
    // Both factors are one, so the flash is added to the colours under it and brightens the fruit
    // instead of covering it.
    EXPECT_EQ(flash->getBlendFunc(), (ze::BlendFunc{ze::BF_ONE, ze::BF_ONE}));
    // Here the pulse and the fade are both caught part-way; the further 0.2 s lets them end, with
    // the scale back at 1 and the flash gone.
    advance(0.15f);
    EXPECT_NEAR(candy->getScaleX(), 1.05f, 0.005f);
    EXPECT_NEAR(flash->getOpacity(), 125, 3);
    advance(0.2f);
    EXPECT_FLOAT_EQ(candy->getScaleX(), 1.f);
    EXPECT_EQ(candy->getChildrenCount(), 1u);  // the flash removed itself

    // Setting 2 again, and then going back to 0, plays nothing: the sound belongs to a change to a
    // count that is shown.
    candy->setCandyAdd(2);
    EXPECT_EQ(effects().size(), 1u);
    candy->setCandyAdd(0);
    EXPECT_FALSE(candy->getValueBoard()->isVisible());
    EXPECT_EQ(candy->getCandyAdd(), 0);
    EXPECT_EQ(effects().size(), 1u);
}

TEST_F(PiecesTest, ChangeToBombGivesEachSpecialItsSoundPictureAndGlow) {
    struct Case {
        BombType type;
        const char* sound;
        const char* frame;
        bool glow;
    } cases[] = {{BombHorn, "stripe_create.mp3", "fruit_3_b_1.png", true},
                 {BombVert, "stripe_create.mp3", "fruit_3_b_2.png", true},
                 {BombRect, "bomb_create.mp3", "fruit_3_b_0.png", true},
                 {BombColor, "bomb_create.mp3", "fruit_7_0.png", false},
                 {BombCross, "stripe_create.mp3", "fruit_3_0.png", true}};
    for (const Case& c : cases) {
        ze::Audio::getInstance()->clearRecord();
        Candy* candy = candyAt(Fruit3);
        candy->setCandyAdd(1);
        // Setting the extra count has just played its own sound. The record is emptied once more
        // so that only the sound of the change remains.
        ze::Audio::getInstance()->clearRecord();
        const size_t before = effectCount();
        candy->changeToBomb(c.type, true);
        EXPECT_EQ(effects(), Strings{c.sound}) << c.type;
        // BombCross keeps the ordinary picture of its fruit, so the glow is what sets it apart,
        // while BombColor has a picture of its own and no glow.
        EXPECT_EQ(candy->getDisplayFrameName(), c.frame);
        EXPECT_EQ(candy->getBombType(), c.type);
        // The extra count of 1 is used up by the change.
        EXPECT_EQ(candy->getCandyAdd(), 0);
        EXPECT_EQ(effectCount(), before + 1);  // "disappear.plist"
        bool glow = false;
        for (ze::Node* n : candy->getChildren())
            if (frameOf(n) == "light.png") glow = n->getZOrder() == -1 && n->getScaleX() == 0.9f;
        EXPECT_EQ(glow, c.glow) << c.type;
        // The colour bomb alone also changes the candy's kind. It keeps turning: -180 degrees
        // after 2.5 s is 72 degrees a second.
        if (c.type == BombColor) {
            EXPECT_EQ(candy->getCandyType(), ColorBombCandy);
            advance(2.5f);
            EXPECT_NEAR(candy->getRotation(), -180.f, 1.f);
        }
        // The next case puts its candy in the same cell; the old effect may stay, since the count
        // is taken afresh.
        candy->removeFromParent();
    }
    ze::Audio::getInstance()->clearRecord();
    Candy* quiet = candyAt(Fruit1, 0, 0, true);
    // With false as the second argument the change is silent. It still cleans a dirty fruit.
    quiet->changeToBomb(BombVert, false);
    EXPECT_TRUE(effects().empty());
    EXPECT_FALSE(quiet->getIsDirty());

    Candy* later = candyAt(Fruit4);
    // The candy stays ordinary until the delay is over: at 0.4 s nothing has changed, at 0.55 s it
    // has. The record holds this one sound because the change before it was silent.
    later->changeToBombWithDelay(BombHorn, 0.5f);
    advance(0.4f);
    EXPECT_EQ(later->getBombType(), BombNone);
    advance(0.15f);
    EXPECT_EQ(later->getBombType(), BombHorn);
    EXPECT_EQ(effects(), Strings{"stripe_create.mp3"});
}

TEST_F(PiecesTest, ExplodePlaysTheSpecialsSoundAndEffectsThenBurstsInItsCell) {
    struct Case {
        BombType type;
        const char* sound;  // null: none
        size_t effects;
        float scale;
    } cases[] = {
        {BombHorn, "stripe_active.mp3", 1, 2},     {BombVert, "stripe_active.mp3", 1, 2},
        {BombRect, "bomb_active.mp3", 1, 2},       {BombColor, "magic_cube_stripe.mp3", 1, 2},
        {BombCross, "stripe_active.mp3", 2, 2},    {BombBigRect, "bomb_active.mp3", 1, 4},
        {BombBigCross, "stripe_active.mp3", 2, 4}, {BombNone, nullptr, 0, 0}};
    // The burst is placed by cell, and the size of the level in play limits which cells it can
    // land in.
    useShape({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    for (const Case& c : cases) {
        ze::Audio::getInstance()->clearRecord();
        ze::RefPtr<Candy> candy(candyAt(Fruit1));  // kept alive to look at after removal
        // This sets the type without the sound or the effect of changeToBomb, so whatever is
        // recorded below comes from explode.
        candy->setBombType(c.type);
        // Part-way through a fall: the burst still lands on the cell centre under the fruit.
        candy->setPosition(cellCentre(3, 2) + ze::Vec2(20, 30));
        const size_t before = effectCount();
        candy->explode();
        EXPECT_EQ(effects(), c.sound ? Strings{c.sound} : Strings{}) << c.type;
        ASSERT_EQ(effectCount(), before + c.effects) << c.type;
        // Effects left from earlier cases come first in the list, so the new ones start at index
        // before.
        for (size_t i = before; i < effectCount(); ++i) {
            ze::Node* e = boardChildren("ParticleSystem")[i];
            EXPECT_EQ(e->getZOrder(), 10);
            EXPECT_FLOAT_EQ(e->getScaleX(), c.scale);
            // The particles stay at the fruit's actual place, unlike the burst, which goes to the
            // centre of the cell.
            EXPECT_EQ(e->getPosition(), candy->getPosition());
        }
        // The special is used up by going off; a candy with BombNone bursts without sound or
        // particles, as the last case shows.
        EXPECT_EQ(candy->getBombType(), BombNone);
        std::vector<ze::Node*> bursts;
        // The burst's picture changes as it plays, so it is matched by the start of its name.
        // Finding exactly one also needs the burst of the previous case to have gone.
        for (ze::Node* n : boardChildren("Sprite"))
            if (frameOf(n).rfind("candy_explode", 0) == 0) bursts.push_back(n);
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_EQ(bursts[0]->getPosition(), cellCentre(3, 2));  // clamped to the 4 x 3 board
        EXPECT_EQ(bursts[0]->getZOrder(), 4);
        EXPECT_FLOAT_EQ(bursts[0]->getScaleX(), 1.65f);
        advance(0.13f);
        EXPECT_EQ(candy->getParent(), nullptr);  // shrunk, faded and removed
        advance(0.4f);
        EXPECT_EQ(frameOf(bursts[0]), "candy_explode10.png");
        advance(0.3f);
        // The burst may have been freed by now, so only its address is compared.
        for (ze::Node* n : boardChildren("Sprite")) EXPECT_NE(n, bursts[0]);
    }
}

TEST_F(PiecesTest, DirtyAndCleanAnimateThroughTheDirtStagesOfOrdinaryFruitsOnly) {
    Candy* candy = candyAt(Fruit5);
    // The flag changes at once while the pictures take about half a second, so rules that ask
    // getIsDirty need not wait for the animation.
    candy->dirtyFruit();
    EXPECT_TRUE(candy->getIsDirty());
    ASSERT_EQ(effects().size(), 1u);
    // One of three sounds is picked, so the test accepts each of them.
    EXPECT_TRUE(effects()[0] == "sad_01.mp3" || effects()[0] == "sad_02.mp3" ||
                effects()[0] == "sad_03.mp3")
        << effects()[0];
    EXPECT_NE(candy->getActionByTag(Candy::kDirtyTag), nullptr);
    // The pictures pass through stage 4 at 0.2 s and stop on stage 8; by then the tagged action is
    // gone too.
    advance(0.2f);
    EXPECT_EQ(candy->getDisplayFrameName(), "fruit_5_4.png");
    advance(0.3f);
    EXPECT_EQ(candy->getDisplayFrameName(), "fruit_5_8.png");
    EXPECT_EQ(candy->getActionByTag(Candy::kDirtyTag), nullptr);

    // Cleaning goes back from stage 8 to 0 under a tag of its own, so the two animations can be
    // told apart.
    candy->cleanFruit();
    EXPECT_FALSE(candy->getIsDirty());
    EXPECT_NE(candy->getActionByTag(Candy::kCleanTag), nullptr);
    advance(0.5f);
    EXPECT_EQ(candy->getDisplayFrameName(), "fruit_5_0.png");

    ze::Audio::getInstance()->clearRecord();
    Candy* special = candyAt(Fruit2);
    // The silent form keeps the record empty for the check after the loop.
    special->changeToBomb(BombHorn, false);
    // Four kinds of candy refuse the dirt: Fruit6, the colour bomb, the animal, and an ordinary
    // fruit that has become a special. The last shows that the bomb type counts as well as the
    // kind.
    for (Candy* c : {candyAt(Fruit6), candyAt(ColorBombCandy), candyAt(AnimalCandy), special}) {
        const std::string frame = c->getDisplayFrameName();
        c->dirtyFruit();
        EXPECT_FALSE(c->getIsDirty()) << frame;
        EXPECT_EQ(c->getActionByTag(Candy::kDirtyTag), nullptr) << frame;
        EXPECT_EQ(c->getDisplayFrameName(), frame);
    }
    EXPECT_TRUE(effects().empty());

    // The kind and the picture change together, without waiting for an animation.
    candy->changeToOtherCandy(Fruit1);
    EXPECT_EQ(candy->getCandyType(), Fruit1);
    EXPECT_EQ(candy->getDisplayFrameName(), "fruit_1_0.png");
}

TEST_F(PiecesTest, PulsesAndTheJumpShareTagTwoHundredFifty) {
    Candy* candy = candyAt(Fruit0);
    // Two pulses, each growing to 1.05 and then shrinking to 0.95. The peak comes at 0.4 s and the
    // low point at 0.8 s, and after 1.65 s both pulses are over.
    candy->shine(2);
    ASSERT_NE(candy->getActionByTag(Candy::kPulseTag), nullptr);
    advance(0.4f);
    EXPECT_NEAR(candy->getScaleX(), 1.05f, 1e-3);
    advance(0.4f);
    EXPECT_NEAR(candy->getScaleX(), 0.95f, 1e-3);
    advance(0.85f);
    EXPECT_EQ(candy->getActionByTag(Candy::kPulseTag), nullptr);

    // A count of 0 means without end, so the action is still there after 10 s. This form is also
    // quicker and reaches 1.05 in 0.15 s.
    candy->shine(0);
    advance(0.15f);
    EXPECT_NEAR(candy->getScaleX(), 1.05f, 1e-3);
    advance(10.f);
    EXPECT_NE(candy->getActionByTag(Candy::kPulseTag), nullptr);
    // The action goes at once. The scale is looked at 0.12 s later, when it has to be exactly 1
    // again wherever the pulse was cut off.
    candy->stopAnimation();
    EXPECT_EQ(candy->getActionByTag(Candy::kPulseTag), nullptr);
    advance(0.12f);
    EXPECT_FLOAT_EQ(candy->getScaleX(), 1.f);

    candy->jump();  // three wobbles of 0.5 s
    ASSERT_NE(candy->getActionByTag(Candy::kPulseTag), nullptr);
    // 1.25 s is the middle of the third wobble, which runs from 1.0 to 1.5 s, so the height is at
    // its greatest. Another 0.3 s passes the end.
    advance(1.25f);
    EXPECT_NEAR(candy->getScaleY(), 1.15f, 1e-3);
    advance(0.3f);
    EXPECT_EQ(candy->getActionByTag(Candy::kPulseTag), nullptr);
    EXPECT_FLOAT_EQ(candy->getScaleY(), 1.f);
}

TEST_F(PiecesTest, CoversLoseOneIceLayerAtATimeAndCountTheLastForTheJellyGoal) {
    // Numbers outside the cover kinds give null, and so does 0, which stands for no cover.
    for (int bad : {0, 5, -1}) EXPECT_EQ(CoverItem::create(static_cast<CoverType>(bad)), nullptr);
    ze::RefPtr<CoverItem> ice = CoverItem::create(CoverTwiceIce);
    ASSERT_NE(ice, nullptr);
    EXPECT_EQ(ice->getDisplayFrameName(), "cover_twice_ice.png");
    ice->setPosition(cellCentre(1, 0));
    m_board->addChild(ice.get(), board::kZCover);

    // The first hit turns double ice into single ice on the same node. The sound and the effect
    // come with each layer, but nothing counts towards the goal yet.
    ice->disappear();
    EXPECT_EQ(ice->getCoverType(), CoverIce);
    EXPECT_EQ(ice->getDisplayFrameName(), "cover_ice.png");
    EXPECT_EQ(effects(), Strings{"mudCrush.mp3"});
    EXPECT_EQ(effectCount(), 1u);
    EXPECT_TRUE(m_posts.empty());
    EXPECT_EQ(DataManager::getInstance()->getCurJerryClear(), 0u);

    // With the last layer the cover leaves the board, the cleared count goes up by one and one
    // report is posted.
    ice->disappear();
    EXPECT_EQ(ice->getCoverType(), CoverNone);
    EXPECT_EQ(ice->getParent(), nullptr);
    EXPECT_EQ(effects(), (Strings{"mudCrush.mp3", "mudCrush.mp3"}));
    EXPECT_EQ(effectCount(), 2u);
    EXPECT_EQ(DataManager::getInstance()->getCurJerryClear(), 1u);
    ASSERT_EQ(m_posts.size(), 1u);
    EXPECT_EQ(m_posts[0].candyType, 20);
    EXPECT_EQ(m_posts[0].candySum, 1);
    // The report gives the cell centre moved by (100, 50), so it is not in the board image's own
    // coordinates, in which the cover was placed.
    EXPECT_FLOAT_EQ(m_posts[0].x, 100 + cellCentre(1, 0).x);
    EXPECT_FLOAT_EQ(m_posts[0].y, 50 + cellCentre(1, 0).y);

    // Grass and dust ignore the hit entirely: type and parent stay, and the totals checked after
    // the loop have not moved.
    for (CoverType permanent : {CoverGrass, CoverDust}) {
        CoverItem* cover = CoverItem::create(permanent);
        ASSERT_NE(cover, nullptr);
        m_board->addChild(cover);
        cover->disappear();
        EXPECT_EQ(cover->getCoverType(), permanent);
        EXPECT_EQ(cover->getParent(), m_board);
    }
    EXPECT_EQ(effects().size(), 2u);
    EXPECT_EQ(m_posts.size(), 1u);
}

TEST_F(PiecesTest, ObstructionsStartOnTheirFirstFrameAndKnowWhetherTheyAreHard) {
    // Machines, the ice machine and the flower are hard, which makes MyTile::clear pass them by;
    // the others give way to it.
    struct Case {
        ObstructType type;
        const char* frame;
        bool hard;
    } cases[] = {{ObstructCage, "obstruct_cage_0.png", false},
                 {ObstructIce, "obstruct_ice_0.png", false},
                 {ObstructMachine7, "obstruct_7_0.png", true},
                 {ObstructStone, "obstruct_stone_0.png", false},
                 {ObstructDoubleStone, "obstruct_stone_1.png", false},
                 {ObstructMachine4, "obstruct_4_0.png", true},
                 {ObstructMachine5, "obstruct_5_0.png", true},
                 {ObstructMachine6, "obstruct_6_0.png", true},
                 {ObstructIceMachine, "obstruct_icemachine_0.png", true},
                 {ObstructMonster, "obstruct_monster.png", false},
                 {ObstructFlower, "flw1.png", true}};
    for (const Case& c : cases) {
        Obstruct* o = Obstruct::create(c.type);
        ASSERT_NE(o, nullptr) << c.frame;
        EXPECT_EQ(o->getDisplayFrameName(), c.frame);
        EXPECT_EQ(o->getIsHard(), c.hard) << c.frame;
        EXPECT_EQ(o->getBlockType(), c.type);
        EXPECT_EQ(o->getInfluencedCount(), 0);
    }
    // 0 stands for no obstruction, and 12 and -3 lie outside the kinds, so none of them makes a
    // piece.
    for (int bad : {0, 12, -3})
        EXPECT_EQ(Obstruct::create(static_cast<ObstructType>(bad)), nullptr);
    // The number in a machine's name is one above that of its fruit: machine 7 goes with Fruit6
    // and machine 4 with Fruit3.
    EXPECT_EQ(Obstruct::machineCandyType(ObstructMachine7), Fruit6);
    EXPECT_EQ(Obstruct::machineCandyType(ObstructMachine4), Fruit3);
    EXPECT_EQ(Obstruct::machineCandyType(ObstructMachine5), Fruit4);
    EXPECT_EQ(Obstruct::machineCandyType(ObstructMachine6), Fruit5);
}

TEST_F(PiecesTest, ObstructionsBreakWithTheirEffectAndGoAway) {
    struct Case {
        ObstructType type;
        const char* effect;  // null: none
        float gone;          // seconds until removed
    } cases[] = {{ObstructCage, "iceDrop", 0.1f},
                 {ObstructIce, "iceCrush", 0.1f},
                 {ObstructStone, "stoneCrush", 0.1f},
                 {ObstructMonster, nullptr, 1.05f},
                 {ObstructMachine4, nullptr, 0.1f}};
    for (const Case& c : cases) {
        ze::Audio::getInstance()->clearRecord();
        ze::RefPtr<Obstruct> o = Obstruct::create(c.type);
        m_board->addChild(o.get(), board::kZObstruct);
        const size_t before = effectCount();
        // One sound serves all the kinds, including the two without particles.
        o->disappear();
        EXPECT_EQ(effects(), Strings{"ice_crush.mp3"}) << c.type;
        EXPECT_EQ(effectCount(), before + (c.effect ? 1 : 0)) << c.type;
        // The type is cleared at once, while the node stays until its animation ends. Code asking
        // whether the way is free must go by the type, not by the parent.
        EXPECT_EQ(o->getBlockType(), ObstructNone);
        if (c.type == ObstructMonster) {
            advance(0.5f);
            EXPECT_EQ(o->getDisplayFrameName(), "monster_vanish_10.png");
        }
        // This stops 0.02 s before the removal and the next step goes 0.03 s past it. For the
        // monster 0.5 s has already run: 1.05 - 0.02 - 0.5 = 0.53, so it is looked at after 1.03 s
        // and again after 1.08 s.
        advance(c.gone - 0.02f - (c.type == ObstructMonster ? 0.5f : 0.f));
        EXPECT_EQ(o->getParent(), m_board) << c.type;
        advance(0.05f);
        EXPECT_EQ(o->getParent(), nullptr) << c.type;
    }

    ze::RefPtr<Obstruct> stones = Obstruct::create(ObstructDoubleStone);
    m_board->addChild(stones.get(), board::kZObstruct);
    const size_t before = effectCount();
    // A double stone loses one stone and becomes a single one on the same node, with an effect for
    // the stone lost.
    stones->disappear();
    EXPECT_EQ(stones->getBlockType(), ObstructStone);
    EXPECT_EQ(stones->getDisplayFrameName(), "obstruct_stone_0.png");
    EXPECT_EQ(effectCount(), before + 1);
    // A single stone is gone after about 0.1 s, so 0.3 s is long enough to notice a removal
    // started by mistake.
    advance(0.3f);
    EXPECT_EQ(stones->getParent(), m_board);
}

TEST_F(PiecesTest, MachinesShowTheirCountAndFlowersGrowInThreeStages) {
    struct Machine {
        ObstructType type;
        const char* frame;
    } machines[] = {{ObstructMachine7, "obstruct_7_2.png"},
                    {ObstructMachine4, "obstruct_4_2.png"},
                    {ObstructMachine5, "obstruct_5_2.png"},
                    {ObstructMachine6, "obstruct_6_2.png"},
                    {ObstructIceMachine, "obstruct_icemachine_2.png"}};
    for (const Machine& m : machines) {
        Obstruct* o = Obstruct::create(m.type);
        // For a machine the caller keeps the count, and influencedBySurrounding only shows it: the
        // picture ends in _2 and the count is still 2 afterwards.
        o->setInfluencedCount(2);
        o->influencedBySurrounding();
        EXPECT_EQ(o->getDisplayFrameName(), m.frame);
        EXPECT_EQ(o->getInfluencedCount(), 2);
    }

    Obstruct* flower = Obstruct::create(ObstructFlower);
    m_board->addChild(flower);
    const char* ends[] = {"flw4.png", "flw8.png", "flw12.png"};
    for (int stage = 1; stage <= 3; ++stage) {
        // A flower counts for itself, one stage for each call. Each stage ends four pictures
        // further on, at 4, 8 and 12.
        flower->influencedBySurrounding();
        EXPECT_EQ(flower->getInfluencedCount(), stage);
        advance(0.3f);
        EXPECT_EQ(flower->getDisplayFrameName(), ends[stage - 1]);
    }
    // A fourth call finds the flower fully grown and leaves it on its last picture.
    flower->influencedBySurrounding();
    advance(0.3f);
    EXPECT_EQ(flower->getDisplayFrameName(), "flw12.png");

    Obstruct* stone = Obstruct::create(ObstructStone);
    // A stone is neither a machine nor a flower, so the call changes neither its count nor its
    // picture.
    stone->influencedBySurrounding();
    EXPECT_EQ(stone->getInfluencedCount(), 0);
    EXPECT_EQ(stone->getDisplayFrameName(), "obstruct_stone_0.png");
}

TEST_F(PiecesTest, TilesAreNearOnlyToTheirOrthogonalNeighbours) {
    // Fractions are cut off, not rounded: 3.9 becomes column 3 and 2.2 row 2.
    ze::RefPtr<MyTile> tile = MyTile::create(ze::Vec2(3.9f, 2.2f), TileEntrance);
    EXPECT_EQ(tile->getX(), 3);
    EXPECT_EQ(tile->getY(), 2);
    EXPECT_EQ(tile->getTileType(), TileEntrance);
    EXPECT_EQ(tile->getItemType(), ItemNone);
    EXPECT_EQ(tile->getCandy(), nullptr);
    // Around (3, 2) just the four tiles one step away in a straight line are near. The tile
    // itself, the diagonals and tiles two steps off are not.
    struct Case {
        int x, y;
        bool near;
    } cases[] = {{3, 3, true},  {3, 1, true},  {2, 2, true},  {4, 2, true}, {3, 2, false},
                 {4, 3, false}, {2, 1, false}, {3, 4, false}, {5, 2, false}};
    for (const Case& c : cases) {
        ze::RefPtr<MyTile> other = MyTile::create(ze::Vec2(c.x, c.y), TileNormal);
        EXPECT_EQ(tile->isNearTile(other.get()), c.near) << c.x << "," << c.y;
    }
    EXPECT_FALSE(tile->isNearTile(nullptr));
}

TEST_F(PiecesTest, TradeSwapsCandiesOnlyBetweenTwoFilledTiles) {
    // The two tiles differ in item, cover and obstruction, so it shows which of these travel: the
    // candy and its item type change places, the ice and the cage stay with their tiles.
    ze::RefPtr<MyTile> a = tileWith(Fruit1, CoverIce, ObstructNone, false, 0, 0);
    ze::RefPtr<MyTile> b = tileWith(AnimalCandy, CoverNone, ObstructCage, false, 1, 0);
    Candy* ca = a->getCandy();
    Candy* cb = b->getCandy();
    a->trade(b.get());
    EXPECT_EQ(a->getCandy(), cb);
    EXPECT_EQ(b->getCandy(), ca);
    EXPECT_EQ(a->getItemType(), ItemAnimal);
    EXPECT_EQ(b->getItemType(), ItemFruit);
    EXPECT_EQ(a->getCoverType(), CoverIce);
    EXPECT_EQ(b->getObstructType(), ObstructCage);

    ze::RefPtr<MyTile> empty = MyTile::create(ze::Vec2(2, 0), TileNormal);
    // Both directions are tried, since the empty tile may be the one called or the one passed.
    // Neither may move a candy into it.
    a->trade(empty.get());
    empty->trade(a.get());
    EXPECT_EQ(a->getCandy(), cb);
    EXPECT_EQ(empty->getCandy(), nullptr);
    EXPECT_EQ(empty->getItemType(), ItemNone);

    // Setters retain and ignore the object already held.
    ze::RefPtr<Candy> held = Candy::create(Fruit2, BombNone, false);
    ze::RefPtr<MyTile> holder = MyTile::create(ze::Vec2(3, 0), TileNormal);
    // Until the pool is emptied it holds references of its own, and letting go of them later would
    // upset the counts compared below.
    step(0.f);  // the autorelease pool lets go of both
    const unsigned count = held->getReferenceCount();
    holder->setCandy(held.get());
    // Setting the same candy again must not retain it twice; the count stays one above the start,
    // and destroying the tile brings it back.
    holder->setCandy(held.get());
    EXPECT_EQ(held->getReferenceCount(), count + 1);
    holder = nullptr;
    EXPECT_EQ(held->getReferenceCount(), count);
}

TEST_F(PiecesTest, ClearHitsTheObstructionFirstThenTheIceAndTheFruit) {
    // Kinds 1 and 2 are goals, so fruits of other kinds can be cleared below without a report.
    setTargets({1, 2});
    {  // a caged fruit: the cage goes, then the fruit
        ze::RefPtr<MyTile> t = tileWith(Fruit1, CoverNone, ObstructCage);
        t->clear();
        // The obstruction takes the whole first hit: the fruit stays in play and nothing is
        // reported until the second.
        EXPECT_EQ(t->getObstructType(), ObstructNone);
        EXPECT_EQ(t->getItemType(), ItemFruit);
        EXPECT_TRUE(m_posts.empty());
        t->clear();
        EXPECT_EQ(t->getItemType(), ItemNone);
        EXPECT_NE(t->getCandy(), nullptr);  // kept until the board replaces it
        ASSERT_EQ(m_posts.size(), 1u);
        EXPECT_EQ(m_posts[0].candyType, 1);
        EXPECT_EQ(m_posts[0].candySum, 1);
        // The report starts from the fruit's cell, given with the same (100, 50) shift as that of
        // the ice.
        EXPECT_FLOAT_EQ(m_posts[0].x, 100 + cellCentre(2, 1).x);
        EXPECT_FLOAT_EQ(m_posts[0].y, 50 + cellCentre(2, 1).y);
    }
    m_posts.clear();
    {  // a double stone takes two hits before the fruit can be reached
        ze::RefPtr<MyTile> t = tileWith(Fruit2, CoverNone, ObstructDoubleStone);
        t->clear();
        EXPECT_EQ(t->getObstructType(), ObstructStone);
        t->clear();
        EXPECT_EQ(t->getObstructType(), ObstructNone);
        EXPECT_EQ(t->getItemType(), ItemFruit);
        // Both hits went into the stones, so even a goal fruit has nothing to report yet.
        EXPECT_TRUE(m_posts.empty());
    }
    {  // hard obstructions shield everything
        for (ObstructType hard : {ObstructMachine7, ObstructFlower, ObstructIceMachine}) {
            ze::RefPtr<MyTile> t = tileWith(Fruit2, CoverIce, hard);
            // The record is emptied after the tile is set up, so an empty record afterwards means
            // that clear did nothing audible.
            ze::Audio::getInstance()->clearRecord();
            t->clear();
            EXPECT_EQ(t->getObstructType(), hard);
            EXPECT_EQ(t->getCoverType(), CoverIce);
            EXPECT_EQ(t->getItemType(), ItemFruit);
            EXPECT_TRUE(effects().empty());
        }
    }
    {  // ice under a fruit: one layer per clear; grass and dust stay
        ze::RefPtr<MyTile> t = tileWith(Fruit2, CoverTwiceIce);
        ze::Audio::getInstance()->clearRecord();
        // Without an obstruction one clear reaches both the ice and the fruit: the ice loses a
        // layer and the fruit goes in the same call. The ordinary fruit is silent, so the ice
        // alone is heard.
        t->clear();
        EXPECT_EQ(t->getCoverType(), CoverIce);
        EXPECT_EQ(t->getItemType(), ItemNone);
        EXPECT_EQ(effects(), Strings{"mudCrush.mp3"});
        for (CoverType permanent : {CoverGrass, CoverDust}) {
            ze::RefPtr<MyTile> g = tileWith(Fruit0, permanent);
            g->clear();
            EXPECT_EQ(g->getCoverType(), permanent);
            EXPECT_EQ(g->getItemType(), ItemNone);
        }
    }
    // The one report comes from the Fruit2 on the double ice; the layer it lost was not the last,
    // so the ice itself reported nothing.
    ASSERT_EQ(m_posts.size(), 1u);  // kind 0 is not a target
    m_posts.clear();
    {  // a goal fruit on grass counts its extra; a dirty one and a special's kind report as such
        ze::RefPtr<MyTile> t = tileWith(Fruit2, CoverGrass);
        // The fruit counts for itself and its extra: 1 + 1 gives the sum of 2 below.
        t->getCandy()->setCandyAdd(1);
        t->clear();
        ze::RefPtr<MyTile> dirty = tileWith(Fruit2, CoverNone, ObstructNone, true);
        // The dirty fruit is removed like the others, yet the number of reports stays at one
        // although its kind is a goal.
        dirty->clear();
        EXPECT_EQ(dirty->getItemType(), ItemNone);
        ASSERT_EQ(m_posts.size(), 1u);
        EXPECT_EQ(m_posts[0].candyType, 2);
        EXPECT_EQ(m_posts[0].candySum, 2);
    }
    {  // a special explodes instead of bursting quietly
        ze::RefPtr<MyTile> t = tileWith(Fruit0);
        // The bomb type is set directly, which makes no sound, so the record shows only what clear
        // sets off.
        t->getCandy()->setBombType(BombVert);
        ze::Audio::getInstance()->clearRecord();
        t->clear();
        EXPECT_EQ(effects(), Strings{"stripe_active.mp3"});
        EXPECT_EQ(t->getCandy()->getBombType(), BombNone);
    }
}

TEST_F(PiecesTest, GenBombUsesUpTheFruitAndTurnsItIntoTheSpecial) {
    setTargets({4});
    ze::RefPtr<MyTile> caged = tileWith(Fruit4, CoverIce, ObstructCage);
    // Three things happen in one call: the cage goes, the fruit is reported for the goal, and the
    // same candy becomes the special. In clear the cage would have kept the fruit from being
    // counted.
    caged->genBomb(BombRect);
    EXPECT_EQ(caged->getObstructType(), ObstructNone);
    EXPECT_EQ(caged->getCoverType(), CoverIce);  // the obstruction took the hit
    EXPECT_EQ(caged->getCandy()->getBombType(), BombRect);
    EXPECT_EQ(caged->getCandy()->getDisplayFrameName(), "fruit_4_b_0.png");
    // The tile counts as filled again afterwards, since the special stands where the fruit was.
    EXPECT_EQ(caged->getItemType(), ItemFruit);
    ASSERT_EQ(m_posts.size(), 1u);
    EXPECT_EQ(m_posts[0].candyType, 4);

    ze::Audio::getInstance()->clearRecord();
    // With no obstruction in the way the hit reaches the ice and takes one of its two layers.
    ze::RefPtr<MyTile> iced = tileWith(Fruit4, CoverTwiceIce, ObstructNone, true);
    iced->genBomb(BombColor);
    EXPECT_EQ(iced->getCoverType(), CoverIce);
    EXPECT_EQ(iced->getCandy()->getCandyType(), ColorBombCandy);
    // The order matters: the ice breaks first and the special is made after it.
    EXPECT_EQ(effects(), (Strings{"mudCrush.mp3", "bomb_create.mp3"}));
    EXPECT_EQ(m_posts.size(), 1u);  // the dirty fruit reports nothing

    ze::RefPtr<MyTile> machine = tileWith(Fruit1, CoverNone, ObstructMachine5);
    // This is where genBomb differs from clear, which leaves a hard obstruction and all it covers
    // untouched.
    machine->genBomb(BombHorn);  // hard or not, the obstruction goes
    EXPECT_EQ(machine->getObstructType(), ObstructNone);
    EXPECT_EQ(machine->getCandy()->getBombType(), BombHorn);
}

}  // namespace
