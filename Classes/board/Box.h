#pragma once
// The board: an invisible node of its scene holding the grid of cells (MyTile), the board's
// phase and counters. The level's limits, goals and score belong to the level session
// (LevelSession); what the board needs of its scene comes through its host (BoardHost). Every
// rule of play runs through timed actions and scheduled callbacks on it; the rules themselves
// are written once over a grid view (BoxRules.h), so that they also run on a model board. The
// board image (the rendered frame of BoxBg) belongs to the host's layer as its child; all
// fruits, covers, obstructions and effects of the board are the image's children, placed at
// cell centres in its space (convertToPosition). A new piece falls in on the fruit layer, a
// child of the image in the same space that draws only inside the cells' area, so that it shows as
// it enters the board and never above it; it moves to the image when its fall ends. Effects,
// particles and jumps stay on the image, unclipped.
//
// Cell (x, y) is content[x + y * boxWidth]; column 0 is at the left and row 0 at the bottom.
// The set-up lives in Box.cpp; the rules of play are split by concern into further files.

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Classes/board/BoardHost.h"
#include "Classes/board/BoardModel.h"
#include "Classes/board/BoardTypes.h"
#include "engine/base/Types.h"
#include "engine/nodes/Node.h"

namespace ze {
class Array;
class ClipNode;
class Set;
class Sprite;
}  // namespace ze
namespace ze {
class FiniteTimeAction;
}
class Candy;
class MyTile;
class BoardHost;
struct BoxGrid;

class Box : public ze::Node {
  public:
    // Draws per cell before the first fill keeps a kind that completes a run.
    static constexpr int kMaxDraws = 51;

    // The integer argument is not used. The host may be null (no scene: tools and tests).
    static Box* create(const ze::Rect& rect, BoardHost* layer, int unused);
    ~Box() override;
    const char* getClassName() const override { return "Box"; }

    virtual bool init(const ze::Rect& rect, BoardHost* layer, int unused);
    virtual ze::Rect getRect() const { return m_rect; }
    virtual ze::Array* getContent() const { return m_content; }
    virtual void setContent(ze::Array* content);
    virtual bool getIsLocked() const { return m_isLocked; }
    virtual void setIsLocked(bool locked) { m_isLocked = locked; }
    virtual GameState getGameState() const { return m_gameState; }
    virtual void setGameState(GameState state) { m_gameState = state; }
    virtual BoardHost* getLayer() const { return m_layer; }
    virtual void setLayer(BoardHost* layer);
    // The level session's score.
    virtual unsigned getScore() const;
    // The moves or seconds left (0 without a host).
    virtual int getRemainingStep() const { return remainingLimit(); }
    virtual ze::Set* getReadyToRemoveTiles() const { return m_readyToRemoveTiles; }
    virtual void setReadyToRemoveTiles(ze::Set* tiles);
    // Whether every goal was reached: the level session's.
    virtual bool getIsTargetComplete() const;
    virtual void setIsTargetComplete(bool complete);

    // The cell at column x, row y, or null outside the board.
    MyTile* getTile(int x, int y) const;
    // The centre of cell (x, y) in the board image's space.
    ze::Vec2 convertToPosition(int x, int y) const;
    ze::Sprite* getBoxBg() const { return m_boxBgImage; }
    ze::Sprite* getBoxBgImage() const { return m_boxBgImage; }
    // Where new pieces fall in (see above); z kZCandy on the image.
    ze::ClipNode* getFruitLayer() const { return m_fruitLayer; }
    // Puts a new piece on the fruit layer at z, and moves one from it to the image.
    void addEnteringPiece(ze::Node* piece, int z);
    void settlePiece(ze::Node* piece);
    int getBoxWidth() const { return m_boxWidth; }
    int getBoxHeight() const { return m_boxHeight; }
    unsigned getNumberOfColours() const { return m_numberOfColours; }
    // The level's game mode, read with its size when the board is set up.
    int getGameMode() const { return m_gameMode; }

