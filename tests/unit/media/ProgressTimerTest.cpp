// The radial progress timer: the swept area in a screenshot against a per-pixel angle oracle,
// and the progress actions.

#include <cmath>

#include "MediaTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/ProgressTimer.h"

using namespace ze;
using namespace mediatest;

namespace {

constexpr int kSide = 100;  // picture size: on screen exactly 78..178 both ways
constexpr float kPi = 3.14159265358979f;

enum class Shape { Disc, Square };

bool insideShape(Shape shape, int x, int y) {
    if (shape == Shape::Square) return true;
    float dx = x + 0.5f - kSide / 2.f, dy = y + 0.5f - kSide / 2.f;
    return dx * dx + dy * dy <= 48.f * 48.f;
}

class ProgressTimerTest : public MediaTest {
  protected:
    ProgressTimer* makeTimer(Shape shape) {
        std::string file = shape == Shape::Disc ? "disc.png" : "square.png";
        writePng(file, kSide, kSide, [shape](int x, int y) {
            return insideShape(shape, x, y) ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 0, 0);
        });
        Sprite* s = Sprite::create(path(file));
        EXPECT_NE(s, nullptr);
        s->setFilter(TextureFilter::Nearest);
        ProgressTimer* t = ProgressTimer::create(s);
        t->setPosition(128, 128);
        return t;
    }
    // Screen pixels lit, and how many differ from the oracle: a pixel of the picture is swept
    // when its clockwise angle from 12 o'clock (counter-clockwise if reversed) is below the
    // percentage of a full turn.
    struct Count {
        int lit = 0, expected = 0, mismatched = 0, picture = 0;
    };
    Count measure(ProgressTimer* timer, float percent, bool reverse) {
        // The whole picture as the timer draws it (the same rasterizer, so that only the
        // sweep's edges can differ).
        timer->setReverseDirection(false);
        timer->setPercentage(100);
        Surface plain = render(timer);
        timer->setPercentage(percent);
        timer->setReverseDirection(reverse);
        Surface shot = render(timer);
        Count c;
        const int x0 = 128 - kSide / 2, y0 = 128 - kSide / 2;  // top-left in screen pixels
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                bool lit = pixelAt(shot.get(), x0 + x, y0 + y).r > 127;
                bool picture = pixelAt(plain.get(), x0 + x, y0 + y).r > 127;
                float dx = x + 0.5f - kSide / 2.f, dy = kSide / 2.f - (y + 0.5f);  // y up
                float a = std::atan2(reverse ? -dx : dx, dy);
                if (a < 0) a += 2 * kPi;
                bool want = picture && a < percent / 100.f * 2 * kPi;
                c.lit += lit;
                c.picture += picture;
                c.expected += want;
                c.mismatched += lit != want;
            }
        return c;
    }
};

}  // namespace

TEST_F(ProgressTimerTest, RadialSweepCoversTheRightFractionInTheRightPlace) {
    struct Case {
        float percent;
        bool reverse;
    };
    const Case cases[] = {{0, false},  {25, false}, {39, false}, {39, true},
                          {84, false}, {84, true},  {100, false}};
    for (Shape shape : {Shape::Disc, Shape::Square}) {
        RefPtr<ProgressTimer> timer = makeTimer(shape);
        int whole = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) whole += insideShape(shape, x, y);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (shape == Shape::Disc ? "disc " : "square ")
                                            << c.percent << (c.reverse ? "% reversed" : "%"));
            Count n = measure(timer.get(), c.percent, c.reverse);
            if (shape == Shape::Disc) {  // a disc's sector is the percentage of its area
                EXPECT_NEAR(n.expected, n.picture * c.percent / 100.f, whole * 0.01f + 4);
            }
            // Only pixels along the two edges of the sweep may disagree.
            EXPECT_LE(n.mismatched, 2 * kSide) << "lit " << n.lit << " expected " << n.expected;
            EXPECT_NEAR(n.lit, n.expected, whole * 0.01f + 8);
            // In whole, the picture's pixels (give or take its outline).
            EXPECT_NEAR(n.picture, whole, whole * 0.05f);
        }
    }
}

TEST_F(ProgressTimerTest, PercentageIsClamped) {
    RefPtr<ProgressTimer> timer = makeTimer(Shape::Square);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0);
    EXPECT_EQ(timer->getContentSize(), Size(kSide, kSide));
    const std::pair<float, float> cases[] = {{-5, 0}, {39, 39}, {150, 100}, {NAN, 0}};
    for (auto [in, out] : cases) {
        timer->setPercentage(in);
        EXPECT_FLOAT_EQ(timer->getPercentage(), out) << in;
    }
    timer->setPercentage(0);
    EXPECT_TRUE(timer->shownPolygon().empty());
    timer->setPercentage(50);
    EXPECT_FALSE(timer->shownPolygon().empty());
}

TEST_F(ProgressTimerTest, BarGrowsFromTheMidpoint) {
    RefPtr<ProgressTimer> timer = makeTimer(Shape::Square);
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(30);
    Surface shot = render(timer.get());
    // Left 30 % of the picture: screen x 78 .. 108.
    EXPECT_GT(pixelAt(shot.get(), 80, 128).r, 200);
    EXPECT_GT(pixelAt(shot.get(), 106, 90).r, 200);
    EXPECT_LT(pixelAt(shot.get(), 112, 128).r, 50);
    EXPECT_LT(pixelAt(shot.get(), 170, 128).r, 50);
}

TEST_F(ProgressTimerTest, ProgressActionsMoveThePercentage) {
    RefPtr<ProgressTimer> timer = makeTimer(Shape::Disc);
    timer->setPercentage(39);
    RefPtr<ProgressTo> to = ProgressTo::create(0.2f, 84);
    to->startWithTarget(timer.get());
    to->step(0.1f);
    EXPECT_NEAR(timer->getPercentage(), 61.5f, 0.01f);
    to->step(0.1f);
    EXPECT_NEAR(timer->getPercentage(), 84.f, 0.01f);
    EXPECT_TRUE(to->isDone());

    RefPtr<ProgressFromTo> fromTo = ProgressFromTo::create(1.f, 10, 50);
    fromTo->startWithTarget(timer.get());
    fromTo->step(0.25f);
    EXPECT_NEAR(timer->getPercentage(), 20.f, 0.01f);
    RefPtr<ProgressFromTo> back = fromTo->reverse();
    back->startWithTarget(timer.get());
    back->step(0.25f);
    EXPECT_NEAR(timer->getPercentage(), 40.f, 0.01f);
    RefPtr<ProgressTo> copy = to->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.2f);
}
