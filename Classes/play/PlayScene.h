#pragma once
// The in-level screen: the head-up display (goal panel with the star gauge, limit panel,
// booster bar, pause and help buttons, coin panel), the board between the panels, the move or
// time limit, the pause, help and quit dialogs and the opening goal tip. Its layer carries
// tag 110 in its engine scene; dialogs are its children, found by tag.
//
// A level starts through startLevel(), which the level goal dialog, the driver's `play` and
// `--play` share: it refuses a level that cannot be played before anything is charged.

#include <functional>
#include <string>

#include "Classes/board/BoardHost.h"
#include "Classes/dialogs/HelpLayerDelegate.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Array;
class Dictionary;
class LabelTTF;
class LayerColor;
class Menu;
class MenuItemSprite;
class ProgressTimer;
class Ref;
class Scene;
class Sprite;
}  // namespace ze
class Box;
class Candy;
class LevelSession;
class MyTile;
class NumberLabelAtlas;
namespace ze {
class Touch;
class Event;
}  // namespace ze

class PlayScene : public ze::Layer, public HelpLayerDelegate, public BoardHost {
  public:
    static constexpr int kLayerTag = 110;
    static constexpr int kTargetTipTag = 10;
    static constexpr int kQuitTag = 103;
    static constexpr int kHelpTag = 105;
    static constexpr int kPauseTag = 106;
    static constexpr int kFailedTag = 107;
    static constexpr int kPlayOnTag = 108;
    static constexpr int kCompleteTag = 109;
    static constexpr int kIceGoalType = 20;
    // The failed, play-on and level complete dialogs.
    static constexpr bool isResultTag(int tag) {
        return tag == kFailedTag || tag == kPlayOnTag || tag == kCompleteTag;
    }

    // Starts level N as the goal dialog's play button does: refuses (changing nothing, reason
    // in *error) when N is outside 1-250, its file cannot be loaded or no life is left;
    // otherwise stores N as the current level, takes one life, records the last-play time,
    // reports the level start and replaces the running scene with a new play scene at once.
    static bool startLevel(int level, std::string* error);
    // Starts a test play of a level file's text (LevelSession::TestPlay), shown as level
    // `level` (1-250, or 0): refused, changing nothing, when the game would refuse the file;
    // otherwise the running scene is replaced by a new play scene at once, and nothing is
    // charged, stored or reported. `onLeave` runs (once, from the scheduler) when the player
    // leaves the level.
    static bool startTestLevel(const std::string& text, int level, std::function<void()> onLeave,
                               std::string* error);
    static bool isTestPlay();
    // The level is left for the map; in a test play, back to the tool that started it.
    static void leaveLevel();
    // A test play starts again from its beginning, nothing charged (outside one, or once it
    // is leaving, nothing happens).
    static void restartTestPlay();
    // Hands the current level's targets and ice goal to the data layer, as building the level
    // goal dialog does; startLevel() does it, so that a level started without the dialog reads
    // its own targets.
    static void primeLevelGoals();
    // The driver's `play`, `set` and the `board`, `play` and `audio` state fields.
    static void installDriver();
    // The driver's `swap`, `wait idle` and `moves` (PlayDriverMoves.cpp).
    static void installMoveDriver();
    // The driver's `levelEnd` state field (PlayDriverLevelEnd.cpp).
    static void installLevelEndDriver();

    static ze::Scene* createScene();
    // The play layer of the running scene (tag kLayerTag), or null on any other screen.
    static PlayScene* running();
    static PlayScene* create();
    bool init() override;
    const char* getClassName() const override { return "PlayScene"; }
    ~PlayScene() override;

    void onEnter() override;
    void onExit() override;
    void keyBackClicked() override;
    // A result dialog (tags 107-109) added here ends booster mode first.
    using ze::Layer::addChild;
    void addChild(ze::Node* child, int zOrder, int tag) override;
    // A level complete, level failed or play-on dialog is open: none of the HUD's buttons
    // (pause, help, boosters) nor the board takes a touch.
    bool hasResultDialog() const;
    // The refusal test of the HUD's menus: every touch while a result dialog is open, and at
    // the level's end every touch but on the pause button (it skips to the result).
    std::function<bool(ze::Touch*)> hudRefusal();

    // --- virtual operations of the play scene ---
    void onHelpLayerClosed() override;
    virtual int jerryGoal();
    virtual void updateTime(float dt);
    virtual void clearBox(float dt);
    virtual void updateCandyNumber(ze::Ref* typeText);
    // The limits are the level session's; these answer from it and change it.
    int getTimeLimit() override;
    void setTimeLimit(int v) override;
    int getMoveLimit() override;
    void setMoveLimit(int v) override;
    virtual bool getIsFirstClick() { return isFirstClick; }
    virtual void setIsFirstClick(bool v) { isFirstClick = v; }

