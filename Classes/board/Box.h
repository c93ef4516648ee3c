#pragma once
// The board: an invisible node of the play scene holding the grid of cells (MyTile), the
// board's phase and counters; every rule of play runs through timed actions and scheduled
// callbacks on it. The board image (the rendered frame of BoxBg) belongs to the play scene as
// its child; all fruits, covers, obstructions and effects of the board are the image's
// children, placed at cell centres in its space (convertToPosition).
//
// Cell (x, y) is content[x + y * boxWidth]; column 0 is at the left and row 0 at the bottom.
// The set-up lives in Box.cpp; the rules of play are split by concern into further files.

#include "Classes/board/BoardTypes.h"
#include "engine/2d/Node.h"
#include "engine/base/Types.h"

namespace ze {
class Array;
class Set;
class Sprite;
}  // namespace ze
class MyTile;
class PlayScene;

class Box : public ze::Node {
  public:
    static constexpr float kCellSize = 69.f;
    static constexpr float kMargin = 6.f;
    // Draws per cell before the first fill keeps a kind that completes a run.
    static constexpr int kMaxDraws = 51;

    // The integer argument is not used.
    static Box* create(const ze::Rect& rect, PlayScene* layer, int unused);
    ~Box() override;
    const char* getClassName() const override { return "Box"; }

    virtual bool init(const ze::Rect& rect, PlayScene* layer, int unused);
    virtual ze::Rect getRect() const { return m_rect; }
    virtual ze::Array* getContent() const { return m_content; }
    virtual void setContent(ze::Array* content);
    virtual bool getIsLocked() const { return m_isLocked; }
    virtual void setIsLocked(bool locked) { m_isLocked = locked; }
    virtual GameState getGameState() const { return m_gameState; }
    virtual void setGameState(GameState state) { m_gameState = state; }
    virtual PlayScene* getLayer() const { return m_layer; }
    virtual void setLayer(PlayScene* layer);
    virtual unsigned getScore() const { return m_score; }
    virtual void setScore(unsigned score) { m_score = score; }
    virtual int getRemainingStep() const { return m_remainingStep; }
    virtual void setRemainingStep(int step) { m_remainingStep = step; }
    virtual ze::Set* getReadyToRemoveTiles() const { return m_readyToRemoveTiles; }
    virtual void setReadyToRemoveTiles(ze::Set* tiles);
    virtual bool getIsTargetComplete() const { return m_isTargetComplete; }
    virtual void setIsTargetComplete(bool complete) { m_isTargetComplete = complete; }

    // The cell at column x, row y, or null outside the board.
    MyTile* getTile(int x, int y) const;
    // The centre of cell (x, y) in the board image's space.
    ze::Vec2 convertToPosition(int x, int y) const;
    ze::Sprite* getBoxBg() const { return m_boxBgImage; }
    ze::Sprite* getBoxBgImage() const { return m_boxBgImage; }
    int getBoxWidth() const { return m_boxWidth; }
    int getBoxHeight() const { return m_boxHeight; }
    unsigned getNumberOfColours() const { return m_numberOfColours; }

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

    // --- the rest of play ---
    // The cascade check.
    void haveMore(float dt);
    // The move search: unlocks the board when a move exists, else shuffles.
    bool isHaveAnyMatched(float dt);
    void addTipsTimer();
    void stopTipsTimer();
    // Sets off the marked specials, then clears the marked cells.
    void clearBombs();

  protected:
    Box() = default;

    ze::Rect m_rect;
    ze::Array* m_content = nullptr;  // retained
    bool m_isLocked = false;
    GameState m_gameState = StatePlaying;
    PlayScene* m_layer = nullptr;  // not retained
    unsigned m_score = 0;
    int m_remainingStep = 0;
    ze::Set* m_readyToRemoveTiles = nullptr;  // retained
    bool m_isTargetComplete = false;
    int m_praiseCount = 0;
    int m_comboCount = 0;
    ze::Sprite* m_boxBgImage = nullptr;
    int m_boxWidth = 0, m_boxHeight = 0;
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
};
