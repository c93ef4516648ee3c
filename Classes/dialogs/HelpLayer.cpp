/*
 * Builds the instruction pages as tagged children of the panel and flips between them by
 * visibility. The initInner step creates them up front with the first one shown; the arrow
 * handlers work out a page number and showPage does the swap. m_nPage doubles as the tag of the
 * visible page, so page numbers and tags must stay in step.
 */
#include "Classes/dialogs/HelpLayer.h"

#include "Classes/dialogs/HelpLayerDelegate.h"
#include "Classes/ui/UIUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Menu.h"

HelpLayer* HelpLayer::create() {
    auto* layer = new HelpLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool HelpLayer::initInner() {
    setKeypadEnabled(true);
    // Clears the delegate, so setDelegate has to be called after this has run; one set earlier
    // would be lost.
    m_pDelegate = nullptr;
    m_nPage = 1;
    ze::Sprite* bg = getLayerBG();
    if (!bg) return false;
    ze::Size p = bg->getContentSize();
    if (ze::Sprite* title = ze::Sprite::createWithSpriteFrameName("help_title.png")) {
        title->setPosition({p.width * 0.5f, p.height * 0.9f});
        bg->addChild(title, 1);
    }
    const char* pages[kPages] = {"manual_play.png", "manual_bombs.png", "manual_boosts.png"};
    for (int i = 0; i < kPages; ++i) {
        ze::Sprite* page = ze::Sprite::createWithSpriteFrameName(pages[i]);
        if (!page) {
            ZLOGE("HelpLayer: the page \"%s\" is missing", pages[i]);
            continue;
        }
        page->setPosition({p.width * 0.5f, p.height * 0.48f});
        page->setVisible(i == 0);
        // Tags start at 1 while the loop counts from 0, so the page at i = 2 gets tag 3. A missing
        // picture leaves its tag unused, and showPage then simply shows no page for that number.
        bg->addChild(page, 1, i + 1);
    }

    auto* menu = ze::Menu::create();
    menu->setPosition({0, 0});
    bg->addChild(menu, 2, kTagMenu);
    if (auto* close = UIUtils::createMenuItemSpriteWithAnim(
            "button_close.png", [this](ze::Ref* sender) { onClose(sender); })) {
        ze::Size c = close->getContentSize();
        close->setPosition({p.width - c.width * 0.4f, p.height - c.height * 1.7f});
        menu->addChild(close, 0, kTagClose);
    }
    if (auto* prev =
            UIUtils::createMenuItemSpriteWithAnim("manual_next.png", this, &HelpLayer::onPrev)) {
        // The next arrow turned to point back.
        if (auto* s = dynamic_cast<ze::Sprite*>(prev->getNormalImage())) s->setFlipX(true);
        if (auto* s = dynamic_cast<ze::Sprite*>(prev->getSelectedImage())) s->setFlipX(true);
        prev->setPosition({p.width * 0.3f, p.height * 0.12f});
        menu->addChild(prev, 0, kTagPrev);
    }
    if (auto* next =
            UIUtils::createMenuItemSpriteWithAnim("manual_next.png", this, &HelpLayer::onNext)) {
        next->setPosition({p.width * 0.7f, p.height * 0.12f});
        menu->addChild(next, 0, kTagNext);
    }
    return true;
}

void HelpLayer::showPage(int page) {
    ze::Sprite* bg = getLayerBG();
    if (!bg) return;
    if (ze::Node* old = bg->getChildByTag(m_nPage)) old->setVisible(false);
    m_nPage = page;
    if (ze::Node* shown = bg->getChildByTag(m_nPage)) shown->setVisible(true);
}

void HelpLayer::onNext(ze::Ref*) {
    // Wraps without a branch: 1 % 3 + 1 = 2, 2 % 3 + 1 = 3 and 3 % 3 + 1 = 1.
    showPage(m_nPage % kPages + 1);
}

void HelpLayer::onPrev(ze::Ref*) {
    showPage(m_nPage == 1 ? kPages : m_nPage - 1);
}

void HelpLayer::onCloseAnimEnd() {
    // Removal may drop the last reference, so the layer holds itself until the method is done;
    // autorelease gives that reference back later. The delegate is told while the layer is still
    // in the tree.
    retain();
    if (m_pDelegate) m_pDelegate->onHelpLayerClosed();
    removeFromParent();
    autorelease();
}
