// The goal panel's icons and counters, the flying pieces and the star gauge of the play scene.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/board/Box.h"
#include "Classes/board/GoalReport.h"
#include "Classes/data/DataManager.h"
#include "Classes/play/PlayScene.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ProgressTimer.h"

namespace {

// These tags are looked up among an icon's children by updateCandyNumber(). The icon itself is
// tagged with its goal type.
constexpr int kCounterTag = 10;
constexpr int kCheckTag = 11;
// Gauge percentages for an empty and a full arc. The end must stay start plus span, 39 + 45 = 84,
// because updateProgressBar() caps at the end and initLevelProgress() places the stars by the
// span.
constexpr float kGaugeStart = 39;
constexpr float kGaugeSpan = 45;
constexpr float kGaugeEnd = 84;
const ze::Color3B kGoalGreen(0, 200, 50);

// Used for both the goal icon and the flying piece, so the two show the same picture. Type 3 gives
// "fruit_3_0.png"; the ice goal and type 11 have frames of their own.
std::string pieceFrame(int type) {
    if (type == PlayScene::kIceGoalType) return "cover_ice.png";
    if (type == 11) return "flw12.png";
    char name[32];
    std::snprintf(name, sizeof name, "fruit_%d_0.png", type);
    return name;
}

ze::Dictionary* gatherEntry(int type) {
    ze::Dictionary* d = ze::Dictionary::create();
    d->setObject(ze::Number::create(type), "candyType");
    d->setObject(ze::Number::create(0), "candyNum");
    return d;
}

}  // namespace

// Null means that the type is no goal of this level, or that there is no panel. updateCandySum()
// relies on this to drop reports that do not count.
ze::Sprite* PlayScene::goalIcon(int type) const {
    return m_pGoalBg ? dynamic_cast<ze::Sprite*>(m_pGoalBg->getChildByTag(type)) : nullptr;
}

ze::Sprite* PlayScene::getStar(int i) const {
    return i == 0 ? m_pStar1 : i == 1 ? m_pStar2 : i == 2 ? m_pStar3 : nullptr;
}

float PlayScene::getStarScore(int i) const {
    return i == 0 ? m_fStar1Score : i == 1 ? m_fStar2Score : i == 2 ? m_fStar3Score : 0;
}

// Run this before initLevelProgress(), which derives the star scores from the level goal set at
// the end here. m_pGoalBg must exist as soon as there is one icon to place.
void PlayScene::initLevelGoals(ze::Dictionary* levelConfig) {
    LevelSession& level = session();
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float vw = m_visibleSize.width, vh = m_visibleSize.height;

    // 1. Ice goal.
    level.setIceGoal(m_nGameMode == 3 || m_nGameMode == 4
                         ? static_cast<unsigned>(DataManager::getJerryGoal())
                         : 0u);
    level.setIceCleared(0);

    // 2. Targets.
    ze::Array* targets = levelConfig ? levelConfig->get<ze::Array>("candyTarget") : nullptr;
    // A level without targets gets an empty array, so the counting and the loop below need no null
    // checks.
    if (!targets) targets = ze::Array::create();
    level.setTargets(targets);
    int n = static_cast<int>(targets->count());
    int icons = level.getIceGoal() != 0 ? n + 1 : n;

    // 3. Gather counts.
    ze::Array* gather = level.getGathered();
    ZASSERT(gather != nullptr, "Candy gather cannot be NULL!");
    // addIcon appends one entry per icon, so entries left from an earlier setup would otherwise
    // stay beside the new ones.
    if (gather) gather->removeAllObjects();

    // 4. Icon spacing.
    float e = icons > 0 ? (vw - 180 - 100) / icons : 0;

    auto addIcon = [&](int type, int required, float slot, float labelY) {
        ze::Sprite* icon = ze::Sprite::createWithSpriteFrameName(pieceFrame(type));
        // An empty sprite stands in for a missing picture, so the goal keeps its tag, counter and
        // check mark.
        if (!icon) icon = ze::Sprite::create();
        icon->setScale(0.9f);
        ze::Size s = icon->getContentSize();
        // The icons share the width left after 180 points on one side and 100 on the other, each
        // centred in its slot. With a width of 640 and 3 icons, a slot is 120 wide and slots 0.5,
        // 1.5 and 2.5 give x offsets of 240, 360 and 480.
        ze::Vec2 world(ox + 180 + e * slot, oy + vh - s.height * 0.6f);
        icon->setPosition(m_pGoalBg->convertToNodeSpace(world));
        // The goal type is the tag by which goalIcon() finds the icon again.
        m_pGoalBg->addChild(icon, 0, type);

        char text[32];
        std::snprintf(text, sizeof text, "0/%d", required);
        if (ze::LabelTTF* counter = ze::LabelTTF::create(text, "DR_Agu.ttf", 32)) {
            counter->setColor(ze::Color3B(0, 0, 0));
            counter->setPosition(icon->getBoundingBox().size.width * 7 / 10, labelY);
            icon->addChild(counter, 0, kCounterTag);
        }
        if (ze::Sprite* check = ze::Sprite::createWithSpriteFrameName("button_right.png")) {
            check->setPosition(s.width * 0.5f, -s.height * 0.15f);
            check->setVisible(false);
            icon->addChild(check, 0, kCheckTag);
        }
        if (gather) gather->addObject(gatherEntry(type));
    };

    // 5. One icon per target.
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) {
        auto* entry = targets->at<ze::Dictionary>(static_cast<size_t>(i));
        int t = entry ? entry->intForKey("candyType") : 0;
        int k = entry ? entry->intForKey("candyNum") : 0;
        addIcon(t, k, i + 0.5f, -6);
        // A negative count adds nothing; cast directly to unsigned, it would become a huge goal.
        // The ice goal is not part of this sum.
        sum += static_cast<unsigned>(std::max(0, k));
    }
    // 6. The ice icon in the last place.
    if (level.getIceGoal() != 0)
        addIcon(kIceGoalType, DataManager::getJerryGoal(), icons - 0.5f, -8);

    // 7. Goal and score.
    level.setLevelGoal(sum);
    level.setScore(0);
}

