// Skipping the end of a level: the sweep of the specials left and the bonus phase run several
// steps per displayed frame, undrawn, until the result dialog opens. The steps are the game's
// own, in the same order and of the same length, so the level ends exactly as it would have.

#include "Classes/board/Box.h"
#include "Classes/play/PlayScene.h"
#include "engine/base/Log.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/MenuItem.h"

namespace {

constexpr const char* kSkipStep = "levelEndSkip";
constexpr const char* kSkipHintText = "Tap to skip";
constexpr float kSkipHintGap = 4.f;       // between the bonus banner's lower edge and the strip
constexpr float kSkipHintPadding = 14.f;  // around the words on their strip

// The height of the bonus banner as it holds at the window's centre.
float bonusBannerHeight() {
    if (ze::SpriteFrame* frame =
            ze::SpriteFrameCache::getInstance()->findSpriteFrame("crush_time.png"))
        return frame->getOriginalSize().height;
    return 0.f;
}

}  // namespace

bool PlayScene::canSkipLevelEnd() const {
    return m_pBox && m_pBox->getGameState() != StatePlaying && !hasResultDialog() && !m_bSkipping;
}

bool PlayScene::isOnPauseButton(const ze::Vec2& location) const {
    if (!m_pPauseItem || !m_pPauseItem->getParent()) return false;
    const ze::Vec2 local = m_pPauseItem->getParent()->convertToNodeSpace(location);
    return m_pPauseItem->getBoundingBox().containsPoint(local);
}

void PlayScene::onPlayEnded() {
    if (!canSkipLevelEnd() || getChildByTag(kSkipHintTag)) return;
    ze::LabelTTF* text = ze::LabelTTF::create(kSkipHintText, "DR_Agu.ttf", 40);
    if (!text) return;
    ze::Director* director = ze::Director::getInstance();
    const ze::Size visible = director->getVisibleSize();
    const ze::Vec2 origin = director->getVisibleOrigin();
    const ze::Size size = text->getContentSize();
    // The words on a dark, see-through strip, readable over the fruits.
    const ze::Size strip(size.width + 2 * kSkipHintPadding, size.height + kSkipHintPadding);
    ze::Node* hint = ze::Node::create();
    hint->setContentSize(strip);
    hint->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
    const float below = bonusBannerHeight() / 2 + kSkipHintGap + strip.height / 2;
    hint->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2 - below);
    if (ze::LayerColor* back =
            ze::LayerColor::create(ze::Color4B(40, 15, 0, 150), strip.width, strip.height))
        hint->addChild(back, 0);
    text->setColor(ze::Color3B(255, 255, 255));
    text->setPosition(strip.width / 2, strip.height / 2);
    hint->addChild(text, 1, kSkipHintTextTag);
    addChild(hint, 10, kSkipHintTag);
}

bool PlayScene::skipLevelEnd() {
    if (!canSkipLevelEnd()) return false;
    ZLOG("PlayScene: skipping the level's end");
    m_bSkipping = true;
    removeSkipHint();
    // Each displayed frame asks for the undrawn steps of the next one; not while the pause
    // dialog holds the game.
    schedule(
        [this](float) {
            if (!getChildByTag(kPauseTag))
                ze::Director::getInstance()->runStepsBeforeNextDraw(kSkipStepsPerFrame);
        },
        0.f, kSkipStep);
    ze::Director::getInstance()->runStepsBeforeNextDraw(kSkipStepsPerFrame);
    return true;
}

void PlayScene::endLevelEndSkip() {
    removeSkipHint();
    if (!m_bSkipping) return;
    m_bSkipping = false;
    unschedule(kSkipStep);
    // The result dialog's opening runs at the normal pace, from the step that opened it.
    ze::Director::getInstance()->cancelStepsBeforeDraw();
}

void PlayScene::removeSkipHint() {
    if (ze::Node* hint = getChildByTag(kSkipHintTag)) hint->removeFromParentAndCleanup(true);
}
