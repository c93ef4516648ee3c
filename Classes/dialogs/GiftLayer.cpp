/*
 * Offers coins for watching a video, driven by a state kept in DataManager: at 0 the button starts
 * the video, at 1 it pays the coins. The "VideoStateChanged" notification sets the state to 1 and
 * claiming sets it back to 0; after both, flushMovieItemState() shows the matching word on the
 * button. The observer is added during setup and removed in onExit(), because its callback uses
 * this object.
 */
#include "Classes/dialogs/GiftLayer.h"

#include "Classes/data/DataManager.h"
#include "Classes/dialogs/GameText.h"
#include "Classes/host/JniUtils.h"
#include "Classes/ui/UIUtils.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Menu.h"
#include "services/host/MessageBox.h"

GiftLayer* GiftLayer::create() {
    auto* layer = new GiftLayer();
    if (layer->init()) {
        // The caller gets an autoreleased object and has to add it to a parent to keep it alive.
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool GiftLayer::initInner() {
    ZLOG("GiftLayer______________________");
    setKeypadEnabled(true);
    m_nItemCount = 0;
    // Stays null if the offer button cannot be made; flushMovieItemState() checks for that.
    m_pLabelHolder = nullptr;
    ze::Sprite* bg = getLayerBG();
    if (!bg) return false;
    ze::Size p = bg->getContentSize();
    m_pMenu = ze::Menu::create();
    m_pMenu->setPosition({0, 0});
    bg->addChild(m_pMenu, 2, kTagMenu);
    if (auto* close = UIUtils::createMenuItemSpriteWithAnim(
            "button_close.png", [this](ze::Ref* sender) { onClose(sender); })) {
        ze::Size c = close->getContentSize();
        close->setPosition({p.width - c.width * 0.4f, p.height - c.height * 1.7f});
        m_pMenu->addChild(close, 0, kTagClose);
    }
    ze::NotificationCenter::getInstance()->addObserver(this, "VideoStateChanged",
                                                       [this](ze::Ref*) { onMovieStateChange(); });
    createWatchMovieItem();
    m_bClosed = false;
    return true;
}

void GiftLayer::createWatchMovieItem() {
    ze::Sprite* bg = getLayerBG();
    ze::Size p = bg->getContentSize();
    // The first row sits at 0.68 of the panel's height and each further one 0.125 lower: on a
    // panel 800 high, at 544 and then 444.
    float y = p.height * 0.68f - p.height * 0.125f * static_cast<float>(m_nItemCount);
    if (ze::Sprite* title = ze::Sprite::createWithSpriteFrameName("free_coins.png")) {
        title->setPosition({p.width * 0.5f, p.height * 0.9f});
        bg->addChild(title, 1);
    }
    if (ze::Sprite* row = ze::Sprite::createWithSpriteFrameName("free_coin_label_1.png")) {
        row->setPosition({p.width * 0.5f, y});
        bg->addChild(row, 1);
    }
    auto* offer = UIUtils::createMenuItemSpriteWithAnim(
        "store_button.png", ze::menuCallback(this, &GiftLayer::onMenuItemClicked));
    if (offer) {
        offer->setPosition({p.width * 0.77f, y});
        m_pMenu->addChild(offer, 1, kTagOffer);
        ze::Size o = offer->getContentSize();
        // Both words are placed at the holder's centre, one over the other, so only one may be
        // visible at a time.
        m_pLabelHolder = ze::Node::create();
        m_pLabelHolder->setPosition({o.width * 0.5f, o.height * 0.5f});
        offer->addChild(m_pLabelHolder, 5, kTagHolder);
        if (ze::Node* claim = dialogs::gameText("CLAIM ", 45, 255, 255, 255))
            m_pLabelHolder->addChild(claim, 0, kTagClaim);
        if (ze::Node* go = dialogs::gameText("GO ", 45, 255, 255, 255))
            m_pLabelHolder->addChild(go, 0, kTagGo);
        // New labels start out visible, so this call has to hide the one that does not fit the
        // state.
        flushMovieItemState();
    }
    // A word on how the offer works, in the room under the row.
    if (m_nItemCount == 0)
        if (ze::Node* hint = dialogs::gameText(
                "Watch a video to the end,\nthen claim your coins here.", 34, 140, 110, 90)) {
            hint->setPosition({p.width * 0.5f, p.height * 0.4f});
            bg->addChild(hint, 1, kTagHint);
        }
    ++m_nItemCount;
}

void GiftLayer::onMenuItemClicked(ze::Ref* sender) {
    auto* item = dynamic_cast<ze::Node*>(sender);
    // Taps during the closing slide are ignored, so no video or payment starts from a dialog on
    // its way out.
    if (!item || item->getTag() != kTagOffer || getDialogPhase() == Phase::Out) return;
    int state = DataManager::getInstance()->getMovieState();
    if (state == 0)
        watchMovie();
    else if (state == 1)
        claimMovieCoin();
}

void GiftLayer::watchMovie() {
    if (JniUtils::callJavaWithIntBackBool("showRewardedVideo", 0)) {
        // A started video changes nothing yet: the state moves when the notification arrives.
        ZLOG("see movie ok");
        return;
    }
    zs::showMessageBox("Please wait for a moment and check the network .",
                       "The video is unavailable !");
}

void GiftLayer::onMovieStateChange() {
    // This only makes the coins claimable; they are paid when the button is tapped again.
    DataManager::getInstance()->setMovieState(1);
    flushMovieItemState();
}

void GiftLayer::claimMovieCoin() {
    DataManager* data = DataManager::getInstance();
    // The coins and the spent state are saved together: a crash cannot pay twice or lose them.
    data->saveTogether([data] {
        data->giveCurCoins(kMovieCoins);
        data->setMovieState(0);
    });
    flushMovieItemState();
}

void GiftLayer::flushMovieItemState() {
    if (!m_pLabelHolder) return;
    int state = DataManager::getInstance()->getMovieState();
    ze::Node* claim = m_pLabelHolder->getChildByTag(kTagClaim);
    ze::Node* go = m_pLabelHolder->getChildByTag(kTagGo);
    // Any other state leaves the words as they were, and the button does nothing in it.
    if (state != 0 && state != 1) return;
    if (go) go->setVisible(state == 0);
    if (claim) claim->setVisible(state == 1);
}

void GiftLayer::keyBackClicked() {
    ZLOG("aaa");
    onClose(nullptr);
}

void GiftLayer::onCloseAnimEnd() {
    // The flag makes the removal happen once, even if this is called again.
    if (m_bClosed) return;
    m_bClosed = true;
    // Removal drops the parent's reference while the layer's own closing action is still calling
    // this method. The extra reference keeps the object alive until then, and autorelease() gives
    // it back later.
    retain();
    removeFromParent();
    autorelease();
}

void GiftLayer::onExit() {
    ze::NotificationCenter::getInstance()->removeObserver(this, "VideoStateChanged");
    CommonLayer::onExit();
}
