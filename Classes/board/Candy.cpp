/*
 * Draws one piece of the board and plays what happens to it: it picks the picture from the piece's
 * kind, special and dirty flag, carries a small number badge, and animates pulsing, dirtying,
 * cleaning, changing into a special and leaving the board. State changes are made at once while
 * the pictures catch up through actions, so the fields can be ahead of what is seen. Long-running
 * actions carry tags, by which a later call stops the one it replaces. A special that goes off
 * plays its sound and effects first, then takes the same way out as a plain piece, which ends in
 * the node removing itself.
 */
#include "Classes/board/Candy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/board/BoardEffects.h"
#include "Classes/data/DataManager.h"
#include "Classes/ui/Shake.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/ClipNode.h"
#include "engine/platform/Random.h"
#include "engine/sprites/Animation.h"
#include "engine/text/LabelTTF.h"

namespace {

// The format must take two ints at most. A name longer than 63 characters is cut, not overrun.
std::string format(const char* fmt, int a, int b) {
    char name[64];
    std::snprintf(name, sizeof name, fmt, a, b);
    return name;
}

// Each special's sound and its particle effects (up to two) with their scale.
struct ExplodeLook {
    const char* sound;
    const char* effects[2];
    float scale;
};

// The special's number is the table index, so the rows must stay in BombType order; row 0 only
// fills the place of "no special". Outside 1 to 7 the answer is null, which explode() takes as no
// sound and no effects.
const ExplodeLook* explodeLook(int bombType) {
    static const ExplodeLook kLooks[] = {
        {nullptr, {nullptr, nullptr}, 0},
        {"stripe_active.mp3", {"hornExplode.plist", nullptr}, 2},
        {"stripe_active.mp3", {"vertExplode.plist", nullptr}, 2},
        {"bomb_active.mp3", {"explode.plist", nullptr}, 2},
        {"magic_cube_stripe.mp3", {"colorExplode.plist", nullptr}, 2},
        {"stripe_active.mp3", {"hornExplode.plist", "vertExplode.plist"}, 2},
        {"bomb_active.mp3", {"explode.plist", nullptr}, 4},
        {"stripe_active.mp3", {"hornExplode.plist", "vertExplode.plist"}, 4},
    };
    return bombType >= 1 && bombType <= 7 ? &kLooks[bombType] : nullptr;
}

// The scales are absolute, so a piece ends at scale 1 whatever scale it had before.
ze::ActionInterval* popAction() {
    return ze::Sequence::create(
        {ze::ScaleTo::create(0.15f, 1.05f), ze::ScaleTo::create(0.15f, 1.f)});
}

}  // namespace

// Dirty wins over any special, and a colour bomb has one picture for every kind. Kind 2 with
// BombVert gives "fruit_2_b_2.png"; specials without a case here, such as BombCross, get the plain
// "fruit_2_0.png".
std::string Candy::frameNameFor(int candyType, int bombType, bool dirty) {
    if (dirty) return format("fruit_%d_%d.png", candyType, 8);
    switch (bombType) {
        case BombHorn:
            return format("fruit_%d_b_%d.png", candyType, 1);
        case BombVert:
            return format("fruit_%d_b_%d.png", candyType, 2);
        case BombRect:
            return format("fruit_%d_b_%d.png", candyType, 0);
        case BombColor:
            return "fruit_7_0.png";
        default:
            return format("fruit_%d_%d.png", candyType, 0);
    }
}

Candy* Candy::create(CandyType type, BombType bomb, bool dirty) {
    Candy* candy = new Candy();
    return ze::autoreleased(candy, candy->init(type, bomb, dirty));
}

