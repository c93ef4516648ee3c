/*
 * Builds lists of timed sprite frames and plays them on a sprite. The factories and add methods of
 * Animation fill its frame list and drop nulls. Animate turns the delays into start fractions of
 * one loop; its update takes progress over all loops, works out the current loop and sets the
 * latest frame that is due. The cache maps names to animations and holds a reference to each.
 */
#include "engine/sprites/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/ReportOnce.h"
#include "engine/base/Value.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace ze {

// ---------------------------------------------------------------- AnimationFrame

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits) {
    if (!frame) return nullptr;
    auto* f = new AnimationFrame();
    f->m_frame = frame;
    // A negative delay would make the start times run backwards, so it counts as 0.
    f->m_delayUnits = delayUnits < 0 ? 0 : delayUnits;
    f->autorelease();
    return f;
}

// ---------------------------------------------------------------- Animation

Animation* Animation::create() {
    auto* a = new Animation();
    a->autorelease();
    return a;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delayPerUnit, unsigned loops) {
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->m_delayPerUnit = delayPerUnit;
    a->m_loops = loops;
    return a;
}

Animation* Animation::createWithSpriteFrames(Array* frames, float delayPerUnit, unsigned loops) {
    Animation* a = create();
    if (frames) {
        for (size_t i = 0; i < frames->count(); ++i) {
            if (auto* f = frames->at<SpriteFrame>(i))
                a->addSpriteFrame(f);
            else
                ZLOGW("Animation: array item %zu is not a sprite frame; skipped", i);
        }
    }
    a->m_delayPerUnit = delayPerUnit;
    a->m_loops = loops;
    return a;
}

Animation* Animation::create(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned loops) {
    Animation* a = create();
    for (AnimationFrame* f : frames) a->addFrame(f);
    a->m_delayPerUnit = delayPerUnit;
    a->m_loops = loops;
    return a;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (AnimationFrame* f = AnimationFrame::create(frame, 1)) m_frames.emplace_back(f);
}

bool Animation::addSpriteFrameWithName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        if (firstReport("animation frame:" + frameName))
            ZLOGW("Animation: frame '%s' is unknown; not added", frameName.c_str());
        return false;
    }
    addSpriteFrame(frame);
    return true;
}

bool Animation::addSpriteFrameWithFileName(const std::string& fileName) {
    Texture2D* tex = TextureCache::getInstance()->addImage(fileName);
    if (!tex) {
        ZLOGW("Animation: picture '%s' cannot be loaded; not added", fileName.c_str());
        return false;
    }
    Rect r(0, 0, static_cast<float>(tex->getPixelsWide()),
           static_cast<float>(tex->getPixelsHigh()));
    addSpriteFrame(SpriteFrame::create(tex, r));
    return true;
}

void Animation::addFrame(AnimationFrame* frame) {
    if (frame) m_frames.emplace_back(frame);
}

float Animation::getTotalDelayUnits() const {
    float total = 0;
    for (const auto& f : m_frames) total += f->getDelayUnits();
    return total;
}

// Copies the references, not the frames: adding a frame to the copy leaves the source alone, but
// setDelayUnits on a shared frame shows in both.
Animation* Animation::clone() const {
    Animation* a = create();
    a->m_frames = m_frames;
    a->m_delayPerUnit = m_delayPerUnit;
    a->m_loops = m_loops;
    a->m_restoreOriginalFrame = m_restoreOriginalFrame;
    return a;
}

// ---------------------------------------------------------------- Animate

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        ZLOGW("Animate: no animation given");
        return nullptr;
    }
    auto* a = new Animate();
    if (!a->initWithAnimation(animation)) {
        delete a;
        return nullptr;
    }
    a->autorelease();
    return a;
}

