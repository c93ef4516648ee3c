// What the board shows back to a touch: the mark on the selected fruit, the score under the
// star gauge (rolling up to the session's score) and the gain floating up where it was made.

#include <cstdio>
#include <string>

#include "Classes/board/Box.h"
#include "Classes/board/MyTile.h"
#include "Classes/data/LevelSession.h"
#include "Classes/play/PlayScene.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "engine/actions/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/ProgressTimer.h"

namespace {

constexpr int kMarkZ = 5;          // on the board image: over the fruits, under the rings
constexpr int kScoreZ = 2;         // on the scene, over the gauge
constexpr int kGainZ = 60;         // on the scene, over the board and the flying pieces
constexpr float kGainRise = 70.f;  // points
constexpr float kGainTime = 0.7f;  // seconds
const char* const kFeedbackKey = "feedbackFrame";

}  // namespace

void PlayScene::initFeedback() {
    // The label cell sizes below are divided by this factor, so a zero or negative value is
    // replaced with 1. With a factor of 2, the 74 by 86 cell becomes 37 by 43, and any fraction is
    // cut off by the cast.
    ze::Director* director = ze::Director::getInstance();
    float csf = director->getContentScaleFactor();
    if (csf <= 0) csf = 1;
    m_pScoreLabel = NumberLabelAtlas::create(std::to_string(session().getScore()),
                                             "number_level.png", static_cast<unsigned>(74 / csf),
                                             static_cast<unsigned>(86 / csf), '0');
    // The label is placed from the gauge, so initLevelProgress() has to run first. Without a gauge
    // it is not added to the scene here.
    if (m_pScoreLabel && m_pProgress) {
        m_pScoreLabel->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        // Multiplies the scale that create() left on the label instead of replacing it.
        m_pScoreLabel->setScale(0.8f * m_pScoreLabel->getScaleX());
        const ze::Size g = m_pProgress->getContentSize();
        const ze::Vec2 c = m_pProgress->getPosition();
        m_pScoreLabel->setPosition(c.x, c.y - g.height * 0.5f - 20.f);
        addChild(m_pScoreLabel, kScoreZ);
    }
    // Mark and score are polled from the current state, so code that changes the selection or the
    // score need not call anything here.
    schedule([this](float) { updateFeedback(); }, 0.f, kFeedbackKey);
}

void PlayScene::updateFeedback() {
    showSelectionMark();
    if (m_pScoreLabel) {
        const int score = static_cast<int>(session().getScore());
        // Compared with the number the label is heading for, not the one on display, so a roll in
        // progress is not restarted while the score stands still.
        if (score != m_pScoreLabel->getTargetNumber()) m_pScoreLabel->setNumber(score);
    }
}

MyTile* PlayScene::markedTile() const {
    // Only a lone first pick is marked. The mark goes away once a second tile is chosen, while a
    // swap runs and in item mode.
    if (!m_pFirstTile || m_pSecondTile || m_bIsSwapping || m_bItemUsedMode) return nullptr;
    return m_pFirstTile->getCandy() ? m_pFirstTile : nullptr;
}

void PlayScene::showSelectionMark() {
    MyTile* tile = markedTile();
    ze::Node* board = m_pBox ? m_pBox->getBoxBgImage() : nullptr;
    if (!tile || !board) {
        if (m_pSelectionMark) m_pSelectionMark->setVisible(false);
        return;
    }
    // The mark is built on the first selection and reused afterwards. Losing the selection only
    // hides it.
    if (!m_pSelectionMark) {
        ze::Sprite* mark = ze::Sprite::createWithSpriteFrameName("select_ring.png");
        if (!mark) return;  // the picture is missing: the pulse alone marks the selection
        m_pSelectionMark = mark;
        mark->runAction(ze::RepeatForever::create(
            ze::Sequence::create({ze::FadeTo::create(0.5f, 150), ze::FadeTo::create(0.5f, 255)})));
    }
    // The mark must be a child of the current board image, because its position below is in board
    // coordinates.
    if (m_pSelectionMark->getParent() != board) {
        m_pSelectionMark->removeFromParent();
        board->addChild(m_pSelectionMark.get(), kMarkZ);
    }
    m_pSelectionMark->setPosition(m_pBox->convertToPosition(tile->getX(), tile->getY()));
    m_pSelectionMark->setVisible(true);
}

void PlayScene::showScoreGain(int gain, const ze::Vec2& worldPos) {
    if (gain <= 0) return;
    ze::Director* director = ze::Director::getInstance();
    float csf = director->getContentScaleFactor();
    if (csf <= 0) csf = 1;
    NumberLabelAtlas* label = NumberLabelAtlas::create(std::to_string(gain), "number_bonus.png",
                                                       static_cast<unsigned>(96 / csf),
                                                       static_cast<unsigned>(100 / csf), '0');
    if (!label) return;
    label->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
    label->setScale(0.45f * label->getScaleX());
    // The label is a child of the scene, so the world point is converted to the scene's own space.
    label->setPosition(convertToNodeSpace(worldPos));
    label->setTag(kScoreGainTag);
    addChild(label, kGainZ);
    // The number rises for 0.7 seconds, stays opaque for the first 0.35 and fades over the rest.
    // RemoveSelf comes last, so nobody has to keep or delete the label.
    label->runAction(ze::Sequence::create(
        {ze::Spawn::create(
             {ze::EaseOut::create(ze::MoveBy::create(kGainTime, ze::Vec2(0, kGainRise)), 2.f),
              ze::Sequence::create({ze::DelayTime::create(kGainTime * 0.5f),
                                    ze::FadeOut::create(kGainTime * 0.5f)})}),
         ze::RemoveSelf::create()}));
}