bool Candy::init(CandyType type, BombType bomb, bool dirty) {
    const std::string frame =
        dirty ? format("fruit_%d_%d.png", type, 8) : format("fruit_%d_%d.png", type, bomb);
    if (!initWithSpriteFrameName(frame)) {
        // A piece of a known kind whose picture is missing from the resources stays in play,
        // drawn as nothing; an unknown kind or special is refused.
        bool known =
            type >= Fruit0 && type <= AnimalCandy && bomb >= BombNone && bomb <= BombBigCross;
        if (!known || !ze::Sprite::init()) return false;
        // The badge, glow and flash are placed by fractions of the content size, so a piece
        // without a picture still needs the size of a cell.
        setContentSize(ze::Size(board::kCellSize, board::kCellSize));
    }
    m_candyType = type;
    m_bombType = bomb;
    m_isDirty = dirty;
    m_candyAdd = 0;

    // The badge is optional: if its picture or label cannot be made the pointers are tested
    // wherever they are used, and init still succeeds.
    m_valueBoard = ze::Sprite::createWithSpriteFrameName("valueboard.png");
    if (m_valueBoard) {
        const ze::Size size = getContentSize();
        m_valueBoard->setPosition(size.width * 0.85f, size.height * 0.15f);
        m_valueBoard->setVisible(false);
        addChild(m_valueBoard);
        m_valueLabel = ze::LabelTTF::create("0", "cooprblk.ttf", 20);
        if (m_valueLabel) {
            const ze::Size board = m_valueBoard->getContentSize();
            m_valueLabel->setPosition(board.width * 0.65f, board.height * 0.5f);
            m_valueBoard->addChild(m_valueLabel, 0, kValueLabelTag);
        }
    }
    return true;
}

// The label's text is the number itself; m_candyAdd is read only when there is no label. Whatever
// writes the label therefore changes the value.
int Candy::getCandyAdd() const {
    return m_valueLabel ? std::atoi(m_valueLabel->getString().c_str()) : m_candyAdd;
}

void Candy::setCandyAdd(int n) {
    // Compared before m_candyAdd is written, because without a label the getter reads that field
    // and would always find the numbers equal.
    if (n == getCandyAdd()) return;
    m_candyAdd = n;
    if (n <= 0) {
        if (m_valueLabel) m_valueLabel->setString("0");
        if (m_valueBoard) m_valueBoard->setVisible(false);
        return;
    }
    DataManager::getInstance()->playEffect("addition.mp3");
    if (m_valueLabel) m_valueLabel->setString(std::to_string(n));
    light();
    runAction(popAction());
    if (m_valueBoard) m_valueBoard->setVisible(true);
}

// m_bombType and the badge's number are left as they are; the picture becomes the clean, plain one
// of the new kind.
void Candy::changeToOtherCandy(CandyType type) {
    m_candyType = type;
    m_isDirty = false;
    setSpriteFrame(format("fruit_%d_%d.png", type, 0));
}

// Null for a piece with no parent; disappear() then leaves out the burst but still starts the
// removal.
ze::Node* Candy::effectParent() const {
    ze::Node* parent = getParent();
    // A piece on the board lies on its clipping fruit layer, which shares the board image's
    // space: effects go on the image itself, unclipped.
    if (parent && dynamic_cast<ze::ClipNode*>(parent)) return parent->getParent();
    return parent;
}

void Candy::disappear() {
    DataManager* data = DataManager::getInstance();
    disappear(data->getBoxWidth(), data->getBoxHeight());
}

