/*
 * Shows the pause menu and gives control back when it closes. init() only builds the panel;
 * onEnter() starts the slide, after which the phase goes from In to Open and, on closing, to Out.
 * Resume, the close button and the back key all end in onClose(), which lets one request through
 * and calls the close handler after the slide. Quit leaves this menu in place and adds QuitLayer
 * beside it under the same parent.
 */
#include "Classes/dialogs/PauseLayer.h"

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/dialogs/QuitLayer.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Menu.h"

PauseLayer* PauseLayer::create() {
    auto* layer = new PauseLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool PauseLayer::init() {
    DataManager* data = DataManager::getInstance();
    if (!initWithColor({0, 0, 0, 0})) return false;
    // init() clears the handler, so setOnCloseSelector() has to be called after create().
    m_onClose = nullptr;
    setTouchEnabled(true);
    setTouchMode(0);
    setTouchPriority(-128);
    setKeypadEnabled(true);

    m_pBg = DialogParts::addPanel(this, "PauseLayer");
    ze::Size p = m_pBg->getContentSize();
    if (ze::Sprite* title = ze::Sprite::createWithSpriteFrameName("pause_title.png")) {
        title->setPosition({p.width * 0.5f, p.height * 0.9f});
        m_pBg->addChild(title, 1);
    }
    if (ze::Sprite* inner = ze::Sprite::createWithSpriteFrameName("common_inner_bg.png")) {
        inner->setPosition({p.width * 0.5f, p.height * 0.53f});
        m_pBg->addChild(inner, 0, DialogParts::kTagInner);
    }

    auto* menu = ze::Menu::create();
    menu->setPosition({0, 0});
    m_pBg->addChild(menu, 2, DialogParts::kTagMenu);
    // The switches start from the stored settings, so their pictures match the current state.
    if (auto* sound = DialogParts::toggle("sound_on.png", "sound_off.png", data->isSoundOn(),
                                          ze::menuCallback(this, &PauseLayer::onSound))) {
        sound->setPosition({p.width * 0.32f, p.height * 0.53f});
        menu->addChild(sound, 0, kTagSound);
    }
    if (auto* music = DialogParts::toggle("music_on.png", "music_off.png", data->isMusicOn(),
                                          ze::menuCallback(this, &PauseLayer::onMusic))) {
        music->setPosition({p.width * 0.68f, p.height * 0.53f});
        menu->addChild(music, 0, kTagMusic);
    }
    if (auto* quit = DialogParts::button("button_quit.png", true,
                                         ze::menuCallback(this, &PauseLayer::onQuit))) {
        quit->setPosition({p.width * 0.5f, p.height * 0.26f});
        menu->addChild(quit, 0, kTagQuit);
    }
    if (auto* resume = DialogParts::button("button_resume.png", true,
                                           ze::menuCallback(this, &PauseLayer::onResume))) {
        resume->setPosition({p.width * 0.5f, p.height * 0.12f});
        menu->addChild(resume, 0, kTagResume);
    }
    if (auto* close = DialogParts::button("button_close.png", true,
                                          ze::menuCallback(this, &PauseLayer::onClose))) {
        ze::Size c = close->getContentSize();
        close->setPosition({p.width - c.width * 0.4f, p.height - c.height * 1.7f});
        menu->addChild(close, 0, kTagClose);
    }
    return true;
}

void PauseLayer::onEnter() {
    ze::LayerColor::onEnter();
    // The slide runs only while the phase is still In, so entering the scene again after opening
    // does not replay it.
    if (getDialogPhase() != Phase::In) return;
    DialogParts::slideIn(this, m_pBg, 0.4f, DialogParts::Ease::BackOut,
                         [this] { setDialogPhase(Phase::Open); });
}

void PauseLayer::onSound(ze::Ref*) {
    DialogParts::toggleSound();
}

void PauseLayer::onMusic(ze::Ref*) {
    DialogParts::toggleMusic("game_bg.mp3");
}

void PauseLayer::onQuit(ze::Ref*) {
    ze::Node* parent = getParent();
    // A QuitLayer already under the parent means the question is being asked, so a second press
    // adds no other. A menu on its way out asks nothing.
    if (!parent || parent->getChildByTag(QuitLayer::kTag) || getDialogPhase() == Phase::Out) return;
    if (QuitLayer* quit = QuitLayer::create()) parent->addChild(quit, 100, QuitLayer::kTag);
}

void PauseLayer::onResume(ze::Ref* sender) {
    onClose(sender);
}

void PauseLayer::onClose(ze::Ref*) {
    // A second request during the slide would repeat the sound and run the handler twice.
    if (getDialogPhase() == Phase::Out) return;
    setDialogPhase(Phase::Out);
    DataManager::getInstance()->playEffect("remind_up.mp3");
    // Closing may interrupt the slide-in. Its end callback must not survive, or it would set the
    // phase back to Open after Out.
    m_pBg->stopAllActions();
    stopAllActions();
    DialogParts::slideOut(this, m_pBg, 0.4f, 0.4f, DialogParts::Ease::BackIn, [this] {
        // The handler runs while the layer is still attached, and the extra reference keeps the
        // layer alive even if the handler removes it.
        retain();
        if (m_onClose) m_onClose();
        removeFromParent();
        autorelease();
    });
}

bool PauseLayer::ccTouchBegan(ze::Touch*, ze::Event*) {
    return true;
}

void PauseLayer::keyBackClicked() {
    ze::Node* parent = getParent();
    // While the quit question is up, the back key must not close the menu beneath it.
    if (parent && parent->getChildByTag(QuitLayer::kTag)) return;
    onClose(nullptr);
}

void PauseLayer::onExit() {
    // Touch handling goes off before the base class leaves the scene, so a removed menu claims no
    // more touches.
    setTouchEnabled(false);
    ze::LayerColor::onExit();
}
