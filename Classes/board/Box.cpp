// Board set-up: the cells, the first fill without ready runs, the exits, the slide in and out,
// and the start of play.

#include "Classes/board/Box.h"

#include "Classes/board/BoxBg.h"
#include "Classes/board/Candy.h"
#include "Classes/board/CoverItem.h"
#include "Classes/board/MyTile.h"
#include "Classes/board/Obstruct.h"
#include "Classes/data/DataManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/nodes/ClipNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Random.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace {

// The value of a level grid at board cell (x, y): the file lists the top row first.
int gridValue(ze::Array* grid, int height, int x, int y) {
    // A missing grid, row or number reads as 0, the None value of each cell enumeration, so a
    // level without one of its grids still loads with nothing of that sort on the board.
    if (!grid) return 0;
    // In a level 9 rows high, y = 0 reads file row 8 and y = 8 reads file row 0. Callers must keep
    // y below height, since the index is unsigned.
    auto* row = grid->at<ze::Array>(static_cast<size_t>(height - 1 - y));
    auto* n = row ? row->at<ze::Number>(static_cast<size_t>(x)) : nullptr;
    return n ? n->intValue() : 0;
}

// The result is unsigned, so callers can take a remainder and get an index that is not negative.
uint32_t randomNumber() {
    return ze::Random::getInstance()->next();
}

}  // namespace

