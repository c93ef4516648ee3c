#pragma once
// A fruit, a colour bomb or an animal on the board: a sprite on the board image (z-order 3).
// Action tags: 250 pulses and shakes, 251 turning dirty, 252 turning clean.
// Sounds go through DataManager::playEffect; effects are added to the fruit's parent (the
// board image) at z-order 10 and remove themselves.

#include "Classes/board/BoardTypes.h"
#include "engine/nodes/Sprite.h"

namespace ze {
class LabelTTF;
}

class Candy : public ze::Sprite {
  public:
    static constexpr int kPulseTag = 250;
    static constexpr int kDirtyTag = 251;
    static constexpr int kCleanTag = 252;
    static constexpr int kValueLabelTag = 10;

    static Candy* create(CandyType type, BombType bomb, bool dirty);
    using ze::Sprite::init;
    virtual bool init(CandyType type, BombType bomb, bool dirty);
    virtual CandyType getCandyType() const { return m_candyType; }
    virtual void setCandyType(CandyType t) { m_candyType = t; }
    virtual BombType getBombType() const { return m_bombType; }
    virtual void setBombType(BombType b) { m_bombType = b; }
    virtual bool getIsDirty() const { return m_isDirty; }
    virtual void setIsDirty(bool d) { m_isDirty = d; }
    // The extra goal count shown on the value board (read back from its label).
    virtual int getCandyAdd() const;
    // 0 hides the value board; n > 0 shows it with a sound, a flash and a small pop. The
    // current value does nothing.
    virtual void setCandyAdd(int n);

    const char* getClassName() const override { return "Candy"; }

    // A clean fruit of another kind.
    void changeToOtherCandy(CandyType type);
    // Where its effects go: the board image for a piece on the board, else its parent.
    ze::Node* effectParent() const;
    // Bursts in its cell and goes away (removed from its parent after 0.12 s). The cell is
    // the one under the piece, within a board of `columns` × `rows` (its board's size; without
    // them, the current level's).
    void disappear();
    void disappear(int columns, int rows);
    // The special's sound and effects, then disappear() as an ordinary fruit.
    void explode();
    void explode(int columns, int rows);
    // Becomes a special in place (colour bomb: kind 7, turning; others: glow and the special's
    // picture for row, column and area bombs).
    void changeToBomb(BombType type, bool playSound);
    void changeToBombWithDelay(BombType type, float delay);
    void addLight();
    void light();
    // Pulses `times` times (0.4 s each way), or forever at 0.15 s each way when times <= 0.
    void shine(int times);
    void stopAnimation();
    void jump();
    // Kinds 0-5 without a special only.
    void dirtyFruit();
    void cleanFruit();

    ze::Sprite* getValueBoard() const { return m_valueBoard; }
    // The frame a resting candy of this kind, special and dirt shows.
    static std::string frameNameFor(int candyType, int bombType, bool dirty);

  protected:
    Candy() = default;
    void playEffect(const char* plist, float scale);

    CandyType m_candyType = Fruit0;
    BombType m_bombType = BombNone;
    bool m_isDirty = false;
    int m_candyAdd = 0;
    ze::Sprite* m_valueBoard = nullptr;    // child
    ze::LabelTTF* m_valueLabel = nullptr;  // child of the value board
};
