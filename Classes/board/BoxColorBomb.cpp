// The colour bomb and the combinations of two swapped specials: the swap check the swap
// analysis runs first, the lightning and ring animations, and the colour bomb another blast
// sets off.

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Classes/board/BoardEffects.h"
#include "Classes/board/Box.h"
#include "Classes/board/BoxRules.h"
#include "Classes/board/Candy.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Random.h"

using ze::RefPtr;

namespace {

// Times here are in seconds. The strikes on the free fruits are spread over kClearAllSpan, and
// kClearAllEnd lies just behind it, so the last strikes have begun when the two bombs themselves
// go.
constexpr float kClearAllSpan = 3.0f;
constexpr float kClearAllEnd = 3.1f;
// Longer than kLightningFlight: a struck fruit lights up at 0.5 s and is seen lit for 0.14 s
// before its cell is cleared.
constexpr float kStruckClearDelay = 0.64f;
constexpr float kColorSwapBombsDelay = 0.8f;
constexpr float kColorBlastClearDelay = 0.8f;
constexpr float kColorBlastTime = 0.85f;
constexpr float kLightningFlight = 0.5f;

ze::Sprite* sheetSprite(const char* name) {
    return ze::Sprite::createWithSpriteFrameName(name);
}

}  // namespace

// Tries two colour bombs first, then one, then two other specials. Only the first case sets
// `handled`, because it schedules its own clearing and fall; the other two leave their cells in
// m_readyToRemoveTiles, and the answer is a delay in seconds.
float Box::checkColorBomb(MyTile* first, MyTile* second, bool& handled) {
    handled = false;
    if (!isFruitTile(first) || !isFruitTile(second)) return 0;
    Candy* a = first->getCandy();
    Candy* b = second->getCandy();
    const BombType ba = a->getBombType(), bb = b->getBombType();

    if (ba == BombColor && bb == BombColor) {
        stopTipsTimer();
        handled = true;
        std::vector<int> kinds;
        for (const auto& o : *m_content) {
            auto* t = static_cast<MyTile*>(o.get());
            if (t == first || t == second || !isFruitTile(t)) continue;
            const int k = t->getCandy()->getCandyType();
            if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
        }
        RefPtr<MyTile> from(first);
        const size_t n = kinds.size();
        for (size_t k = 0; k < n; ++k) {
            // Spaces the kinds evenly: with 4 kinds they start at 0, 0.75, 1.5 and 2.25 s. Without
            // any other fruit n is 0 and the loop, with its division, is not entered.
            const float at = static_cast<float>(k) * kClearAllSpan / static_cast<float>(n);
            addColorBombEffect(at, first);
            for (const auto& o : *m_content) {
                auto* t = static_cast<MyTile*>(o.get());
                // Obstructed cells are left to the loop further down, so no cell is struck twice.
                if (t == first || t == second || !isFruitOfKind(t, kinds[k]) ||
                    t->getObstructType() != ObstructNone)
                    continue;
                RefPtr<MyTile> target(t);
                // The serial number gives each strike a step name of its own, and the captured
                // references keep both cells alive until the step runs.
                runStepAfter("addClearAllEffect#" + std::to_string(++m_stepSerial), at,
                             [this, from, target] { addClearAllEffect(from.get(), target.get()); });
            }
        }
        // Cells under an obstruction that is not hard are struck together at 3 s, whatever they
        // hold. Their clear is due 0.64 s later, so the fall started at 3.1 s begins before they
        // are freed.
        for (const auto& o : *m_content) {
            auto* t = static_cast<MyTile*>(o.get());
            if (t == first || t == second || t->getObstructType() == ObstructNone ||
                !t->getObstruct() || t->getObstruct()->getIsHard())
                continue;
            RefPtr<MyTile> target(t);
            runStepAfter("addClearAllEffect#" + std::to_string(++m_stepSerial), kClearAllSpan,
                         [this, from, target] { addClearAllEffect(from.get(), target.get()); });
        }
        addColorBombEffect(kClearAllSpan, first);
        RefPtr<MyTile> other(second);
        runStepAfter("onClearAllEffctEnd", kClearAllEnd,
                     [this, from, other] { onClearAllEffctEnd(from.get(), other.get()); });
        return 0;
    }

    if (ba == BombColor || bb == BombColor) {
        MyTile* bombCell = ba == BombColor ? first : second;
        MyTile* otherCell = ba == BombColor ? second : first;
        const int kind = otherCell->getCandy()->getCandyType();
        const BombType turnsInto = otherCell->getCandy()->getBombType();
        // The bomb's cell can be emptied before the lightning starts, since genLightning reads
        // only its coordinates.
        bombCell->clear();
        for (const auto& o : *m_content) {
            auto* t = static_cast<MyTile*>(o.get());
            // The swapped fruit's own cell is not left out, so it is struck together with the rest
            // of its kind.
            if (!isFruitOfKind(t, kind)) continue;
            genLightning(bombCell, t);
            if (turnsInto != BombNone) {
                // Each struck fruit draws its own direction, so a swap with either of these two
                // gives a mix of both; any other special is passed on unchanged.
                BombType becomes = turnsInto;
                if (turnsInto == BombHorn || turnsInto == BombVert)
                    becomes = ze::Random::getInstance()->next() % 2 == 0 ? BombHorn : BombVert;
                t->getCandy()->changeToBombWithDelay(becomes, kStruckClearDelay);
            }
            m_readyToRemoveTiles->addObject(t);
        }
        // Longer than the 0.64 s after which the struck fruits change, so they are specials before
        // this delay is over.
        return kColorSwapBombsDelay;
    }

    // A special beside a plain fruit is no combination: nothing is marked and `handled` stays
    // false.
    if (ba == BombNone || bb == BombNone) return 0;
    const auto merged = static_cast<BombType>(boxrules::mergedSpecial(ba, bb));
    if (merged == BombNone) return 0;
    ZLOG("Box::checkColorBomb: %d and %d make %d", static_cast<int>(ba), static_cast<int>(bb),
         static_cast<int>(merged));
    // The combined special sits in the second cell alone. The first keeps its fruit as a plain one
    // and is not marked here.
    a->setBombType(BombNone);
    b->setBombType(merged);
    m_readyToRemoveTiles->addObject(second);
    return 0;
}

