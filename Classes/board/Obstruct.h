#pragma once
// An obstruction on a cell: cage, ice block, stones, fruit machines, the ice machine, the
// monster or the flower. A sprite on the board image at z-order 4.

#include "Classes/board/BoardTypes.h"
#include "engine/nodes/Sprite.h"

class Obstruct : public ze::Sprite {
  public:
    // Null for a value that is not an obstruction.
    static Obstruct* create(ObstructType type);
    // One hit: a double stone becomes a stone in place; every other kind sets its type to
    // ObstructNone and goes away (the monster through its vanishing frames).
    virtual void disappear();
    // Machines show the frame of their influencedCount (set by the board first); the flower
    // grows one stage per call up to three; other kinds do nothing.
    virtual void influencedBySurrounding();
    using ze::Sprite::init;
    virtual bool init(ObstructType type);
    // Removes the obstruction from its parent at the end of its vanishing animation.
    virtual void onDisappearAnimEnd();
    virtual ObstructType getBlockType() const { return m_blockType; }
    virtual void setBlockType(ObstructType t) { m_blockType = t; }
    virtual int getInfluencedCount() const { return m_influencedCount; }
    virtual void setInfluencedCount(int n) { m_influencedCount = n; }
    virtual bool getIsHard() const { return m_isHard; }
    virtual void setIsHard(bool h) { m_isHard = h; }

    const char* getClassName() const override { return "Obstruct"; }
    static const char* frameNameFor(int obstructType);  // first frame; null for none
    static bool isHardType(int obstructType);
    // The candy kind a fruit machine produces, or -1.
    static int machineCandyType(int obstructType);

  protected:
    Obstruct() = default;
    ObstructType m_blockType = ObstructNone;
    int m_influencedCount = 0;
    bool m_isHard = false;
};