void Candy::disappear(int columns, int rows) {
    ze::RefPtr<Candy> keep(this);  // removing it from its parent may release the last hold
    if (ze::Node* parent = effectParent()) {
        if (ze::Sprite* burst = ze::Sprite::createWithSpriteFrameName("candy_explode0.png")) {
            // Turns a coordinate into a column or row, held within the board. With 9 columns, a
            // piece 2.4 cells past the margin gives 2, one 9.3 cells past it gives 8, and one
            // before the margin gives 0. A count of 0 or less sets no upper limit.
            auto snap = [](float p, int count) {
                int i = static_cast<int>(std::floor((p - board::kMargin) / board::kCellSize));
                if (count > 0) i = std::min(i, count - 1);
                return std::max(i, 0);
            };
            const int c = snap(getPositionX(), columns), r = snap(getPositionY(), rows);
            burst->setScale(1.65f);
            burst->setPosition(board::cellCentre(c, r));
            // Added to the parent, not to the piece, since a child would shrink and be removed
            // along with it.
            parent->addChild(burst, board::kZBurst);
            burst->runAction(
                ze::Sequence::create({board::frameAnimation("candy_explode%d.png", 0, 14, 0.05f),
                                      ze::RemoveSelf::create()}));
        }
    }
    // Removal waits for the 0.12 s of shrinking and fading, so the piece is still its parent's
    // child when this call returns.
    runAction(ze::Sequence::create(
        {ze::Spawn::create({ze::ScaleTo::create(0.12f, 0.f), ze::FadeOut::create(0.12f)}),
         ze::RemoveSelf::create()}));
}

void Candy::explode() {
    DataManager* data = DataManager::getInstance();
    explode(data->getBoxWidth(), data->getBoxHeight());
}

void Candy::explode(int columns, int rows) {
    // The look has to be fetched before m_bombType is reset below, and the effects placed while
    // the piece still has its parent and position.
    if (const ExplodeLook* look = explodeLook(m_bombType)) {
        DataManager::getInstance()->playEffect(look->sound);
        for (const char* plist : look->effects)
            if (plist) board::addEffect(effectParent(), plist, look->scale, getPosition());
    }
    m_bombType = BombNone;
    disappear(columns, rows);
}

void Candy::changeToBomb(BombType type, bool playSound) {
    // A dirtying or cleaning animation still running would go on setting its own frames over the
    // special's picture.
    stopActionByTag(kDirtyTag);
    stopActionByTag(kCleanTag);
    board::addEffect(effectParent(), "disappear.plist", 2, getPosition());
    m_bombType = type;
    setCandyAdd(0);
    m_isDirty = false;
    if (type == BombColor) {
        if (playSound) DataManager::getInstance()->playEffect("bomb_create.mp3");
        // The fruit's own kind is lost here, so a caller that needs it must read it beforehand.
        // The new kind is the one scanRuns() never lets continue a run.
        m_candyType = ColorBombCandy;
        setSpriteFrame("fruit_7_0.png");
        runAction(ze::RepeatForever::create(ze::RotateBy::create(5.f, -360.f)));
        return;
    }
    if (playSound)
        DataManager::getInstance()->playEffect(type == BombRect ? "bomb_create.mp3"
                                                                : "stripe_create.mp3");
    addLight();
    // The merged specials have no picture of their own here: a striped piece that becomes a
    // BombCross keeps its striped picture and gains the glow.
    if (type == BombHorn || type == BombVert || type == BombRect)
        setSpriteFrame(frameNameFor(m_candyType, type, false));
}

// Until the delay is over the piece keeps its old special, and an explode() in between goes by
// that one. The callback holds a plain pointer to the piece, whose own action runs it.
void Candy::changeToBombWithDelay(BombType type, float delay) {
    runAction(
        ze::Sequence::create({ze::DelayTime::create(delay),
                              ze::CallFunc::create([this, type] { changeToBomb(type, true); })}));
}

void Candy::addLight() {
    ze::Sprite* glow = ze::Sprite::createWithSpriteFrameName("light.png");
    if (!glow) return;
    const ze::Size size = getContentSize();
    glow->setPosition(size.width * 0.5f, size.height * 0.5f);
    glow->setScale(0.9f);
    addChild(glow, -1);
    // Two separate endless actions, so the 5 s turn and the 3 s fade cycle run side by side
    // without waiting for each other.
    glow->runAction(ze::RepeatForever::create(ze::RotateBy::create(5.f, -360.f)));
    glow->runAction(ze::RepeatForever::create(
        ze::Sequence::create({ze::FadeTo::create(1.5f, 150), ze::FadeTo::create(1.5f, 255)})));
}

