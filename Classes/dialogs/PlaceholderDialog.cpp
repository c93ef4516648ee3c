/*
 * Puts a title, a "Coming soon" text and a close button on the panel that CommonLayer provides. A
 * label or button that cannot be made is left out, and only a missing panel makes initInner()
 * fail.
 */
#include "Classes/dialogs/PlaceholderDialog.h"

#include "Classes/dialogs/GameText.h"
#include "Classes/ui/UIUtils.h"
#include "engine/2d/Sprite.h"
#include "engine/media/Menu.h"

PlaceholderDialog* PlaceholderDialog::create(const std::string& title) {
    auto* dialog = new PlaceholderDialog();
    // Has to be stored before init(), because initInner() reads it for the label.
    dialog->m_title = title;
    if (dialog->init()) {
        dialog->autorelease();
        return dialog;
    }
    delete dialog;
    return nullptr;
}

bool PlaceholderDialog::initInner() {
    if (!m_pLayerBG) return false;
    ze::Size s = m_pLayerBG->getContentSize();
    if (ze::Node* title = dialogs::gameText(m_title, 56, 120, 60, 20)) {
        title->setPosition(s.width * 0.5f, s.height * 0.8f);
        m_pLayerBG->addChild(title, 1);
    }
    if (ze::Node* words = dialogs::gameText("Coming soon", 40, 90, 60, 40)) {
        words->setPosition(s.width * 0.5f, s.height * 0.5f);
        m_pLayerBG->addChild(words, 1);
    }
    ze::Menu* menu = ze::Menu::create();
    menu->setPosition(0, 0);
    m_pLayerBG->addChild(menu, 2);
    if (auto* close = UIUtils::createMenuItemSpriteWithAnim(
            "button_close.png", [this](ze::Ref* sender) { onClose(sender); })) {
        close->setAnchorPoint(ze::Vec2(0.5f, 0.5f));
        ze::Size cs = close->getContentSize();
        // A 100 by 100 button on a 600 by 800 panel lands at (555, 630).
        close->setPosition(s.width - cs.width * 0.45f, s.height - cs.height * 1.7f);
        menu->addChild(close, 0, 1);
    }
    return true;
}

void PlaceholderDialog::onCloseAnimEnd() {
    removeFromParent();
}