// The board comes back autoreleased: the caller has to add it to a parent or retain it. When init
// fails it is deleted at once, which the destructor can handle because the pointer fields start as
// null.
Box* Box::create(const ze::Rect& rect, BoardHost* layer, int unused) {
    Box* p = new Box();
    if (p->init(rect, layer, unused)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

// Stops the hint timer, then gives up the five retained containers. The host, the board image and
// the fruit layer are not released here, because the board holds them as plain pointers and the
// node tree owns the image and the layer.
Box::~Box() {
    stopTipsTimer();
    ze::setRetained<ze::Set>(m_surroundingTiles, nullptr);
    ze::setRetained<ze::Array>(m_content, nullptr);
    ze::setRetained<ze::Set>(m_readyToRemoveTiles, nullptr);
    ze::setRetained<ze::Array>(m_bonusTiles, nullptr);
    ze::setRetained<ze::Set>(m_lineHitTiles, nullptr);
}

// The new array has to follow the layout getTile reads: row by row from the bottom, m_boxWidth
// cells to a row.
void Box::setContent(ze::Array* content) {
    ze::setRetained(m_content, content);
}

// The host is not retained, so it has to outlive the board or be cleared here with null; set-up
// tests the pointer before using it.
void Box::setLayer(BoardHost* layer) {
    m_layer = layer;
}

unsigned Box::getScore() const {
    return DataManager::getInstance()->getLevelSession().getScore();
}

bool Box::getIsTargetComplete() const {
    return DataManager::getInstance()->getLevelSession().getGoalsMet();
}

// The flag is kept in the level session alone, so the board has no copy that could fall out of
// step.
void Box::setIsTargetComplete(bool complete) {
    DataManager::getInstance()->getLevelSession().setGoalsMet(complete);
}

void Box::setReadyToRemoveTiles(ze::Set* tiles) {
    ze::setRetained(m_readyToRemoveTiles, tiles);
}

// The order of the steps matters. The sizes come before the image and the cells, the image before
// initTiles, which hangs pieces on it, the fill before level 4's specials, which change fruits
// already placed, and initDrop last, as it counts the animal cells.
bool Box::init(const ze::Rect& rect, BoardHost* layer, int) {
    if (!ze::Node::init()) return false;
    DataManager* data = DataManager::getInstance();

    // 1. Fields.
    m_rect = rect;
    m_layer = layer;
    m_isLocked = false;
    m_gameState = StatePlaying;
    m_monsterAlive = true;
    // The grid starts empty and initTiles appends to it, so the cells' indices count from 0.
    ze::setRetained(m_content, ze::Array::create());
    ze::setRetained(m_readyToRemoveTiles, ze::Set::create());
    ze::setRetained(m_surroundingTiles, ze::Set::create());
    ze::setRetained(m_bonusTiles, ze::Array::create());
    ze::setRetained(m_lineHitTiles, ze::Set::create());

    // 2. Size.
    m_boxWidth = data->getBoxWidth();
    m_boxHeight = data->getBoxHeight();
    m_gameMode = data->getGameMode();
    ZLOG("Box:width = %d,height=%d", m_boxWidth, m_boxHeight);

    // 3. The board image, just left of the screen.
    BoxBg* bg = BoxBg::create();
    m_boxBgImage = bg ? bg->getSpriteFromLayer() : nullptr;
    // The code below uses the image without testing it, so an empty sprite of the same size stands
    // in when the frame is not drawn. For 9 × 9 cells that is 634 × 633 points, as boardImageSize
    // gives.
    if (!m_boxBgImage) {
        ZLOGE("the board frame could not be drawn; the board has no background");
        m_boxBgImage = ze::Sprite::create();
        m_boxBgImage->setContentSize(
            ze::Size(13 + m_boxWidth * board::kCellSize, 12 + m_boxHeight * board::kCellSize));
    } else {
        if (ze::Texture2D* texture = m_boxBgImage->getTexture())
            texture->setFilter(ze::TextureFilter::Nearest);
        m_boxBgImage->setFlipY(true);
    }
    // With a host the image is not the board's child, so moving the board node does not move the
    // picture; the slides therefore act on the image. Without a host the board itself takes it in.
    if (ze::Node* hostLayer = m_layer ? m_layer->getHostLayer() : nullptr)
        hostLayer->addChild(m_boxBgImage, 0);
    else
        addChild(m_boxBgImage, 0);
    // The height is already the final one, so moveToCenter slides the image sideways only.
    m_boxBgImage->setPosition(-rect.size.width / 2, rect.origin.y + rect.size.height / 2);
    // The cells' area: a piece falling in passes under the frame's top edge.
    m_fruitLayer =
        ze::ClipNode::create(ze::Rect(board::kMargin, board::kMargin, m_boxWidth * board::kCellSize,
                                      m_boxHeight * board::kCellSize));
    // Having the image's size and no offset of its own, the layer shares the image's coordinates,
    // and convertToPosition serves for both.
    m_fruitLayer->setContentSize(m_boxBgImage->getContentSize());
    m_boxBgImage->addChild(m_fruitLayer, board::kZCandy);

    // 4. Cells and the first fill.
    initTiles();

    // 5. Level 4's scripted specials.
    if (data->getCurLevel() == 4) {
        const std::pair<int, BombType> specials[] = {{4, BombHorn}, {5, BombRect}};
        for (const auto& [row, bomb] : specials) {
            // On a board too low for the row getTile answers null, and the level starts without
            // that special.
            MyTile* tile = getTile(3, row);
            if (tile && tile->getItemType() == ItemFruit && tile->getCandy())
                tile->getCandy()->changeToBomb(bomb, true);
            else
                ZLOGW("level 4 has no fruit at column 3, row %d for its special", row);
        }
    }

    // 6, 7.
    moveToCenter();
    initDrop();
    return true;
}

MyTile* Box::getTile(int x, int y) const {
    // Both coordinates are tested, not just the index: on a board 9 wide, (-1, 1) would give index
    // 8, which is the last cell of row 0.
    if (x < 0 || y < 0 || x >= m_boxWidth || y >= m_boxHeight || !m_content) return nullptr;
    return m_content->at<MyTile>(static_cast<size_t>(x + y * m_boxWidth));
}

void Box::addEnteringPiece(ze::Node* piece, int z) {
    // Without a fruit layer the piece goes straight onto the image, where nothing clips it.
    if (!piece) return;
    if (m_fruitLayer)
        m_fruitLayer->addChild(piece, z);
    else if (m_boxBgImage)
        m_boxBgImage->addChild(piece, z);
}

void Box::settlePiece(ze::Node* piece) {
    // A piece that is not on the fruit layer is left alone, so settling the same piece twice does
    // no harm.
    if (!piece || !m_fruitLayer || !m_boxBgImage || piece->getParent() != m_fruitLayer) return;
    // The layer shares the image's space: the piece keeps its place, its z and its actions.
    ze::RefPtr<ze::Node> keep(piece);
    const int z = piece->getZOrder();
    // The layer may hold the last reference, so `keep` carries the piece from one parent to the
    // other. The false argument keeps its actions from being cleaned up with the removal.
    m_fruitLayer->removeChild(piece, false);
    m_boxBgImage->addChild(piece, z);
}

ze::Vec2 Box::convertToPosition(int x, int y) const {
    // Cell (0, 0) has its centre at (40.5, 40.5), and cell (3, 4) at (6 + 3.5 × 69, 6 + 4.5 × 69)
    // = (247.5, 316.5).
    double cx = board::kMargin + (x + 0.5) * board::kCellSize;
    double cy = board::kMargin + (y + 0.5) * board::kCellSize;
    return ze::Vec2(static_cast<float>(cx), static_cast<float>(cy));
}

void Box::initTiles() {
    ZLOG("init Tiles");
    ze::Dictionary* level = DataManager::getInstance()->getCurLevelConfig();
    if (!level) return;
    ze::Array* bg = level->get<ze::Array>("tile_bg");
    ze::Array* candy = level->get<ze::Array>("tile_candy");
    m_numberOfColours = static_cast<unsigned>(level->intForKey("numberOfColours"));
    // A missing limit is only logged; the set-up goes on.
    if (!level->objectForKey("Limit")) ZLOGE("Limit cannot be NULL!");
    m_shuffleTries = 0;

    // Rows have to be the outer loop: cells are appended in the order visited, and getTile expects
    // cell (x, y) at x + y * m_boxWidth.
    for (int y = 0; y < m_boxHeight; ++y) {
        for (int x = 0; x < m_boxWidth; ++x) {
            auto type = static_cast<TileType>(gridValue(bg, m_boxHeight, x, y));
            MyTile* tile =
                MyTile::create(ze::Vec2(static_cast<float>(x), static_cast<float>(y)), type);
            if (tile) tile->setBoardSize(m_boxWidth, m_boxHeight);
            if (type == TileExit) {
                ze::Sprite* marker = ze::Sprite::createWithSpriteFrameName("exitIndict.png");
                if (marker) {
                    ze::Vec2 c = convertToPosition(x, y);
                    // Half a cell below the centre is the cell's bottom edge; the further half of
                    // the marker's height puts the marker just under the cell instead of over it.
                    marker->setPosition(
                        c.x, c.y - board::kCellSize / 2 - marker->getContentSize().height * 0.5f);
                    m_boxBgImage->addChild(marker);
                    // One pulse takes two seconds: down to opacity 125, then back to 255.
                    marker->runAction(ze::RepeatForever::create(ze::Sequence::create(
                        {ze::FadeTo::create(1.0f, 125), ze::FadeTo::create(1.0f, 255)})));
                }
            }
            m_content->addObject(tile);
            tile->setItemType(static_cast<ItemType>(gridValue(candy, m_boxHeight, x, y)));
        }
    }
    initCandys();
}

// Fills the board from the bottom left, row by row. A new fruit thus needs comparing only with
// those to its left and below, because the cells above and to the right are still empty.
void Box::initCandys() {
    ZLOG("init Candys");
    DataManager* data = DataManager::getInstance();
    ze::Dictionary* level = data->getCurLevelConfig();
    if (!level) return;
    ze::Array* bgGrid = level->get<ze::Array>("tile_bg");
    ze::Array* jellyGrid = level->get<ze::Array>("tile_jelly");
    ze::Array* candyGrid = level->get<ze::Array>("tile_candy");
    ze::Array* lockGrid = level->get<ze::Array>("tile_lock");
    m_numberOfColours = static_cast<unsigned>(level->intForKey("numberOfColours"));
    int mode = m_gameMode;
    m_shuffleTries = 0;
    m_drawLimitHits = 0;
    // A level with no colour count is filled with kind 0 alone, which avoids a remainder by zero;
    // the draw limit then ends the redraws.
    const unsigned colours = m_numberOfColours ? m_numberOfColours : 1;

    for (int y = 0; y < m_boxHeight; ++y) {
        for (int x = 0; x < m_boxWidth; ++x) {
            int bg = gridValue(bgGrid, m_boxHeight, x, y);
            int item = gridValue(candyGrid, m_boxHeight, x, y);
            int cover = gridValue(jellyGrid, m_boxHeight, x, y);
            int lock = gridValue(lockGrid, m_boxHeight, x, y);
            MyTile* tile = getTile(x, y);
            // A hole gets no piece, cover or obstruction, whatever the other grids say.
            if (bg == 0 || !tile) continue;
            ze::Vec2 centre = convertToPosition(x, y);

            // A cell of ItemNone passes both branches without a piece but still gets its cover and
            // obstruction below.
            if (item == ItemFruit) {
                int k = static_cast<int>(randomNumber() % colours);
                int draws = 1;
                // The first draw counts, so a cell has at most kMaxDraws draws. Without the limit
                // a cell where each available kind completes a run would loop forever.
                while (isMatchedForeCandy(k, x, y) && draws < kMaxDraws) {
                    k = static_cast<int>(randomNumber() % colours);
                    ++draws;
                }
                // The count alone does not show a failure, since the 51st draw may have found a
                // fitting kind; the kind is therefore tested again.
                if (draws == kMaxDraws && isMatchedForeCandy(k, x, y)) {
                    ++m_drawLimitHits;
                    ZLOGW("init Candys: no kind without a run at %d,%d after %d draws; kept %d", x,
                          y, kMaxDraws, k);
                }
                // In mode 5 one fruit in eight on average starts dirty, but never Fruit6. The
                // tests stop early, so other modes take no extra number from the generator.
                bool dirty = mode == 5 && k != Fruit6 && randomNumber() % 8 == 0;
                Candy* c = Candy::create(static_cast<CandyType>(k), BombNone, dirty);
                tile->setCandy(c);
                c->setPosition(centre);
                m_boxBgImage->addChild(c, board::kZCandy);
            } else if (item == ItemAnimal) {
                Candy* c = Candy::create(AnimalCandy, BombNone, false);
                tile->setCandy(c);
                c->setPosition(centre);
                m_boxBgImage->addChild(c, board::kZCandy);
            }

            tile->setCoverType(static_cast<CoverType>(cover));
            if (cover != 0) {
                if (CoverItem* ci = CoverItem::create(static_cast<CoverType>(cover))) {
                    tile->setCoverItem(ci);
                    // The cover lies under the fruit (z 1 against 3) and the obstruction over it
                    // (z 4).
                    m_boxBgImage->addChild(ci, board::kZCover);
                    ci->setPosition(centre);
                } else {
                    ZLOGW("init Candys: cover %d at %d,%d is not a cover", cover, x, y);
                    // The type was set before the node was made; taking it back keeps the cell
                    // from claiming a cover that has no node.
                    tile->setCoverType(CoverNone);
                }
            }
            tile->setObstructType(static_cast<ObstructType>(lock));
            if (lock != 0) {
                if (Obstruct* ob = Obstruct::create(static_cast<ObstructType>(lock))) {
                    tile->setObstruct(ob);
                    m_boxBgImage->addChild(ob, board::kZObstruct);
                    ob->setPosition(centre);
                } else {
                    ZLOGW("init Candys: obstruction %d at %d,%d is not an obstruction", lock, x, y);
                    tile->setObstructType(ObstructNone);
                }
            }
        }
    }
    ZLOG("initCandys end");
}

bool Box::isMatchedForeCandy(int k, int x, int y) const {
    // A cell "holds a fruit" when it is a cell with a fruit piece; a hole never holds one.
    auto fruitKind = [this](int cx, int cy, int* kind) {
        // Coordinates outside the board give a null tile and so count as holding no fruit.
        MyTile* t = getTile(cx, cy);
        if (!t || t->getTileType() == TileNone || t->getItemType() != ItemFruit || !t->getCandy())
            return false;
        *kind = t->getCandy()->getCandyType();
        return true;
    };
    // Two cells in one direction: a fruit of another kind next to it ends the check.
    auto runFrom = [&](int x1, int y1, int x2, int y2) {
        // With k = 2, neighbours 2 and 2 answer true, while a near 3 answers false at once. A near
        // cell without a fruit does not end the check: the far cell alone then decides.
        int kind = -1;
        if (fruitKind(x1, y1, &kind) && kind != k) return false;
        return fruitKind(x2, y2, &kind) && kind == k;
    };
    if (y > 1 && runFrom(x, y - 1, x, y - 2)) return true;
    // Columns 0 and 1 have no two cells to their left, just as rows 0 and 1 have no two below.
    if (x < 2) return false;
    return runFrom(x - 1, y, x - 2, y);
}

// Plans the animals that enter during play: how many are still to come and how many moves lie
// between them.
void Box::initDrop() {
    DataManager* data = DataManager::getInstance();
    m_animalGenerated = false;
    m_animalsToGenerate = 0;
    if (ze::Array* targets = data->getCandyTarget()) {
        for (const auto& item : *targets) {
            auto* entry = dynamic_cast<ze::Dictionary*>(item.get());
            // Only the first animal goal in the list counts.
            if (entry && entry->intForKey("candyType") == AnimalCandy) {
                m_animalGenerated = true;
                m_animalsToGenerate = entry->intForKey("candyNum");
                break;
            }
        }
    }
    // Whole-number division over the full goal, before the animals already on the board are taken
    // off: 30 moves and 4 animals give 7. The test also prevents a division by zero, and without a
    // host the interval keeps its value.
    if (m_animalsToGenerate > 0 && m_layer)
        m_animalInterval = m_layer->getMoveLimit() / m_animalsToGenerate;
    m_movesSinceAnimal = 0;
    for (const auto& item : *m_content) {
        auto* tile = dynamic_cast<MyTile*>(item.get());
        // With a goal of 4 and one animal placed by the level, 3 remain. The count can fall below
        // zero when the level places more animals than its goal asks for.
        if (tile && tile->getTileType() != TileNone && tile->getItemType() == ItemAnimal)
            --m_animalsToGenerate;
    }
}

// Meant to run once per level: each run adds another 1 to the goal fruits lying on grass.
void Box::initCandyValue() {
    DataManager* data = DataManager::getInstance();
    for (const auto& item : *m_content) {
        auto* tile = dynamic_cast<MyTile*>(item.get());
        if (!tile || tile->getTileType() == TileNone || tile->getItemType() != ItemFruit) continue;
        Candy* candy = tile->getCandy();
        if (!candy) continue;
        // Only fruits that a goal asks for gain the extra count; on dust every fruit is dirtied,
        // goal or not.
        if (tile->getCoverType() == CoverGrass) {
            if (data->isFruitInTargets(candy)) candy->setCandyAdd(candy->getCandyAdd() + 1);
        } else if (tile->getCoverType() == CoverDust) {
            candy->dirtyFruit();
        }
    }
    // Comes after the loop so that the cascade check sees the fruits with their grass counts and
    // dirt already applied.
    haveMore(0);
}

void Box::moveToCenter() {
    ZLOG("Box::moveToCenter");
    if (!m_boxBgImage) return;
    // Fruits, covers and obstructions ride along as the image's children. The easing swings a
    // little past both ends of the slide.
    m_boxBgImage->runAction(ze::EaseBackInOut::create(
        ze::MoveTo::create(0.4f, ze::Vec2(m_rect.origin.x + m_rect.size.width / 2,
                                          m_rect.origin.y + m_rect.size.height / 2))));
}

void Box::moveToOutside() {
    ZLOG("Box::moveToOutside");
    if (!m_boxBgImage) return;
    float w = ze::Director::getInstance()->getWinSize().width;
    // The centre ends half a screen beyond the right edge: on a window 640 wide it stops at 960,
    // so a board no wider than the window is fully out of sight. The image is not removed, and
    // nothing is called when the slide ends.
    m_boxBgImage->runAction(ze::EaseBackInOut::create(
        ze::MoveTo::create(0.4f, ze::Vec2(1.5f * w, m_rect.origin.y + m_rect.size.height / 2))));
}

// Sets the flag and nothing more: running actions and scheduled steps go on. setIsLocked(false)
// opens the board again.
void Box::lock() {
    ZLOG("Box::lock");
    m_isLocked = true;
}