void Candy::light() {
    if (ze::Sprite* flash = ze::Sprite::createWithSpriteFrameName("light3.png")) {
        const ze::Size size = getContentSize();
        flash->setPosition(size.width * 0.5f, size.height * 0.5f);
        flash->setOpacity(0);
        // Additive blending: the flash brightens what lies under it instead of covering it.
        flash->setBlendFunc(ze::BlendFunc{ze::BF_ONE, ze::BF_ONE});
        addChild(flash);
        flash->runAction(
            ze::Sequence::create({ze::FadeTo::create(0.15f, 125), ze::FadeTo::create(0.15f, 0),
                                  ze::RemoveSelf::create()}));
    }
    // Outside the picture check, so the piece pops even when the flash picture is missing.
    runAction(popAction());
}

// Zero or a negative count pulses without end, and faster. A count of 3 takes 3 × 0.8 = 2.4 s.
// Each pulse ends at scale 0.95; stopAnimation() brings the piece back to 1.
void Candy::shine(int times) {
    stopActionByTag(kPulseTag);
    ze::Action* pulse = nullptr;
    if (times > 0) {
        pulse = ze::Repeat::create(ze::Sequence::create({ze::ScaleTo::create(0.4f, 1.05f),
                                                         ze::ScaleTo::create(0.4f, 0.95f)}),
                                   static_cast<unsigned>(times));
    } else {
        pulse = ze::RepeatForever::create(ze::Sequence::create(
            {ze::ScaleTo::create(0.15f, 1.05f), ze::ScaleTo::create(0.15f, 0.95f)}));
    }
    pulse->setTag(kPulseTag);
    runAction(pulse);
}

void Candy::stopAnimation() {
    stopActionByTag(kPulseTag);
    // The pulse can be cut off at any scale, so the piece is eased back to full size from wherever
    // it stopped.
    runAction(ze::ScaleTo::create(0.1f, 1.f));
}

void Candy::jump() {
    ze::Action* shake = ze::Repeat::create(Shake::create(0.5f, 0.15f), 3);
    // Sharing the pulse's tag lets stopAnimation() and shine() end the shaking too.
    shake->setTag(kPulseTag);
    runAction(shake);
}

void Candy::dirtyFruit() {
    // Just plain fruits can get dirty; for animals, colour bombs and other specials the call does
    // nothing.
    if (m_candyType < Fruit0 || m_candyType > Fruit5 || m_bombType != BombNone) return;
    m_isDirty = true;
    char sound[32];
    std::snprintf(sound, sizeof sound, "sad_%02d.mp3",
                  static_cast<int>(ze::Random::getInstance()->nextMod(3)) + 1);
    DataManager::getInstance()->playEffect(sound);
    stopActionByTag(kCleanTag);
    // The "%d" stays in the text as the place for the frame number: kind 3 gives "fruit_3_%d.png".
    // The animation runs up to frame 8, the same picture frameNameFor() names for a dirty piece.
    const std::string frames = "fruit_" + std::to_string(m_candyType) + "_%d.png";
    ze::Action* animation = board::frameAnimation(frames.c_str(), 0, 8, 0.05f);
    animation->setTag(kDirtyTag);
    runAction(animation);
}

void Candy::cleanFruit() {
    m_isDirty = false;
    // The dirtying animation must go first, or both would set the picture in turn; this one plays
    // the same frames backwards, from 8 to the plain 0.
    stopActionByTag(kDirtyTag);
    const std::string frames = "fruit_" + std::to_string(m_candyType) + "_%d.png";
    ze::Action* animation = board::frameAnimation(frames.c_str(), 8, 0, 0.05f);
    animation->setTag(kCleanTag);
    runAction(animation);
}
