/*
 * Draws an ice, grass or dust cover and takes ice away one hit at a time. The cover type picks the
 * picture in init(), and disappear() lowers type and picture together, so
 * MyTile::clearCoverLayer() can read what is left straight after the call. Grass and dust leave
 * disappear() early, with no sound or effect.
 */
#include "Classes/board/CoverItem.h"

#include "Classes/board/BoardEffects.h"
#include "Classes/data/DataManager.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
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
    // Holds the cover for the whole hit: removeFromParent() drops the parent's reference, and
    // m_coverType is still written after it.
    ze::RefPtr<CoverItem> keep(this);
    board::addEffect(getParent(), "mudDrop.plist", 2, getPosition());
    DataManager* data = DataManager::getInstance();
    data->playEffect("mudCrush.mp3");
    if (m_coverType == CoverTwiceIce) {
        setSpriteFrame("cover_ice.png");
        m_coverType = CoverIce;
        return;
    }
    // Reached by single ice only, so a double cover counts once, on its second hit.
    data->setCurJerryClear(data->getCurJerryClear() + 1);
    // Taken before removeFromParent(), while the parent can still convert the position.
    const ze::Vec2 world =
        getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    ze::Dictionary* info = ze::Dictionary::create();
    info->setObject(ze::String::createWithFormat("%d", 20), "candyType");
    info->setObject(ze::String::createWithFormat("%d", 1), "candySum");
    info->setObject(ze::String::createWithFormat("%f", world.x), "candyPositionX");
    info->setObject(ze::String::createWithFormat("%f", world.y), "candyPositionY");
    ze::NotificationCenter::getInstance()->postNotification("CandySumChanged", info);
    removeFromParent();
    m_coverType = CoverNone;
}