    // --- set-up ---
    void initTiles();
    void initCandys();
    // Whether kind k at (x, y) would complete a run with the fruits to its left and below.
    bool isMatchedForeCandy(int k, int x, int y) const;
    void initDrop();
    // The start of play, once the level's goal tip has closed.
    void initCandyValue();
    void moveToCenter();
    void moveToOutside();
    void lock();

    // Cells whose first fill kept a kind after the draw limit (for tests and the log).
    int getDrawLimitHits() const { return m_drawLimitHits; }
    bool getAnimalGenerated() const { return m_animalGenerated; }
    int getAnimalsToGenerate() const { return m_animalsToGenerate; }
    int getAnimalInterval() const { return m_animalInterval; }
    int getMovesSinceAnimal() const { return m_movesSinceAnimal; }

    // --- match detection (BoxMatch.cpp) ---
    // The swap analysis, after the two fruits were exchanged: `first` is the touched cell.
    // Answers 1 when the move does something (the board then runs the clearing chain and
    // stays locked until it rests), 0 when it does not (the board stays locked; the caller
    // swaps back and runs the move search).
    int analyzeMatched(MyTile* first, MyTile* second);
    void analyzeRowMatch(MyTile* tile, int crossing);
    void analyzeColMatch(MyTile* tile, int crossing);
    void checkMatchedWithRight(MyTile* left, MyTile* right, int& leftOut, int& rightOut);
    void checkMatchedWithUp(MyTile* lower, MyTile* upper, int& lowerOut, int& upperOut);
    // The cascade scans: the reset answers the settle delay (0.5 s when a fruit turned dirty
    // or clean on its cover, else 0.125 s).
    float resetMatchCount();
    void checkRowMatchCount();
    void checkColMatchCount();
    void addMatchedTileToRemoveArray(MyTile* tile);
    // Up to four neighbours (above, below, left, right) that exist; autoreleased.
    ze::Array* getSurroundings(MyTile* tile);
    bool isMatchedAtTile(MyTile* tile);
    // The marked cells of the runs through the tile (the tile itself never); autoreleased.
    ze::Set* getMatchedTileByTile(MyTile* tile);

    // --- clearing (BoxClear.cpp) ---
    void checkAndDealLock();
    void clearTile(float delay);
    void clearTileWithDelay(MyTile* tile, float delay);
    // Sets off the marked specials one at a time, then clears the marked cells.
    void clearBombs();
    void checkAndGenBomb();
    void clearMatchedValueAtTile(MyTile* tile);

    // --- gravity, refill and cascades (BoxFall.cpp) ---
    void repair();
    float repairSingleRow(int row, float delay);
    // The cells a piece passes through, its own first; empty when it cannot move.
    ze::Array* dropPathForTile(MyTile* tile);
    // The waypoints of a path: where the piece changes column, and its final cell.
    ze::Array* cutPathByCol(ze::Array* path, int startColumn);
    bool isExitCandyToDropAtTile(MyTile* tile);
    MyTile* entranceForNewCandy(int column);
    float addNewCandy(float delay);
    bool isShouldGenAnimal();
    // The cascade check.
    void haveMore(float dt);
    void onNewCandyAddV1(ze::Node* node);
    void onNewCandyAddV2(Candy* candy);
    void onNewCandyAddV3(ze::Node* node);
    void onLastTileDropAnimEndV1(MyTile* tile);
    void onLastTileDropAnimEndV2(MyTile* tile);
    void playLandEffect();

    // --- line, area and cross specials (BoxBombs.cpp) ---
    // The action tag of a fruit's push in a blast's shock wave.
    static constexpr int kPushActionTag = 100;
    // Sets off the special on the tile; answers the effect's time.
    float clearBomb(MyTile* tile);
    // The end-of-level sweep: every special left on the board goes off, one after another.
    void clearBombInBox(float dt);
    void explodeAtTile(MyTile* tile, BombType type);
    void explodeEffect(MyTile* cell, MyTile* centre, BombType kind);
    void shakeBox();