    void updateMoveStep() override;
    // The bonus phase of the timed modes: stops the clock, and shows the time left.
    void stopLevelClock() override;
    void showTimeLimit() override;
    ze::Vec2 getCrazyPoint() override;

    // --- the board's host ---
    ze::Node* getHostLayer() override { return this; }
    // The level complete (tag 109), play-on (108) or failed (107) dialog is open.
    bool isShowingResult(LevelResult result) override;
    // Opens the result's dialog on this layer (z-order 50, its tag), a chosen booster dropped.
    void onLevelResult(LevelResult result, LevelEndReason reason) override;
    static int resultTag(LevelResult result);

    // --- skipping the level's end (PlaySceneSkip.cpp) ---
    // From the board leaving play until the result dialog opens, a tap anywhere but on the
    // pause button fast-forwards: every displayed frame runs kSkipStepsPerFrame more steps of
    // the game, undrawn. Only the frames drawn change, nothing the game does; headless, where
    // no step is drawn, nothing changes at all.
    static constexpr unsigned kSkipStepsPerFrame = 8;
    static constexpr int kSkipHintTag = 120;    // "Tap to skip", under the bonus banner
    static constexpr int kSkipHintTextTag = 1;  // its words, a child of it
    void onPlayEnded() override;
    bool canSkipLevelEnd() const;
    // Starts the fast-forward; false when there is nothing to skip (or it already runs).
    bool skipLevelEnd();
    bool isSkippingLevelEnd() const { return m_bSkipping; }
    // Whether a point of the scene lies on the pause button.
    bool isOnPauseButton(const ze::Vec2& location) const;
    void onPause();
    void onHelp();
    void onPauseLayerClose();
    // Opens the quit dialog (tag 103, z-order 4); a timed level's clock stands still until it
    // closes. The back key comes here once its own checks pass.
    void openQuitDialog();
    void onQuitLayerClose();
    void onKeyBackClickedEnd(float dt);
    void updateCoinUI();
    void updateCurrencyBalance(ze::Ref* balance);
    void playOnGame();
    void candyMoveAway();

    void initTargetTips();
    void onTargetTipsCloseV1();
    void onTargetTipsCloseV2();

    // --- touch input and swapping (PlaySceneTouch.cpp) ---
    // The cell under a point of the scene (a hole is a cell too); points up to 34 points
    // outside the board's edges find the cell beside them; null elsewhere.
    MyTile* tileFromLocation(const ze::Vec2& point);
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void ccTouchMoved(ze::Touch* touch, ze::Event* event) override;
    void ccTouchEnded(ze::Touch* touch, ze::Event* event) override;
    void changeTileWithAnimation();
    void afterChangeTile(float dt);
    void tileGoback();
    void renewBox(float dt);
    void clearTile();
    // For the driver: drops a selection left by earlier touches (not during a swap).
    void dropSelection();
    MyTile* getFirstTile() const { return m_pFirstTile; }
    MyTile* getSecondTile() const { return m_pSecondTile; }
    bool getIsSwapping() const { return m_bIsSwapping; }
    // Swap animations begun since the scene was made.
    int getSwapsStarted() const { return m_nSwapsStarted; }

    // --- boosters (PlaySceneBoosters.cpp) ---
    static constexpr int kBoosterZ = 2;
    // The price of a booster kind in coins (0 for a kind above 4 or below 0).
    static unsigned boosterPrice(int kind);
    // What a booster costs now: its price, nothing in a test play.
    static unsigned boosterCost(int kind);
    void initBoosters(ze::Node* boosterBar);
    virtual void useItem(ze::Ref* sender);
    virtual void enterItemUsedMode();
    virtual void exitItemUsedMode();
    void showBoosterTips();
    void hideBoosterTips();
    void onBoosterTips(ze::Ref* sender);
    float toolEffect();
    void addEffectChild(ze::Node* node);
    void setEffectPos(ze::Node* node);
    void onRemove(ze::Node* node);
    void onClearTile(MyTile* tile);
    ze::Menu* getItemMenu() const { return m_pItemMenu; }
    bool getItemUsedMode() const { return m_bItemUsedMode; }
    int getSelectedTool() const { return m_nSelectedTool; }
    int getActiveTool() const { return m_nActiveTool; }
    ze::Array* getMarkedTiles() const { return m_pMarkedTiles; }
    MyTile* getTargetTile() const { return m_pTargetTile; }
    ze::Sprite* getBoosterTip() const { return m_pBoosterTip; }
    ze::MenuItemSprite* getBoosterTipClose() const { return m_pBoosterTipClose; }
    ze::Node* getCoinPanel() const { return m_pCoinBg; }
    ze::MenuItemSprite* getPauseItem() const { return m_pPauseItem; }

    // --- goals and the star gauge ---
    void initLevelGoals(ze::Dictionary* levelConfig);
    void initLevelProgress();
    void updateCandySum(ze::Ref* payload);
    void onCandyNumberUpdateEnd(ze::Node* piece);
    void updateProgressBar();

