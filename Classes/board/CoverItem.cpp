/*
 * Shows the cover of a cell and takes its hits one layer at a time. The kind chooses the frame at
 * creation; after that disappear() moves m_coverType from double ice to single ice to none, so a
 * caller reads getCoverType() after a hit to learn what is left.
 */
#include "Classes/board/CoverItem.h"

#include "Classes/board/BoardEffects.h"
#include "Classes/board/GoalReport.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

const char* CoverItem::frameNameFor(int coverType) {
    switch (coverType) {
        case CoverIce:
            return "cover_ice.png";
        case CoverTwiceIce:
            return "cover_twice_ice.png";
        case CoverGrass:
            return "cover_grass.png";
        case CoverDust:
            return "cover_dust.png";
        default:
            return nullptr;
    }
}

CoverItem* CoverItem::create(CoverType type) {
    CoverItem* cover = new CoverItem();
    return ze::autoreleased(cover, cover->init(type));
}

bool CoverItem::init(CoverType type) {
    const char* frame = frameNameFor(type);
    if (!frame || !initWithSpriteFrameName(frame)) return false;
    m_coverType = type;
    return true;
}

void CoverItem::disappear() {
    ZLOG("CoverItem disappear:type=%d", static_cast<int>(m_coverType));
    if (m_coverType != CoverIce && m_coverType != CoverTwiceIce) return;
    // Removal may drop the last other reference, and m_coverType is still written after it.
    ze::RefPtr<CoverItem> keep(this);
    board::addEffect(getParent(), "mudDrop.plist", 2, getPosition());
    DataManager* data = DataManager::getInstance();
    data->playEffect("mudCrush.mp3");
    if (m_coverType == CoverTwiceIce) {
        setSpriteFrame("cover_ice.png");
        m_coverType = CoverIce;
        return;
    }
    // Only the last layer counts: double ice takes two hits but adds one to the cleared ice.
    LevelSession& level = data->getLevelSession();
    level.setIceCleared(level.getIceCleared() + 1);
    // Worked out before removeFromParent(), because the conversion needs the parent.
    const ze::Vec2 world =
        getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    GoalReport::post(20, 1, world);
    removeFromParent();
    m_coverType = CoverNone;
}