void Box::genLightning(MyTile* from, MyTile* to) {
    if (!from || !to || !m_boxBgImage) return;
    const ze::Vec2 start = convertToPosition(from->getX(), from->getY());
    const ze::Vec2 end = convertToPosition(to->getX(), to->getY());
    ze::Node* holder = ze::Node::create();
    holder->setPosition(start);
    m_boxBgImage->addChild(holder, board::kZEffect);
    if (ze::Sprite* star = sheetSprite("progress_star_reached.png")) {
        star->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        star->setScale(0.25f);
        star->runAction(ze::RotateBy::create(0.3f, 360.f));
        holder->addChild(star);
    }
    for (auto [plist, scale] : {std::pair{"NewTail3.plist", 1.f}, {"NewTailOut.plist", 0.6f}}) {
        if (ze::ParticleSystem* tail = ze::ParticleSystem::create(plist)) {
            tail->setScale(scale);
            holder->addChild(tail);
        }
    }
    // Bends the flight to the left of its direction. From (0,0) to (100,0), half is (50,0) and the
    // first control point (0,50), so the star sets off at a right angle and curves into the
    // target.
    const ze::Vec2 half = (end - start) * 0.5f;
    ze::BezierConfig curve;
    curve.controlPoint_1 = start + ze::Vec2(-half.y, half.x);
    curve.controlPoint_2 = end;
    curve.endPosition = end;
    RefPtr<MyTile> target(to);
    // The cell may have been emptied during the half second of flight, so the fruit is looked up
    // on arrival and not captured at the start.
    holder->runAction(ze::Sequence::create(
        {ze::BezierTo::create(kLightningFlight, curve), ze::CallFunc::create([target] {
             if (target->getItemType() == ItemFruit && target->getCandy())
                 target->getCandy()->light();
         }),
         ze::DelayTime::create(0.1f), ze::RemoveSelf::create()}));
}

// Shows two rings that stay at scale 0 until `delay` has passed. The delay sits inside the
// actions, so checkColorBomb can queue all its rings at once.
void Box::addColorBombEffect(float delay, MyTile* tile) {
    if (!tile || !m_boxBgImage) return;
    ze::Node* holder = ze::Node::create();
    holder->setPosition(tile->getCandy() ? tile->getCandy()->getPosition()
                                         : convertToPosition(tile->getX(), tile->getY()));
    m_boxBgImage->addChild(holder, board::kZColorRing);
    for (int i = 1; i <= 2; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "rectbomb_effect%d.png", i);
        ze::Sprite* ring = sheetSprite(name);
        if (!ring) continue;
        ring->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        ring->setScale(0);
        holder->addChild(ring);
        ring->runAction(ze::Sequence::create(
            {ze::DelayTime::create(delay), ze::CallFunc::create([this] { onColorEffect(); }),
             ze::ScaleTo::create(0.3f, 1.3f),
             ze::Spawn::create({ze::ScaleTo::create(0.15f, 2.5f), ze::FadeOut::create(0.15f)}),
             ze::RemoveSelf::create()}));
    }
    // The rings take 0.3 s to grow and 0.15 s to fade, so the holder goes at delay + 0.45 s,
    // together with them.
    holder->runAction(
        ze::Sequence::create({ze::DelayTime::create(delay + 0.45f), ze::RemoveSelf::create()}));
}

void Box::addClearAllEffect(MyTile* first, MyTile* target) {
    genLightning(first, target);
    clearTileWithDelay(target, kStruckClearDelay);
}

void Box::onClearAllEffctEnd(MyTile* first, MyTile* second) {
    // Both cells are emptied before repair() looks for drop paths; otherwise the bombs would still
    // block the pieces above them.
    if (first) first->clear();
    if (second) second->clear();
    repair();
}

// A colour bomb set off by another blast has no swapped partner to name a kind, so it strikes
// Fruit0. Other colour bombs are passed over.
float Box::clearColorBomb(MyTile* tile) {
    for (const auto& o : *m_content) {
        auto* t = static_cast<MyTile*>(o.get());
        if (t == tile || !isFruitOfKind(t, Fruit0) || t->getCandy()->getBombType() == BombColor)
            continue;
        genLightning(tile, t);
        // Specials are marked in m_readyToRemoveTiles instead of being cleared directly; plain
        // fruits go after 0.8 s, just inside the 0.85 s answered below.
        if (t->getCandy()->getBombType() != BombNone)
            m_readyToRemoveTiles->addObject(t);
        else
            clearTileWithDelay(t, kColorBlastClearDelay);
    }
    tile->clear();
    return kColorBlastTime;
}

void Box::onColorEffect() {
    DataManager::getInstance()->playEffect("color_bomb_effect.mp3");
}