    // --- colour bombs and combinations (BoxColorBomb.cpp) ---
    // The swap check before the run analysis: `handled` when the move is taken over here; the
    // answer is the delay before clearBombs() must run, 0 to go on with the run analysis.
    float checkColorBomb(MyTile* first, MyTile* second, bool& handled);
    void genLightning(MyTile* from, MyTile* to);
    void addColorBombEffect(float delay, MyTile* tile);
    void addClearAllEffect(MyTile* first, MyTile* target);
    void onClearAllEffctEnd(MyTile* first, MyTile* second);
    float clearColorBomb(MyTile* tile);
    void onColorEffect();

    // --- the obstruction steps the chain calls ---
    void clearAllSurroundings(float delay);
    void clearAllSurroundingWithDelay(float delay);
    float affectTile(MyTile* tile);
    void genAllObstructWithDelay(float dt);
    float machineChanged(ObstructType type, MyTile* tile);
    void checkIsDirtyFruit(float dt);
    float dealWithMonsterGen();
    void checkAnimalReachedExit();
    // Ends of a machine's shot: the ice block landed (the fruit it covers goes), a thrown
    // fruit landed on `target` (which takes its picture and kind).
    void onObstructJumpAnimEndV1(Candy* candy);
    void onObstructJumpAnimEndV2(Candy* flying, Candy* target);
    // Posts "CandySumChanged" for a piece the board counts itself (the flower), at a position
    // in the board image's space.
    void updateCandySum(int candyType, int sum, const ze::Vec2& boardPosition);

    // --- move search, hints, shuffle, level end and bonus (BoxLevelEnd.cpp) ---
    // Failed shuffle attempts after which the level is failed.
    static constexpr int kShuffleAttempts = 1000;
    // In the timed modes each bonus special takes this many seconds off the clock.
    static constexpr int kBonusSecondsPerSpecial = 5;
    // The move search: sets the hint, starts the hint timer and unlocks the board when a move
    // exists, else shuffles.
    bool isHaveAnyMatched(float dt);
    // The same search without a shuffle (the board stays locked when there is no move).
    bool simulateHaveAnyMatched();
    bool isExistMatchedByChangeTwoTiles(MyTile* a, MyTile* b);
    // Whether the board already holds a run (or a colour bomb or two specials side by side).
    bool isMatchedAtCurBox();
    void resortTiles(float dt);
    void addTipsTimer();
    void stopTipsTimer();
    void onTimerTick(float dt);
    bool checkCompleteLevel();
    void completeLevel();
    void crazyMode(float dt);
    void onCrazyModeEnd();
    void onCrazyModeChangeBomb(Candy* fruit);
    int getShuffleTries() const { return m_shuffleTries; }
    int getBonusBatch() const { return m_bonusBatch; }
    bool getBonusStarted() const { return m_bonusStarted; }

    // --- for the driver, tests and the level bot ---
    // The shuffle's failed attempts (above kShuffleAttempts: it gave up).
    void setShuffleTries(int tries) { m_shuffleTries = tries; }
    // The action tag of a piece's fall (its moves, landing and shake).
    static constexpr int kDropActionTag = 260;
    using MoveSpecial = ModelSpecial;
    using MoveInfo = ModelMove;
    // Every swap the board accepts as it lies (a run, a colour bomb or two specials swapped
    // together, an animal brought onto an exit), in the move search's pair order, with
    // the cells its analysis would clear and the specials it would leave, decided on a copy
    // of the model (nothing changes, nothing plays).
    std::vector<MoveInfo> listMoves();
    // The board as plain values (BoardModel.h): cells, pieces, specials and obstructions.
    BoardModel toModel() const;
    // Whether a step of the board is waiting on a timer (not the hint timer).
    bool hasPendingStep();
    // Whether a piece is still on its drop path (moving, landing or shaking).
    bool hasMovingPiece() const;
    ze::Set* getSurroundingTiles() const { return m_surroundingTiles; }
    int getPraiseCount() const { return m_praiseCount; }
    int getComboCount() const { return m_comboCount; }
    bool getMonsterHit() const { return m_monsterHit; }

