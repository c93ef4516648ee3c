/*
 * Builds the parts of a dialog on its panel and runs the panel's slides. addPanel() leaves the
 * panel off screen on the left, slideIn() brings it to the window's centre while the layer dims,
 * and slideOut() takes it off to the right while the layer fades. The title, targets and reason
 * line become tagged children of the node passed in, with targets and progress read from
 * DataManager. Nothing is stored here: the parts live in the node tree, the sound and music
 * settings in DataManager.
 */
#include "Classes/dialogs/DialogParts.h"

#include <cstdio>

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/GameText.h"
#include "Classes/ui/NumberLabelAtlas.h"
#include "Classes/ui/UIUtils.h"
#include "engine/actions/Actions.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/ReportOnce.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/text/LabelTTF.h"

namespace {

ze::ActionInterval* eased(ze::ActionInterval* action, DialogParts::Ease ease) {
    switch (ease) {
        case DialogParts::Ease::BackOut:
            return ze::EaseBackOut::create(action);
        case DialogParts::Ease::BackIn:
            return ze::EaseBackIn::create(action);
        case DialogParts::Ease::BackInOut:
            return ze::EaseBackInOut::create(action);
    }
    return action;
}

ze::Sprite* frameSprite(const char* name) {
    ze::Sprite* s = ze::Sprite::createWithSpriteFrameName(name);
    // The report key contains the picture's name, so one missing picture does not hide the report
    // of another.
    if (!s && ze::firstReport(std::string("dialog picture:") + name))
        ZLOGE("dialog: the picture \"%s\" is missing", name);
    return s;
}

// One target slot: the piece's picture at `pos` and, under it, its count (or a tick).
void addSlot(ze::Node* inner, const char* frame, int tag, const ze::Vec2& pos, int have, int want,
             bool withProgress) {
    ze::Sprite* piece = frameSprite(frame);
    // The count and the tick are children of the picture, so without it the whole slot is left
    // out.
    if (!piece) return;
    piece->setPosition(pos);
    inner->addChild(piece, 0, tag);
    float w = piece->getContentSize().width;
    char text[32];
    if (withProgress)
        std::snprintf(text, sizeof text, "%d/%d", have, want);
    else
        std::snprintf(text, sizeof text, "%d", want);
    ze::LabelTTF* label = ze::LabelTTF::create(text, "DR_Agu.ttf", withProgress ? 30.f : 35.f);
    if (label) {
        label->setColor(ze::Color3B::BLACK);
        // Anchored at its top centre and placed at height 0, the label hangs just below the
        // picture.
        label->setAnchorPoint({0.5f, 1.f});
        label->setPosition({w * 0.5f, 0});
        piece->addChild(label, 0, 10);
    }
    if (!withProgress) return;
    ze::Sprite* tick = frameSprite("button_right.png");
    if (!tick) return;
    tick->setPosition({w * 0.5f, -tick->getContentSize().height * 0.5f});
    piece->addChild(tick, 0, DialogParts::kTagTick);
    // Tick and count share the same place, so just one of them is visible: 4 of 5 shows "4/5", 5
    // of 5 shows the tick. If the tick's picture is missing, the function has already returned and
    // the count stays visible.
    bool reached = have >= want;
    tick->setVisible(reached);
    if (label) label->setVisible(!reached);
}

}  // namespace

ze::Sprite* DialogParts::addPanel(ze::Node* layer, const char* owner) {
    ze::Sprite* panel = ze::Sprite::createWithSpriteFrameName("common_bg.png");
    if (!panel) {
        ZLOGE("%s: the panel \"common_bg.png\" is missing", owner);
        // The empty sprite keeps the result non-null, so callers can add their content without a
        // check.
        panel = ze::Sprite::create();
    }
    panel->setPosition(offLeft(panel));
    layer->addChild(panel, 0, kTagPanel);
    return panel;
}

