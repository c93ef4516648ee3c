#pragma once
// A cover under a fruit: ice (one or two layers), grass or dust. A sprite on the board image
// at z-order 1.

#include "Classes/board/BoardTypes.h"
#include "engine/nodes/Sprite.h"

class CoverItem : public ze::Sprite {
  public:
    // Null for a value that is not a cover.
    static CoverItem* create(CoverType type);
    // One layer goes: single ice is removed (counting one for the jelly goal and posting
    // "CandySumChanged" with type 20), double ice becomes single ice; grass and dust stay.
    virtual void disappear();
    using ze::Sprite::init;
    virtual bool init(CoverType type);
    virtual CoverType getCoverType() const { return m_coverType; }

    const char* getClassName() const override { return "CoverItem"; }
    static const char* frameNameFor(int coverType);  // null for no cover

  protected:
    CoverItem() = default;
    CoverType m_coverType = CoverNone;
};