  protected:
    Box() = default;

    ze::Rect m_rect;
    ze::Array* m_content = nullptr;  // retained
    bool m_isLocked = false;
    GameState m_gameState = StatePlaying;
    BoardHost* m_layer = nullptr;             // not retained
    ze::Set* m_readyToRemoveTiles = nullptr;  // retained
    int m_praiseCount = 0;
    int m_comboCount = 0;
    ze::Sprite* m_boxBgImage = nullptr;
    ze::ClipNode* m_fruitLayer = nullptr;  // a child of the image, not retained
    int m_boxWidth = 0, m_boxHeight = 0;
    int m_gameMode = 0;
    unsigned m_numberOfColours = 0;
    ze::Set* m_surroundingTiles = nullptr;  // retained
    bool m_monsterAlive = true;
    bool m_monsterHit = false;
    bool m_bonusStarted = false;
    int m_bonusBatch = 0;
    int m_shuffleTries = 0;
    ze::Array* m_bonusTiles = nullptr;  // retained
    ze::Set* m_lineHitTiles = nullptr;  // retained
    bool m_animalGenerated = false;
    int m_animalsToGenerate = 0;
    int m_animalInterval = 0;
    int m_movesSinceAnimal = 0;

    int m_drawLimitHits = 0;
    // Cells struck to be cleared after a delay whose clear has not come yet; while any is
    // pending the cascade check does not let the board rest.
    int m_pendingClears = 0;
    // The cascade check found nothing to do while a struck cell was still to be cleared: the
    // clear runs the fall again.
    bool m_restDeferred = false;

  private:
    friend struct BoxGrid;
    // Runs `step` after `delay` seconds on the board's scheduler under `key` (a pending step
    // of the same key is replaced); at once when `delay` is not positive, unless `scheduled`
    // (then in the next frame).
    void runStepAfter(const std::string& key, float delay, std::function<void()> step,
                      bool scheduled = false);
    bool isFruitTile(MyTile* tile) const;
    bool holdsPiece(MyTile* tile) const;
    bool isFruitOfKind(MyTile* tile, int kind) const;
    bool isSuitableForSpecial(MyTile* tile) const;
    void addRunCellWithSurroundings(MyTile* tile);
    void addSurroundingsOf(MyTile* tile);
    void scanLineForRuns(bool rows);
    void makeSpecialAt(MyTile* tile, BombType type, bool staysMarked);
    void forEachFruitCell(const std::function<void(MyTile*)>& fn);
    float appendFallMoves(std::vector<ze::FiniteTimeAction*>& actions, ze::Array* waypoints,
                          int fromRow);
    bool landsAsGrassGoal(MyTile* destination, Candy* piece) const;
    void runDropActions(Candy* piece, std::vector<ze::FiniteTimeAction*>& actions);
    void playPraise();
    int remainingLimit() const;
    void showBonusBanner();
    void showShuffleBanner();
    ze::Sprite* addBanner(const char* name, bool fitWidth, const std::function<void()>& atEnd,
                          float linger);
    void blastArea(const std::vector<std::pair<int, int>>& cells, float cellDelay,
                   BombType clearedRowKind, BombType clearedColumnKind, int rowCells);
    bool findMove();
    int bonusMovesLeft() const;
    void useBonusMove(bool all);
    bool isBonusCandidate(MyTile* tile) const;
    void enterBonus();
    void flyBonusStar(MyTile* tile);
    void openResult(LevelResult result, LevelEndReason reason);

    static void emptySet(ze::Set* set);

    std::set<std::string> m_stepKeys;
    unsigned m_stepSerial = 0;
};