ze::Sprite* DialogParts::addLevelTitle(ze::Node* panel, int level) {
    ze::Sprite* title = frameSprite("level_goal_title.png");
    if (!title) return nullptr;
    ze::Size p = panel->getContentSize();
    ze::Size t = title->getContentSize();
    // Above level 100 the title moves left to make room for the number. With a title 200 wide,
    // level 101 gives a = 24: the title goes 24 to the left, and the number's x inside it grows
    // from 280 to 308.8.
    float a = level <= 100 ? 0.f : t.width * 0.12f;
    title->setPosition({p.width * 0.4f - a, p.height * 0.915f});
    panel->addChild(title, 1, kTagTitle);
    // A level without a number (a test play's) shows the word alone.
    if (level <= 0) return title;
    float csf = ze::Director::getInstance()->getContentScaleFactor();
    char text[16];
    std::snprintf(text, sizeof text, "%d", level);
    // The digit cell is given in picture pixels and divided by the content scale factor: at a
    // factor of 2 it becomes 37 by 43.
    NumberLabelAtlas* number =
        NumberLabelAtlas::create(text, "number_level.png", static_cast<unsigned>(74 / csf),
                                 static_cast<unsigned>(86 / csf), '0');
    if (number) {
        number->setAnchorPoint({0.5f, 0.5f});
        number->setPosition({a * 1.2f + t.width * 1.4f, t.height * 0.5f});
        title->addChild(number, 0, 1);
    }
    return title;
}

void DialogParts::addTargets(ze::Node* inner, float rowY, bool withProgress) {
    DataManager* data = DataManager::getInstance();
    ze::Array* targets = data->getCandyTarget();
    int count = targets ? static_cast<int>(targets->count()) : 0;
    int mode = data->getGameMode();
    bool ice = mode == 3 || mode == 4;
    int slots = count + (ice ? 1 : 0);
    // Without slots there is nothing to draw, and the step below would divide by zero.
    if (slots == 0) return;
    ze::Size in = inner->getContentSize();
    float m = in.width * 0.05f;
    // The row keeps a margin of 5% on both sides and shares out the rest evenly. For a width of
    // 500 and 3 slots, m is 25 and step is 150, which puts the centres at 100, 250 and 400.
    float step = (in.width - 2 * m) / static_cast<float>(slots);
    float y = in.height * rowY;
    for (int i = 0; i < count; ++i) {
        auto* target = targets->at<ze::Dictionary>(static_cast<size_t>(i));
        // An incomplete entry is skipped but its slot stays empty, because positions follow the
        // index and not the number of pictures drawn.
        if (!target || !target->objectForKey("candyType") || !target->objectForKey("candyNum")) {
            ZASSERT(false, "candyType cannot be NULL");
            continue;
        }
        int kind = target->intForKey("candyType");
        int want = target->intForKey("candyNum");
        int have = data->getCandyGatherNum(kind);
        // A negative gathered count is treated as nothing gathered yet.
        if (have < 0) have = 0;
        char frame[32];
        if (kind == 11)
            std::snprintf(frame, sizeof frame, "flw12.png");
        else
            std::snprintf(frame, sizeof frame, "fruit_%d_0.png", kind);
        addSlot(inner, frame, kind, {m + step * (static_cast<float>(i) + 0.5f), y}, have, want,
                withProgress);
    }
    // The ice cover takes the last slot. Without progress it is drawn only for a goal above 0,
    // though its slot is still reserved; with progress, a goal of 0 counts as reached and shows
    // the tick.
    if (ice && (withProgress || data->getCurJerryGoal() > 0))
        addSlot(inner, "cover_ice.png", 20, {m + step * (static_cast<float>(slots) - 0.5f), y},
                static_cast<int>(data->getCurJerryClear()),
                static_cast<int>(data->getCurJerryGoal()), withProgress);
}

ze::MenuItemSprite* DialogParts::button(const char* frameName, bool tinted,
                                        ze::MenuCallback callback) {
    if (tinted) return UIUtils::createMenuItemSpriteWithAnim(frameName, std::move(callback));
    // Two sprites of the same frame are needed, because a node can have only one parent and one
    // position.
    ze::Sprite* normal = frameSprite(frameName);
    ze::Sprite* pressed = frameSprite(frameName);
    if (!normal || !pressed) return nullptr;
    // The pressed copy grows about the button's centre.
    ze::Size s = pressed->getContentSize();
    pressed->setScale(UIUtils::kPressedScale);
    // Half of the growth goes to each side: a picture 100 wide at scale 1.05 is 105 wide, so it
    // starts at -2.5.
    pressed->setPosition({-s.width * (UIUtils::kPressedScale - 1) * 0.5f,
                          -s.height * (UIUtils::kPressedScale - 1) * 0.5f});
    return ze::MenuItemSprite::create(normal, pressed, nullptr, std::move(callback));
}

