#pragma once
// Frame animations: an Animation is a list of sprite frames, each shown for a number of delay
// units (one unit = delayPerUnit seconds), played `loops` times; Animate is the timed action
// that plays one on a sprite. AnimationCache keeps animations by name.

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/nodes/Action.h"
#include "engine/nodes/SpriteFrame.h"

namespace ze {

class Array;
class Sprite;

class AnimationFrame : public Ref {
  public:
    static AnimationFrame* create(SpriteFrame* frame, float delayUnits);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    void setSpriteFrame(SpriteFrame* f) { m_frame = f; }
    float getDelayUnits() const { return m_delayUnits; }
    void setDelayUnits(float u) { m_delayUnits = u; }

  private:
    AnimationFrame() = default;
    RefPtr<SpriteFrame> m_frame;
    float m_delayUnits = 1;
};

class Animation : public Ref {
  public:
    static Animation* create();
    // Every frame shown for `delayPerUnit` seconds.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delayPerUnit = 0, unsigned loops = 1);
    // An Array of SpriteFrame (other objects are skipped).
    static Animation* createWithSpriteFrames(Array* frames, float delayPerUnit = 0,
                                             unsigned loops = 1);
    static Animation* create(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame);  // one delay unit; null is ignored
    // A frame from the sprite-frame cache; false (and a log line) when unknown.
    bool addSpriteFrameWithName(const std::string& frameName);
    // A whole picture file as one frame; false when it cannot be loaded.
    bool addSpriteFrameWithFileName(const std::string& fileName);
    void addFrame(AnimationFrame* frame);

    const std::vector<RefPtr<AnimationFrame>>& getFrames() const { return m_frames; }
    size_t getFrameCount() const { return m_frames.size(); }
    float getDelayPerUnit() const { return m_delayPerUnit; }
    void setDelayPerUnit(float d) { m_delayPerUnit = d; }
    float getTotalDelayUnits() const;
    // One loop, in seconds.
    float getDuration() const { return getTotalDelayUnits() * m_delayPerUnit; }
    unsigned getLoops() const { return m_loops; }
    void setLoops(unsigned loops) { m_loops = loops; }
    // When set, Animate puts the sprite's frame from before the animation back when it stops.
    bool getRestoreOriginalFrame() const { return m_restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool on) { m_restoreOriginalFrame = on; }

    Animation* clone() const;  // autoreleased; shares the frames

  private:
    Animation() = default;
    std::vector<RefPtr<AnimationFrame>> m_frames;
    float m_delayPerUnit = 0;
    unsigned m_loops = 1;
    bool m_restoreOriginalFrame = false;
};

// Plays an animation on a Sprite target. Frame i shows from the moment its preceding delay
// units have passed; the last frame stays at the end. Duration = one loop × loops.
class Animate : public ActionInterval {
  public:
    static Animate* create(Animation* animation);
    bool initWithAnimation(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return m_animation.get(); }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Animate* clone() const override;
    Animate* reverse() const override;  // the frames in the opposite order

  private:
    Animate() = default;
    RefPtr<Animation> m_animation;
    std::vector<float> m_splitTimes;  // start of each frame within a loop, 0..1
    int m_nextFrame = 0;
    unsigned m_executedLoops = 0;
    RefPtr<SpriteFrame> m_originalFrame;
};

// Animations by name. One shared instance.
class AnimationCache {
  public:
    static AnimationCache* getInstance();
    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;  // null when absent
    Animation* animationByName(const std::string& name) const { return getAnimation(name); }
    void removeAnimation(const std::string& name);
    void removeAllAnimations() { m_animations.clear(); }

  private:
    std::map<std::string, RefPtr<Animation>> m_animations;
};

}  // namespace ze
