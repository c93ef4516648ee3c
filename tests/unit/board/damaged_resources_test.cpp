// Pieces whose pictures are missing from the resources: the piece is made all the same (the
// board stays whole) and the missing name is logged once, however often it is asked for.

#include "BoardTestSupport.h"
#include "Classes/board/Candy.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace {

std::vector<std::string> g_lines;
void keepLine(ze::LogLevel, const char* line) {
    g_lines.push_back(line);
}

class DamagedResources : public boardtest::BoardTest {};

TEST_F(DamagedResources, ACandyWithoutItsPictureStaysInPlayAndIsLoggedOnce) {
    auto* cache = ze::SpriteFrameCache::getInstance();
    const std::string name = "fruit_3_0.png";
    ze::RefPtr<ze::SpriteFrame> kept(cache->findSpriteFrame(name));
    ASSERT_TRUE(kept) << "the generated art has " << name;
    cache->removeSpriteFrameByName(name);

    g_lines.clear();
    ze::setLogSink(keepLine);
    std::vector<Candy*> made;
    for (int i = 0; i < 5; ++i) made.push_back(Candy::create(Fruit3, BombNone, false));
    Candy* other = Candy::create(Fruit1, BombNone, false);
    ze::setLogSink(nullptr);
    cache->addSpriteFrame(kept.get(), name);

    for (Candy* c : made) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getCandyType(), Fruit3);
        EXPECT_FLOAT_EQ(c->getContentSize().width, board::kCellSize);
    }
    ASSERT_NE(other, nullptr);
    size_t mentions = 0;
    for (const auto& line : g_lines)
        if (line.find("Sprite: unknown sprite frame '" + name + "'") != std::string::npos)
            ++mentions;
    EXPECT_EQ(mentions, 1u);
}

}  // namespace
