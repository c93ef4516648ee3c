/*
 * Builds a dimmed panel with a title and a hint, and ends it through close, which both a tap and
 * the back key reach. init stores the handler that close later calls.
 */
#include "Classes/play/StandInDialog.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/media/LabelTTF.h"

StandInDialog* StandInDialog::create(const std::string& title, std::function<void()> onClose) {
    return ze::createWithInit<StandInDialog>(title, std::move(onClose));
}

bool StandInDialog::init(const std::string& title, std::function<void()> onClose) {
    if (!ze::LayerColor::initWithColor(ze::Color4B(0, 0, 0, 125))) return false;
    setTouchEnabled(true);
    setTouchPriority(-128);
    setSwallowsTouches(true);
    setKeypadEnabled(true);
    m_onClose = std::move(onClose);
    ze::Size win = ze::Director::getInstance()->getWinSize();
    // Each picture or label is added only if it could be created, so the dialog still opens and
    // closes without them.
    if (ze::Sprite* panel = ze::Sprite::createWithSpriteFrameName("common_bg.png")) {
        panel->setPosition(win.width * 0.5f, win.height * 0.5f);
        addChild(panel);
    }
    if (ze::LabelTTF* label = ze::LabelTTF::create(title, "DR_Agu.ttf", 56)) {
        label->setPosition(win.width * 0.5f, win.height * 0.55f);
        addChild(label);
    }
    if (ze::LabelTTF* hint = ze::LabelTTF::create("Tap to go on", "DR_Agu.ttf", 32)) {
        hint->setPosition(win.width * 0.5f, win.height * 0.45f);
        addChild(hint);
    }
    ZLOG("stand-in dialog \"%s\" opened", title.c_str());
    return true;
}

bool StandInDialog::ccTouchBegan(ze::Touch*, ze::Event*) {
    close();
    return true;
}

void StandInDialog::close() {
    if (m_closed) return;
    // Set before the handler runs, so a handler that itself calls close returns at once and is not
    // called twice.
    m_closed = true;
    // The handler may remove this dialog; the extra reference keeps it alive until the release
    // below.
    retain();
    if (m_onClose) m_onClose();
    removeFromParentAndCleanup(true);
    release();
}