void PlayScene::initLevelProgress() {
    const float ox = m_visibleOrigin.x, oy = m_visibleOrigin.y;
    const float vh = m_visibleSize.height;

    ze::Sprite* ring = ze::Sprite::create("progressbar_green.png");
    // The ring is looked for as a loose file, then as a sprite frame, and finally replaced by an
    // empty sprite so that the gauge still exists.
    if (!ring) ring = ze::Sprite::createWithSpriteFrameName("progressbar_green.png");
    if (!ring) ring = ze::Sprite::create();
    m_pProgress = ze::ProgressTimer::create(ring);
    m_pProgress->setType(ze::ProgressTimer::Type::RADIAL);
    m_pProgress->setReverseDirection(true);
    ze::Size s = ring->getContentSize();
    m_pProgress->setPosition(ox + s.width * 0.235f, oy + vh - s.height * 0.185f);
    m_pProgress->setPercentage(kGaugeStart);
    addChild(m_pProgress, 1);

    // The thresholds are multiples of the level goal. A goal of 40 gives stars at 40, 60 and 80
    // and a full gauge at 100.
    float goal = static_cast<float>(session().getLevelGoal());
    m_fStar1Score = goal;
    m_fStar2Score = goal * 1.5f;
    m_fStar3Score = goal * 2;
    m_fFullScore = goal * 2.5f;

    const float R = 0.43f * s.width;
    ze::Sprite** stars[] = {&m_pStar1, &m_pStar2, &m_pStar3};
    float thresholds[] = {m_fStar1Score, m_fStar2Score, m_fStar3Score};
    for (int k = 0; k < 3; ++k) {
        ze::Sprite* star = ze::Sprite::createWithSpriteFrameName("progress_star_unreached.png");
        if (!star) star = ze::Sprite::create();
        // Tag 0 means not yet lit; updateProgressBar() changes it to 1.
        star->setTag(0);
        // Normally the ratios are 0.4, 0.6 and 0.8. With a goal of zero the division is avoided
        // and the stars are spread at one third, two thirds and the end of the arc.
        float ratio = m_fFullScore > 0 ? thresholds[k] / m_fFullScore : 0.4f * (k + 1) / 1.2f;
        float p = kGaugeStart + ratio * kGaugeSpan;
        // Turns a gauge percentage into a clockwise angle from the top, which is why x takes the
        // sine and y the cosine. The first star has p = 39 + 0.4 * 45 = 57, so theta is 43 percent
        // of a turn, about 155 degrees, at the lower right.
        double theta = 2 * M_PI * (100 - p) / 100;
        star->setPosition(s.width * 0.5f + R * static_cast<float>(std::sin(theta)),
                          s.height * 0.5f + R * static_cast<float>(std::cos(theta)));
        m_pProgress->addChild(star);
        *stars[k] = star;
    }
}

