#pragma once
// Asks whether to leave the level (tag 103 on the play scene; z-order 4 from the back key,
// 100 over the pause menu). It does not dim: its panel grows from the centre. Sure goes back
// to the map (the life the level took is not given back); close and cancel shrink it away.
// An optional close handler runs once it has shrunk away (the play scene restarts a timed
// level's clock there); leaving for the map runs none.

#include <functional>

#include "Classes/dialogs/DialogInfo.h"
#include "engine/nodes/Layer.h"

namespace ze {
class Sprite;
}

class QuitLayer : public ze::Layer, public DialogInfo {
  public:
    static constexpr int kTag = 103;
    static constexpr int kTagClose = 1, kTagSure = 2, kTagCancel = 3;  // menu items

    static QuitLayer* create();
    bool init() override;
    const char* getClassName() const override { return "QuitLayer"; }
    void onExit() override;
    bool ccTouchBegan(ze::Touch* touch, ze::Event* event) override;
    void keyBackClicked() override;

    template <class T>
    void setOnCloseSelector(T* target, void (T::*operation)()) {
        m_onClose = target && operation ? [target, operation] { (target->*operation)(); }
                                        : std::function<void()>();
    }
    bool hasCloseHandler() const { return static_cast<bool>(m_onClose); }

    void onClose(ze::Ref* sender);
    void onSure(ze::Ref* sender);

  protected:
    QuitLayer() = default;
    void shrink();

    ze::Sprite* m_pBg = nullptr;
    std::function<void()> m_onClose;
};