    // --- feedback on the board (PlaySceneFeedback.cpp) ---
    static constexpr int kScoreGainTag = 31;  // a floating gain of score
    // The score label under the gauge and the per-frame sync of it and the selection mark.
    void initFeedback();
    void updateFeedback();
    // The mark follows the selection (none while a swap runs or a booster aims).
    void showSelectionMark();
    // A gain of score floating up from a world position.
    void showScoreGain(int gain, const ze::Vec2& worldPos);
    NumberLabelAtlas* getScoreLabel() const { return m_pScoreLabel; }
    ze::Sprite* getSelectionMark() const { return m_pSelectionMark.get(); }

    // --- for the driver and tests ---
    Box* getBox() const { return m_pBox; }
    int getGameMode() const { return m_nGameMode; }
    ze::Sprite* getGoalBg() const { return m_pGoalBg; }
    ze::ProgressTimer* getProgress() const { return m_pProgress; }
    ze::Sprite* getStar(int i) const;
    float getStarScore(int i) const;
    NumberLabelAtlas* getLimitLabel() const { return m_pLimitLabel; }
    ze::LabelTTF* getCoinLabel() const { return m_pCoinLabel; }
    bool isClockRunning() const;
    void setFlyIndex(int i) { m_nFlyIndex = i; }
    int getFlyIndex() const { return m_nFlyIndex; }

  protected:
    PlayScene() = default;

  private:
    // The stand-in pause, help and quit dialogs (closing on a tap).
    bool isTimedLevel() const { return m_nGameMode == 2 || m_nGameMode == 4; }
    void startClock();
    void stopClock();
    // The pause, help and quit dialogs hold a timed level's clock while they are open; when
    // the last of them closes, the clock runs again if it ran when the first one opened (not
    // when time had run out or the bonus phase stopped it in between).
    void holdClock();
    void releaseClock();
    int m_nClockHolds = 0;
    bool m_bSkipping = false;
    void endLevelEndSkip();
    void removeSkipHint();
    bool m_bClockResumes = false;
    // The current level's session (the data layer's).
    static LevelSession& session();
    // The goal icon of a type on the goal panel, or null.
    ze::Sprite* goalIcon(int type) const;

    bool isFirstClick = false;
    Box* m_pBox = nullptr;
    NumberLabelAtlas* m_pLimitLabel = nullptr;
    int m_nGameMode = 0;
    ze::Sprite* m_pGoalBg = nullptr;
    int m_nBoxWidth = 0, m_nBoxHeight = 0;
    ze::LayerColor* m_pGreyLayer = nullptr;
    ze::LabelTTF* m_pCoinLabel = nullptr;
    float m_fBoxX = 0, m_fBoxY = 0;
    bool m_bBackKeyBusy = false;
    bool m_bShowBanner = true;
    ze::Size m_visibleSize;
    ze::Vec2 m_visibleOrigin;
    float m_fBannerHeight = 0;
    ze::MenuItemSprite* m_pBoosterTipClose = nullptr;
    ze::MenuItemSprite* m_pPauseItem = nullptr;

    // Boosters.
    bool m_bItemUsedMode = false;
    int m_nSelectedTool = 0;
    ze::Array* m_pMarkedTiles = nullptr;  // retained
    MyTile* m_pTargetTile = nullptr;      // not retained: the board owns its cells
    int m_nActiveTool = 0;
    ze::Menu* m_pItemMenu = nullptr;
    ze::Sprite* m_pBoosterTip = nullptr;
    ze::Node* m_pCoinBg = nullptr;
    bool boosterTouchBegan(MyTile* tile);
    void boosterTouchMoved(MyTile* tile);
    void boosterTouchEnded(MyTile* tile);
    void markBoosterCells(MyTile* target);
    void unmarkBoosterCells();

    // Goals and progress.
    ze::ProgressTimer* m_pProgress = nullptr;
    ze::Sprite* m_pStar1 = nullptr;
    ze::Sprite* m_pStar2 = nullptr;
    ze::Sprite* m_pStar3 = nullptr;
    float m_fStar1Score = 0, m_fStar2Score = 0, m_fStar3Score = 0;
    float m_fFullScore = 0;
    int m_nFlyIndex = 0;

    // Touch input and swapping (not retained: the board owns its cells).
    MyTile* m_pFirstTile = nullptr;
    MyTile* m_pSecondTile = nullptr;
    bool m_bIsSwapping = false;
    int m_nSwapsStarted = 0;
    void stopFruitAnimation(MyTile* tile);
    // Feedback: the selected cell that shows the mark (or null), the mark, the score label.
    MyTile* markedTile() const;
    ze::RefPtr<ze::Sprite> m_pSelectionMark;
    NumberLabelAtlas* m_pScoreLabel = nullptr;
    void runSwapMoves(Candy* moving, const ze::Vec2& to, Candy* other, const ze::Vec2& back);
};
