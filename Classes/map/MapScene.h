#pragma once
// The level map: 23 stacked background pictures with the 250 level buttons on a content
// layer that the player scrolls vertically (drag, flick to coast, spring-back past an end;
// the mouse wheel in a window), and a fixed HUD on top (lives with the countdown to the next
// life, coins, gift and settings). On entering it unlocks the level after a won farthest
// level, moves the pulsing indicator onto it and may hand out the daily free coins.
//
// Child tags on the scene: 101 lives dialog, 103 settings, 104 gift, 105 level goal dialog,
// 107 daily gift panel. While the daily gift panel is up the map neither scrolls nor reacts
// to its buttons.

#include <string>
#include <vector>

#include "Classes/dialogs/BuyLifeDelegate.h"
#include "engine/base/Touch.h"
#include "engine/base/Value.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Scene;
class Sprite;
class Menu;
class MenuItemSprite;
class LabelBMFont;
class LabelTTF;
class Set;
}  // namespace ze

class MapScene : public ze::Layer, public BuyLifeDelegate, public ze::WheelDelegate {
  public:
    static constexpr int kMapLayerTag = 100;  // the map layer on its scene
    static constexpr int kLevelCount = 250;
    static constexpr int kPictureCount = 23;
    static constexpr int kLivesDialogTag = 101;
    static constexpr int kSettingTag = 103;
    static constexpr int kGiftTag = 104;
    static constexpr int kLevelGoalTag = 105;
    static constexpr int kDailyGiftTag = 107;
    static constexpr float kWheelStep = 90;  // points a wheel notch scrolls

    // Where level n's button sits, in the units of the position list (levelConfig.plist, an
    // array of {"xPos", "yPos"}): its entry's numbers, or x 320 and `fallbackY` when the list
    // (which may be null) has no entry for n.
    static ze::Vec2 levelPosition(ze::Array* config, int n, float fallbackY);
    // The map's pictures, from the bottom (0) up: the file of picture i, whether it is drawn
    // mirrored, and how far its base sits above the previous picture's base, as a share of the
    // previous picture's height (picture 0 sits at the bottom).
    static std::string mapPictureName(int i);
    static bool isMapPictureFlipped(int i);
    static float mapPictureStep(int i);

    static ze::Scene* createScene();
    static MapScene* create();
    // The map's own sprite sheets ("map", "stageUI"), loaded once.
    static void loadMapSheets();
    bool init() override;
    ~MapScene() override;
    const char* getClassName() const override { return "MapScene"; }

    void onEnter() override;
    void onExit() override;

    // BuyLifeDelegate
    void onBuyLifeClosed() override;
    void updateCoin() override;
    void updateLife() override;

    void updateLifeUI(float dt);
    void updateCoinUI();

    void onPlay(ze::Ref* sender);
    void onBuyLife(ze::Ref* sender);
    void onSetting(ze::Ref* sender);
    void onGift(ze::Ref* sender);
    void onGiveFreeCoin(ze::Ref* sender);
    void keyBackClicked() override;

    // Scrolling (counted in frames: one step a frame).
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void ccTouchMoved(ze::Touch* touch, ze::Event* event) override;
    void ccTouchEnded(ze::Touch* touch, ze::Event* event) override;
    void ccTouchCancelled(ze::Touch* touch, ze::Event* event) override;
    void registerWithTouchDispatcher() override;
    void update(float dt) override;
    void scrollWheel(ze::Vec2 at, float dy) override;
    bool isVisibleInWorld(ze::Node* button) const;
    // True when a world point lies on the HUD drawn over the map (the top and bottom bars, the
    // banner strip, the coin panel, the lives, gift and settings buttons): such a touch opens
    // no level under it and starts no scrolling.
    bool isOnHud(const ze::Vec2& world) const;
    // Shows exactly the buttons that are on screen (the first part of the frame step; the
    // frame step runs it only when the content layer has moved since it last ran).
    void updateCulling();
    // Shows exactly the clouds (and the pin) that are on screen where the content layer
    // stands now. A hidden cloud does no work; the sway of the ones shown follows the map's
    // clock, so a cloud that scrolls into view is where it would be had it swayed all along.
    void updateCloudCulling();
    // How far a cloud whose sway steps last `step` seconds is off its place after `t` seconds
    // of swaying: (-10, 0), (10, 0), (10, 0), (-10, 0), each move linear over one step.
    static float cloudSwayOffset(float t, float step);
    // The clouds on screen (tests).
    int getShownCloudCount() const;

