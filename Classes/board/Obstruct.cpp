/*
 * Shows the obstruction on a cell, breaks it and pictures its progress. disappear() takes a hit
 * and changes m_blockType at once, while the sprite itself leaves its parent only when the
 * vanishing animation ends. influencedBySurrounding() changes the picture from m_influencedCount,
 * which it reads as given for machines and raises itself for the flower.
 */
#include "Classes/board/Obstruct.h"

#include <cstdio>

#include "Classes/board/BoardEffects.h"
#include "Classes/data/DataManager.h"
#include "engine/actions/Actions.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace {
// The frame name pattern of a machine's count, or null.
const char* machineFrameFormat(int type) {
    // A null result also tells influencedBySurrounding() that the kind is not a machine. For
    // ObstructMachine4, a count of 2 gives "obstruct_4_2.png".
    switch (type) {
        case ObstructMachine7:
            return "obstruct_7_%d.png";
        case ObstructMachine4:
            return "obstruct_4_%d.png";
        case ObstructMachine5:
            return "obstruct_5_%d.png";
        case ObstructMachine6:
            return "obstruct_6_%d.png";
        case ObstructIceMachine:
            return "obstruct_icemachine_%d.png";
        default:
            return nullptr;
    }
}
}  // namespace

const char* Obstruct::frameNameFor(int type) {
    switch (type) {
        case ObstructCage:
            return "obstruct_cage_0.png";
        case ObstructIce:
            return "obstruct_ice_0.png";
        case ObstructMachine7:
            return "obstruct_7_0.png";
        case ObstructStone:
            return "obstruct_stone_0.png";
        case ObstructDoubleStone:
            return "obstruct_stone_1.png";
        case ObstructMachine4:
            return "obstruct_4_0.png";
        case ObstructMachine5:
            return "obstruct_5_0.png";
        case ObstructMachine6:
            return "obstruct_6_0.png";
        case ObstructIceMachine:
            return "obstruct_icemachine_0.png";
        case ObstructMonster:
            return "obstruct_monster.png";
        case ObstructFlower:
            return "flw1.png";
        default:
            return nullptr;
    }
}

// MyTile::clear() returns before disappear() for a hard piece. init() copies this answer into
// m_isHard, and a later setBlockType() does not refresh it.
bool Obstruct::isHardType(int type) {
    return type == ObstructMachine7 || type == ObstructMachine4 || type == ObstructMachine5 ||
           type == ObstructMachine6 || type == ObstructIceMachine || type == ObstructFlower;
}

// The fruit's number is one below the machine's: ObstructMachine4 gives Fruit3. The ice machine
// has count frames like the others but gives -1 here.
int Obstruct::machineCandyType(int type) {
    switch (type) {
        case ObstructMachine7:
            return Fruit6;
        case ObstructMachine4:
            return Fruit3;
        case ObstructMachine5:
            return Fruit4;
        case ObstructMachine6:
            return Fruit5;
        default:
            return -1;
    }
}

Obstruct* Obstruct::create(ObstructType type) {
    Obstruct* obstruct = new Obstruct();
    return ze::autoreleased(obstruct, obstruct->init(type));
}

bool Obstruct::init(ObstructType type) {
    const char* frame = frameNameFor(type);
    if (!frame || !initWithSpriteFrameName(frame)) return false;
    m_blockType = type;
    m_isHard = isHardType(type);
    m_influencedCount = 0;
    return true;
}

void Obstruct::disappear() {
    DataManager::getInstance()->playEffect("ice_crush.mp3");
    const char* effect = nullptr;
    switch (m_blockType) {
        case ObstructCage:
            effect = "iceDrop.plist";
            break;
        case ObstructIce:
        case ObstructDoubleStone:
            effect = "iceCrush.plist";
            break;
        case ObstructStone:
            effect = "stoneCrush.plist";
            break;
        default:
            break;
    }
    if (effect) board::addEffect(getParent(), effect, 1, getPosition());

    // A double stone takes two hits: the first shows iceCrush and leaves a stone, the second shows
    // stoneCrush and goes on to the removal below.
    if (m_blockType == ObstructDoubleStone) {
        setSpriteFrame("obstruct_stone_0.png");
        m_blockType = ObstructStone;
        return;
    }
    const bool monster = m_blockType == ObstructMonster;
    // Cleared now and not when the animation ends, because MyTile reads getBlockType() right after
    // this call. The monster test has to come before it.
    m_blockType = ObstructNone;
    // Ends a growth animation that may still be running, so that it does not change the frame
    // while the piece vanishes.
    stopAllActions();
    ze::FiniteTimeAction* vanish = monster
                                       ? static_cast<ze::FiniteTimeAction*>(board::frameAnimation(
                                             "monster_vanish_%i.png", 0, 20, 0.05f))
                                       : ze::ScaleTo::create(0.1f, 0.f);
    runAction(
        ze::Sequence::create({vanish, ze::CallFunc::create([this] { onDisappearAnimEnd(); })}));
}

void Obstruct::influencedBySurrounding() {
    if (const char* format = machineFrameFormat(m_blockType)) {
        char name[64];
        std::snprintf(name, sizeof name, format, m_influencedCount);
        // A count that has no frame in the cache keeps the present picture.
        if (ze::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) setSpriteFrame(name);
        return;
    }
    if (m_blockType != ObstructFlower) return;
    // The count goes on rising after the third stage, but the picture then stays as it is.
    ++m_influencedCount;
    if (m_influencedCount < 1 || m_influencedCount > 3) return;
    // A stage that is still playing is cut short, and the new one starts at its own first frame.
    stopAllActions();
    // Stages: frames 1-4, then 4-8, then 8-12.
    const int first = m_influencedCount == 1 ? 1 : 4 * (m_influencedCount - 1);
    // A count of 2 plays 4 to 8 and a count of 3 plays 8 to 12. The first stage needs its own
    // start, as the formula would give frame 0.
    const int last = 4 * m_influencedCount;
    runAction(board::frameAnimation("flw%i.png", first, last, 0.05f));
}

void Obstruct::onDisappearAnimEnd() {
    removeFromParent();
}
