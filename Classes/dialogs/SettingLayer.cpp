/*
 * Fills the panel that CommonLayer provides with the map's sound and music switches, a contact
 * button and the version text. create() runs the inherited init(), while initInner() supplies the
 * content and attaches all of it to getLayerBG(). The switches go through the same DialogParts
 * helpers as the pause menu, and contact is passed on to the host application.
 */
#include "Classes/dialogs/SettingLayer.h"

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/DialogParts.h"
#include "Classes/dialogs/GameText.h"
#include "Classes/host/JniUtils.h"
#include "Classes/ui/UIUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Menu.h"

SettingLayer* SettingLayer::create() {
    auto* layer = new SettingLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool SettingLayer::initInner() {
    setKeypadEnabled(true);
    ZLOG("SettingLayer::initInner....");
    DataManager* data = DataManager::getInstance();
    ze::Sprite* bg = getLayerBG();
    // Everything below hangs on the panel, and addVersionName() uses getLayerBG() unchecked, so a
    // missing panel has to end the set-up here.
    if (!bg) return false;
    ze::Size p = bg->getContentSize();
    if (ze::Sprite* title = ze::Sprite::createWithSpriteFrameName("setting_title.png")) {
        title->setPosition({p.width * 0.5f, p.height * 0.9f});
        bg->addChild(title, 1);
    }
    if (ze::Sprite* inner = ze::Sprite::createWithSpriteFrameName("common_inner_bg.png")) {
        inner->setPosition({p.width * 0.5f, p.height * 0.52f});
        bg->addChild(inner, 0);
    }

    auto* menu = ze::Menu::create();
    menu->setPosition({0, 0});
    bg->addChild(menu, 2, kTagMenu);
    if (auto* sound = DialogParts::toggle("sound_on.png", "sound_off.png", data->isSoundOn(),
                                          ze::menuCallback(this, &SettingLayer::onSound))) {
        sound->setPosition({p.width * 0.32f, p.height * 0.52f});
        menu->addChild(sound, 0, kTagSound);
    }
    if (auto* music = DialogParts::toggle("music_on.png", "music_off.png", data->isMusicOn(),
                                          ze::menuCallback(this, &SettingLayer::onMusic))) {
        music->setPosition({p.width * 0.68f, p.height * 0.52f});
        menu->addChild(music, 0, kTagMusic);
    }
    if (auto* contact = UIUtils::createMenuItemSpriteWithAnim(
            "settings_contact.png", ze::menuCallback(this, &SettingLayer::onContact))) {
        contact->setPosition({p.width * 0.5f, p.height * 0.18f});
        menu->addChild(contact, 0, kTagContact);
    }
    // onClose() is not declared in this class but inherited, and the lambda forwards the press to
    // it.
    if (auto* close = UIUtils::createMenuItemSpriteWithAnim(
            "button_close.png", [this](ze::Ref* sender) { onClose(sender); })) {
        ze::Size c = close->getContentSize();
        close->setPosition({p.width - c.width * 0.4f, p.height - c.height * 1.7f});
        menu->addChild(close, 0, kTagClose);
    }
    addVersionName();
    return true;
}

void SettingLayer::addVersionName() {
    std::string version = "1.0";
    std::string fromHost;
    // The default stays when the call fails and also when it returns an empty text. A host answer
    // of "2.3" shows 2.3, while an empty one shows 1.0 and logs the failure.
    if (JniUtils::callJavaBackString("getVersionName", "Utils", &fromHost) && !fromHost.empty())
        version = fromHost;
    else
        ZLOG("Jni wrong");
    ze::Node* label = dialogs::gameText(version, 36, 166, 166, 166);
    if (!label) return;
    // A fixed spot in the panel's coordinates, unlike the other items, which scale with its size.
    label->setPosition({70, 60});
    getLayerBG()->addChild(label, 1, kTagVersion);
}

void SettingLayer::onMusic(ze::Ref*) {
    // The pause menu passes its own track, game_bg.mp3, to the same helper.
    DialogParts::toggleMusic("map_bg.mp3");
}

void SettingLayer::onSound(ze::Ref*) {
    DialogParts::toggleSound();
}

void SettingLayer::onContact(ze::Ref*) {
    JniUtils::callJava("contact");
}

void SettingLayer::onCloseAnimEnd() {
    // The extra reference keeps the layer alive until the code that called this has finished with
    // it.
    retain();
    removeFromParent();
    autorelease();
}