    // --- read by the driver and tests ---
    ze::Node* getContentLayer() const { return m_pContentLayer; }
    float getMapHeight() const { return m_fMapHeight; }
    float getLowestY() const;
    float getHighestY() const;
    // Button n (1-250) or null.
    ze::MenuItemSprite* getLevelButton(int level) const;
    // The state each button shows (index n - 1).
    const std::vector<int>& getShownStates() const { return m_shownStates; }
    // [first, last] of the visible buttons; {0, 0} when none.
    std::pair<int, int> getVisibleLevels() const;
    bool isCoasting() const { return m_bCoasting; }
    bool isSpringing() const { return m_bSpringing; }
    bool isDragging() const { return m_bDragging; }
    float getVelocity() const { return m_fVelocity; }
    // Puts the content layer at y (x kept), stopping any coasting or spring-back.
    void scrollContentTo(float y);
    // True when a dialog or the daily gift panel covers the map.
    bool isCovered() const;
    // The texts of the HUD: life count, life timer, coins.
    std::string getLifeCountText() const;
    std::string getLifeTimerText() const;
    std::string getCoinText() const;

  private:
    void initMap();
    void initLevelItems();
    void initMenuUI();
    void addBanner();
    void addLevelLabel(ze::MenuItemSprite* button, int level);
    void addClouds(float buttonY);
    void swayClouds();
    void step();  // spring-back or coasting, one frame of it
    void showDailyGift();
    ze::Sprite* getMapStar();
    void cancelPresses(ze::Touch* touch);

    ze::Size m_winSize, m_visibleSize;
    ze::Vec2 m_origin;
    float m_fMapScale = 1;
    float m_fMapHeight = 0;
    float m_fMapWidth = 0;
    float m_fBannerHeight = 0;
    ze::Layer* m_pContentLayer = nullptr;        // child
    ze::Menu* m_pLevelMenu = nullptr;            // in the content layer
    ze::Set* m_pLevelItems = nullptr;            // retained: the buttons, for culling
    std::vector<ze::MenuItemSprite*> m_buttons;  // level n at n - 1 (children of the menu)
    std::vector<int> m_shownStates;
    ze::Sprite* m_pIndicator = nullptr;
    struct Cloud {
        ze::Sprite* sprite;  // a child of the content layer
        ze::Vec2 place;      // where it stands with no sway
        float step;          // seconds of each of its four moves
        float halfHeight;    // half its drawn height
    };
    std::vector<Cloud> m_clouds;
    std::vector<size_t> m_shownClouds;  // indices into m_clouds
    float m_fSwayTime = 0;              // seconds the clouds have swayed
    // Where the content layer stood when the buttons and the clouds were last culled.
    ze::Vec2 m_buttonsCulledAt, m_cloudsCulledAt;
    bool m_bButtonsCulled = false, m_bCloudsCulled = false;
    ze::LabelBMFont* m_pLifeCountLabel = nullptr;
    ze::LabelTTF* m_pLifeTimerLabel = nullptr;
    ze::LabelTTF* m_pCoinLabel = nullptr;
    ze::Sprite* m_pCoinPanel = nullptr;
    // The balance the coin label shows or is counting up to (-1 before the label exists): a
    // second notice of the same change starts no second flight of coins.
    long m_nCoinTarget = -1;
    ze::Menu* m_pHudMenu = nullptr;
    std::vector<ze::Node*> m_hudPieces;  // children of the scene, drawn over the map
    bool m_bIsClaimed = false;

    // Scrolling state.
    ze::Vec2 m_lastPoint, m_curPoint, m_startPoint;
    uint32_t m_nLastMoveTime = 0;
    bool m_bDragging = false;
    float m_fVelocity = 0;
    bool m_bCoasting = false;
    bool m_bSpringing = false;
    bool m_bPressesCancelled = false;
    float m_fStopThreshold = 0.5f;
    float m_fDamping = 0.95f;
    float m_fEdgeMargin = 20;
};