ze::MenuItemToggle* DialogParts::toggle(const char* onFrame, const char* offFrame, bool on,
                                        ze::MenuCallback callback) {
    ze::MenuItemSprite* onItem = UIUtils::createMenuItemSprite(onFrame);
    ze::MenuItemSprite* offItem = UIUtils::createMenuItemSprite(offFrame);
    if (!onItem || !offItem) return nullptr;
    // The order of the items carries the setting, since the first one is shown first. A tap only
    // swaps the pictures; the callback has to change the setting itself, as toggleSound() does.
    return ze::MenuItemToggle::create(on ? std::vector<ze::MenuItem*>{onItem, offItem}
                                         : std::vector<ze::MenuItem*>{offItem, onItem},
                                      std::move(callback));
}

void DialogParts::toggleSound() {
    DataManager* data = DataManager::getInstance();
    data->setSoundOn(!data->isSoundOn());
}

void DialogParts::toggleMusic(const char* music) {
    DataManager* data = DataManager::getInstance();
    if (data->isMusicOn()) {
        data->setMusicOn(false);
        ze::Audio::getInstance()->stopBackgroundMusic();
    } else {
        // The setting is switched on before the music is asked for, so playMusic() already runs
        // with music on.
        data->setMusicOn(true);
        data->playMusic(music);
    }
}

// The panel's size is not used: the centre goes half a window past the left edge, at -320 for a
// width of 640, which hides any panel no wider than the window.
ze::Vec2 DialogParts::offLeft(ze::Node*) {
    ze::Size win = ze::Director::getInstance()->getWinSize();
    return {-win.width * 0.5f, win.height * 0.5f};
}

ze::Vec2 DialogParts::offRight(ze::Node* panel) {
    ze::Size win = ze::Director::getInstance()->getWinSize();
    // Here the panel's width counts: in a window of 640 a panel of 500 ends at 890, with its left
    // edge exactly at the window's right one.
    return {win.width + panel->getContentSize().width * 0.5f, win.height * 0.5f};
}

void DialogParts::slideIn(ze::LayerColor* layer, ze::Node* panel, float duration, Ease ease,
                          std::function<void()> then) {
    ze::Size win = ze::Director::getInstance()->getWinSize();
    DataManager::getInstance()->playEffect("remind_down.mp3");
    // The move runs on the panel and the fade on the layer, as two separate actions of equal
    // length. `then` follows the fade, so it comes as the panel arrives.
    panel->runAction(
        eased(ze::MoveTo::create(duration, {win.width * 0.5f, win.height * 0.5f}), ease));
    ze::FiniteTimeAction* fade = ze::FadeTo::create(duration, 125);
    if (then)
        layer->runAction(ze::Sequence::create({fade, ze::CallFunc::create(std::move(then))}));
    else
        layer->runAction(fade);
}

void DialogParts::slideOut(ze::LayerColor* layer, ze::Node* panel, float moveDuration,
                           float fadeDuration, Ease ease, std::function<void()> then) {
    // `then` waits for the fade only. If the fade is shorter than the move, it runs while the
    // panel is still on its way, and removing the dialog there cuts the slide short. Actions
    // already running are not stopped here, so a caller that closes during the slide-in has to
    // stop them first.
    panel->runAction(eased(ze::MoveTo::create(moveDuration, offRight(panel)), ease));
    ze::FiniteTimeAction* fade = ze::FadeTo::create(fadeDuration, 0);
    if (then)
        layer->runAction(ze::Sequence::create({fade, ze::CallFunc::create(std::move(then))}));
    else
        layer->runAction(fade);
}

ze::Node* DialogParts::addReasonLine(ze::Node* panel, const std::string& text, float y) {
    if (!panel || text.empty()) return nullptr;
    ze::Node* line = dialogs::gameText(text, 34, 120, 30, 10);
    if (!line) return nullptr;
    line->setPosition({panel->getContentSize().width * 0.5f, y});
    panel->addChild(line, 1, kTagReason);
    return line;
}