Animate::~Animate() = default;

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) return false;
    // A loop count of 0 plays as 1. Three units of 0.1 s with 2 loops last 0.6 s.
    unsigned loops = std::max(1u, animation->getLoops());
    if (!initWithDuration(animation->getDuration() * static_cast<float>(loops))) return false;
    m_animation = animation;
    m_splitTimes.clear();
    float total = animation->getTotalDelayUnits();
    float acc = 0;
    // Each frame starts where the delays before it end: units 1, 2, 1 give starts 0, 0.25 and
    // 0.75. A total of 0 would divide by zero, so each start is then 0.
    for (const auto& f : animation->getFrames()) {
        m_splitTimes.push_back(total > 0 ? acc / total : 0.f);
        acc += f->getDelayUnits();
    }
    return true;
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_nextFrame = 0;
    m_executedLoops = 0;
    m_originalFrame = nullptr;
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        if (m_animation->getRestoreOriginalFrame()) m_originalFrame = sprite->displayFrame();
    } else if (target) {
        ZLOGW("Animate: the target is not a sprite; nothing will be shown");
    }
}

void Animate::update(float t) {
    auto* sprite = castTo<Sprite>(m_target);
    if (!sprite || !m_animation) return;
    const auto& frames = m_animation->getFrames();
    if (frames.empty()) return;
    if (t < 0) t = 0;
    unsigned loops = std::max(1u, m_animation->getLoops());
    // At t = 1 the scaling below would give fraction 0, the start of a loop that does not exist.
    // So t stays 1, where the frames left are all due and the last one ends up shown.
    if (t < 1.f) {
        // With 3 loops, t = 0.5 becomes 1.5: loop 1, counted from 0, at fraction 0.5. Entering a
        // new loop rewinds m_nextFrame; without that, no frame would come due again.
        t *= static_cast<float>(loops);
        auto loopNumber = static_cast<unsigned>(t);
        if (loopNumber > m_executedLoops) {
            m_nextFrame = 0;
            m_executedLoops = loopNumber;
        }
        t = std::fmod(t, 1.f);
    } else if (m_executedLoops + 1 < loops) {
        // The last step jumped over whole loops: finish on the final loop.
        m_executedLoops = loops - 1;
        m_nextFrame = 0;
    }
    // Walks on from the first frame not yet passed and keeps the last one due, so a long step sets
    // just one frame. With starts 0, 0.25, 0.75 and t = 0.8 on a fresh loop, shown ends at 2. It
    // stays -1 when nothing new is due, and the sprite is left alone.
    int shown = -1;
    for (int i = m_nextFrame; i < static_cast<int>(frames.size()); ++i) {
        if (m_splitTimes[i] <= t) {
            shown = i;
            m_nextFrame = i + 1;
        } else {
            break;
        }
    }
    if (shown >= 0) sprite->setDisplayFrame(frames[shown]->getSpriteFrame());
}

void Animate::stop() {
    // Needs both the flag now and a frame saved at the start, so turning the flag on mid-run
    // restores nothing.
    if (m_animation && m_animation->getRestoreOriginalFrame() && m_originalFrame) {
        if (auto* sprite = dynamic_cast<Sprite*>(m_target))
            sprite->setDisplayFrame(m_originalFrame.get());
    }
    m_originalFrame = nullptr;
    ActionInterval::stop();
}

Animate* Animate::clone() const {
    // The copy gets its own Animation, so changing the loops or delay per unit of one does not
    // reach the other.
    return create(m_animation->clone());
}

Animate* Animate::reverse() const {
    std::vector<AnimationFrame*> frames;
    const auto& src = m_animation->getFrames();
    // Each frame keeps its own delay as the order turns: units 1, 2, 3 play as 3, 2, 1.
    for (auto it = src.rbegin(); it != src.rend(); ++it)
        frames.push_back(AnimationFrame::create((*it)->getSpriteFrame(), (*it)->getDelayUnits()));
    Animation* a =
        Animation::create(frames, m_animation->getDelayPerUnit(), m_animation->getLoops());
    a->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(a);
}

// ---------------------------------------------------------------- AnimationCache

AnimationCache* AnimationCache::getInstance() {
    static AnimationCache instance;
    return &instance;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    // An existing name gets the new animation in place of the old; null changes nothing.
    if (animation) m_animations[name] = animation;
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = m_animations.find(name);
    // The pointer is borrowed: a caller that keeps it beyond its removal from the cache needs a
    // reference of its own.
    return it == m_animations.end() ? nullptr : it->second.get();
}

void AnimationCache::removeAnimation(const std::string& name) {
    m_animations.erase(name);
}

}  // namespace ze
