#pragma once
// Layer: a full-screen node that can take touches (single-touch mode, with a priority and
// swallowing) and the back key. Touch and back-key registration follow the running state:
// enabled flags registered on onEnter, unregistered on onExit.

#include "engine/base/Touch.h"
#include "engine/nodes/Node.h"

namespace ze {

class Layer : public Node, public TouchDelegate, public KeypadDelegate {
  public:
    static constexpr int DEFAULT_TOUCH_PRIORITY = 0;

    static Layer* create();
    bool init() override;
    const char* getClassName() const override { return "Layer"; }

    virtual void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touchEnabled; }
    // Single-touch mode is the only mode; kept for readers of the game code.
    void setTouchMode(int mode) { (void)mode; }
    void setTouchPriority(int priority);
    int getTouchPriority() const { return m_touchPriority; }
    void setSwallowsTouches(bool on);
    bool isSwallowsTouches() const { return m_swallowsTouches; }
    // Override to register differently; called when touch handling turns on while running.
    virtual void registerWithTouchDispatcher();

    virtual void setKeypadEnabled(bool on);
    bool isKeypadEnabled() const { return m_keypadEnabled; }

    void onEnter() override;
    void onExit() override;
    ~Layer() override;

  protected:
    Layer() = default;
    bool m_touchEnabled = false;
    bool m_keypadEnabled = false;
    int m_touchPriority = DEFAULT_TOUCH_PRIORITY;
    bool m_swallowsTouches = true;
};

// A layer filled with one colour (RGBA); its opacity is the fill's alpha. Its colour and
// opacity do not cascade to its children (a dimmed backdrop keeps its dialog bright); turn
// cascading on to fade the whole layer.
class LayerColor : public Layer {
  public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);
    const char* getClassName() const override { return "LayerColor"; }

    void changeWidth(float w);
    void changeHeight(float h);
    void changeWidthAndHeight(float w, float h);
    void setBlendFunc(const BlendFunc& b) { m_blend = b; }
    const BlendFunc& getBlendFunc() const { return m_blend; }
    void draw(Renderer* renderer, const AffineTransform& nodeToWorld) override;

  protected:
    LayerColor() = default;
    BlendFunc m_blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

}  // namespace ze