// The session is updated at once, while the icon's counter waits until the piece lands. The
// goals-met flag is therefore raised while the last piece is still flying.
void PlayScene::updateCandySum(ze::Ref* payload) {
    auto* report = dynamic_cast<GoalReport*>(payload);
    if (!report) return;
    LevelSession& level = session();
    // 1. The report.
    const int t = report->getKind();
    const ze::Vec2 P = report->getPosition();
    const int s = report->getCount();

    // 2. Its goal icon.
    ze::Sprite* icon = goalIcon(t);
    if (!icon) return;

    // 3. Stagger.
    int k = m_nFlyIndex;
    // The index runs 0, 1, 2, 3 and starts over, so pieces reported together leave 0 to 0.3
    // seconds apart instead of on top of each other.
    m_nFlyIndex = k == 3 ? 0 : k + 1;

    // 4, 5. Where it flies, and the flying piece.
    ze::Vec2 Q = m_pGoalBg->convertToWorldSpace(icon->getPosition());
    ze::Sprite* piece = ze::Sprite::createWithSpriteFrameName(pieceFrame(t));
    if (!piece) piece = ze::Sprite::create();
    piece->setPosition(P);
    addChild(piece, 1);

    // 6, 7. Counters and the gauge move now.
    level.collect(t, s);
    updateProgressBar();
    showScoreGain(s, P);

    // 8, 9. The flight.
    float c = std::max(0.8f, (Q - P).length() / 1000.f);
    // The flight time c assumes 1000 points per second but never less than 0.8 seconds: 500 points
    // take 0.8 seconds, 1500 take 1.5.
    ze::BezierConfig path{ze::Vec2(Q.x, P.y - 207), Q, Q};
    // Held by the callback, so that it is released also when the scene goes first.
    ze::RefPtr<ze::String> typeText(ze::String::createWithFormat("%d", t));
    // The order matters: wait, fly while shrinking, bounce briefly, update the counter, and only
    // then remove the piece that runs these actions.
    piece->runAction(ze::Sequence::create(
        {ze::DelayTime::create(k * 0.1f),
         ze::Spawn::create({ze::ScaleTo::create(c, 0.7f), ze::BezierTo::create(c, path)}),
         ze::ScaleTo::create(0.125f, 1.0f), ze::ScaleTo::create(0.125f, 0.7f),
         ze::CallFunc::create([this, typeText] { updateCandyNumber(typeText.get()); }),
         ze::CallFuncN::create([this](ze::Node* n) { onCandyNumberUpdateEnd(n); })}));
    // The spin runs beside the sequence above with the same delay and duration, so one full turn
    // ends exactly on arrival.
    piece->runAction(
        ze::Sequence::create({ze::DelayTime::create(k * 0.1f), ze::RotateBy::create(c, -360)}));

    // 10. Every goal met.
    if (level.allGoalsReached() && m_pBox && !level.getGoalsMet()) level.setGoalsMet(true);
}

void PlayScene::updateCandyNumber(ze::Ref* typeText) {
    auto* text = dynamic_cast<ze::String*>(typeText);
    int t = text ? text->intValue() : 0;
    ze::Sprite* icon = goalIcon(t);
    if (!icon) return;
    auto* counter = dynamic_cast<ze::LabelTTF*>(icon->getChildByTag(kCounterTag));
    ZASSERT(counter != nullptr, "pCandyNumber cannot be NULL!");
    ze::Node* check = icon->getChildByTag(kCheckTag);
    ZASSERT(check != nullptr, "pCandyPassed cannot be NULL!");
    if (!counter || !check) return;
    const LevelSession& level = session();
    // The ice requirement is kept apart from the target list, so it is read from its own field.
    int required = t == kIceGoalType ? static_cast<int>(level.getIceGoal()) : level.required(t);
    // The total is read from the session at landing time, so it can already include pieces that
    // are still in the air.
    int collected = level.collected(t);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%d/%d", collected, required);
    counter->setString(shown);
    // The visible check mark doubles as the record that this goal was celebrated. Later pieces of
    // the same type do not replay the animation.
    if (collected >= required && !check->isVisible()) {
        counter->setColor(kGoalGreen);
        check->setVisible(true);
        check->setColor(kGoalGreen);
        check->setScale(2.0f);
        check->runAction(ze::EaseIn::create(ze::ScaleTo::create(0.5f, 1.0f), 2));
        counter->setVisible(false);
    }
}

void PlayScene::onCandyNumberUpdateEnd(ze::Node* piece) {
    if (piece) piece->removeFromParentAndCleanup(true);
}

void PlayScene::updateProgressBar() {
    float score = static_cast<float>(session().getScore());
    // Once the gauge shows its end value there is nothing left to move, and the star test below is
    // skipped too.
    if (!m_pProgress || m_pProgress->getPercentage() >= kGaugeEnd) return;
    float target =
        m_fFullScore > 0 ? std::floor(kGaugeStart + score / m_fFullScore * kGaugeSpan) : kGaugeEnd;
    // With a full score of 100, a score of 40 moves the gauge to 57, the percentage at which the
    // first star sits. A score of 150 would give 106 and is capped at 84.
    m_pProgress->runAction(ze::ProgressTo::create(0.2f, std::min(kGaugeEnd, target)));

    ze::Sprite* star;
    if (score >= m_fStar3Score)
        star = m_pStar3;
    else if (score >= m_fStar2Score)
        star = m_pStar2;
    else if (score >= m_fStar1Score)
        star = m_pStar1;
    else
        return;
    // A star already tagged 1 is left alone, so the effect and the sound play once per star and
    // not on every report.
    if (!star || star->getTag() == 1) return;
    star->setTag(1);
    if (ze::Sprite* lit = ze::Sprite::createWithSpriteFrameName("progress_star_reached.png")) {
        // The lit picture is a child of the star, so half the star's size is its centre in local
        // coordinates.
        ze::Size s = star->getContentSize();
        lit->setPosition(s.width * 0.5f, s.height * 0.5f);
        lit->setScale(1.5f);
        lit->runAction(ze::ScaleTo::create(0.5f, 1.0f));
        star->addChild(lit);
    }
    DataManager::getInstance()->playEffect("getstar.mp3");
}
