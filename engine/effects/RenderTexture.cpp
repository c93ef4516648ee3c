/*
 * Lets nodes be drawn into an off-screen texture, which is then shown through a flipped sprite or
 * written out as a PNG. Initialisation makes the texture first and the sprite on top of it. Both
 * begin calls go through start(), which opens the texture as the renderer's target; visitNode()
 * then draws with that renderer until end() closes the target. The m_drawing flag ties these
 * together: while it is set, a second begin, saving and showing the sprite are all refused or
 * skipped.
 */
#include "engine/effects/RenderTexture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistGeometry.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace ze {

namespace {
constexpr int kMaxSide = 8192;

// A zero, negative or NaN scale falls back to 1, so pixel sizes and the view matrix never collapse
// to nothing.
float contentScale() {
    float s = Director::getInstance()->getContentScaleFactor();
    return s > 0 ? s : 1.f;
}

// NaN and both infinities give 0, so positive infinity does not become 255. Finite values are
// clamped, then rounded: 0.5 becomes 127.5 and so 128, and 2.0 becomes 255.
uint8_t toByte(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}
}  // namespace

RenderTexture* RenderTexture::create(int width, int height) {
    auto* rt = new RenderTexture();
    if (!rt->initWithWidthAndHeight(width, height)) {
        // Deleting is enough after a half-done initialisation, since the destructor releases
        // whichever of texture and sprite was made.
        delete rt;
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

RenderTexture::~RenderTexture() {
    // The target must be closed before the texture it draws into is released.
    if (m_drawing) end();
    if (m_sprite) m_sprite->release();
    if (m_texture) m_texture->release();
}

bool RenderTexture::initWithWidthAndHeight(int width, int height) {
    if (!Node::init()) return false;
    float cs = contentScale();
    int pw = static_cast<int>(std::lround(static_cast<float>(width) * cs));
    int ph = static_cast<int>(std::lround(static_cast<float>(height) * cs));
    // The upper limit is on pixels, not points: 5000 points at scale 2 are 10000 pixels and are
    // refused.
    if (width <= 0 || height <= 0 || pw > kMaxSide || ph > kMaxSide) {
        ZLOGE("RenderTexture: size %dx%d is not usable", width, height);
        return false;
    }
    Texture2D* tex = Texture2D::createEmpty(pw, ph);
    if (!tex) {
        ZLOGE("RenderTexture: no texture of %dx%d pixels", pw, ph);
        return false;
    }
    setRetained(m_texture, tex);
    m_pixelsWide = pw;
    m_pixelsHigh = ph;
    Sprite* sprite = Sprite::createWithTexture(tex);
    if (!sprite) return false;
    sprite->setFlipY(true);  // the texture holds the picture upside down
    setRetained(m_sprite, sprite);
    return true;
}

bool RenderTexture::start(bool clear, Color4B color) {
    if (m_drawing) {
        ZLOGW("RenderTexture: begin while already drawing; ignored");
        return false;
    }
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (!renderer) {
        ZLOGE("RenderTexture: no renderer");
        return false;
    }
    // World (x, y) → pixel column x, pixel row y: the first row is the bottom of the picture.
    float cs = contentScale();
    AffineTransform view{cs, 0, 0, cs, 0, 0};
    if (!renderer->beginTarget(m_texture, view, clear, color)) {
        ZLOGE("RenderTexture: the renderer cannot draw into the texture");
        return false;
    }
    // Remembered so that end() closes the target on the renderer that opened it. Both fields are
    // set only after beginTarget() succeeded, so a failed start leaves nothing to end.
    m_renderer = renderer;
    m_drawing = true;
    return true;
}

bool RenderTexture::begin() {
    return start(false, Color4B(0, 0, 0, 0));
}

bool RenderTexture::beginWithClear(float r, float g, float b, float a) {
    return start(true, Color4B(toByte(r), toByte(g), toByte(b), toByte(a)));
}

void RenderTexture::end() {
    if (!m_drawing) return;
    m_renderer->endTarget();
    m_drawing = false;
    m_renderer = nullptr;
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // When a drawing is already open the begin fails, and skipping end() keeps that outer drawing
    // open.
    if (beginWithClear(r, g, b, a)) end();
}

void RenderTexture::visitNode(Node* node) {
    if (!node) return;
    if (!m_drawing) {
        ZLOGW("RenderTexture: visitNode outside begin/end; ignored");
        return;
    }
    node->visit(m_renderer, AffineTransform::identity());
}

void RenderTexture::visit(Renderer* renderer, const AffineTransform& parentToWorld) {
    if (!m_visible) return;
    Node::visit(renderer, parentToWorld);
    // The sprite is not visited while drawing, because it would read the texture that is being
    // written. It is passed this node's world transform by hand.
    if (m_sprite && !m_drawing)
        m_sprite->visit(renderer, parentToWorld.concat(nodeToParentTransform()));
}

bool RenderTexture::saveToFile(const std::string& path) const {
    if (!m_texture || !m_texture->getSurface() || path.empty()) return false;
    if (m_drawing) {
        ZLOGW("RenderTexture: saveToFile while drawing; end() first");
        return false;
    }
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->isAbsolutePath(path) ? path : fu->getWritablePath() + path;
    SDL_Surface* src = m_texture->getSurface();
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return false;
    // A surface already in the right format is used directly, so converted may be src itself; the
    // later free has to tell the two apart.
    SDL_Surface* converted = src->format->format == SDL_PIXELFORMAT_RGBA32
                                 ? src
                                 : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    bool ok = converted != nullptr;
    if (ok && SDL_LockSurface(converted) == 0) {
        for (int y = 0; y < src->h; ++y) {
            // Rows are copied in reverse order to turn the picture upright: with height 4, output
            // row 0 comes from row 3. Each surface steps by its own pitch, since rows may be
            // padded beyond width times 4 bytes.
            const auto* from = static_cast<const uint8_t*>(converted->pixels) +
                               static_cast<size_t>(src->h - 1 - y) * converted->pitch;
            auto* to = static_cast<uint8_t*>(out->pixels) + static_cast<size_t>(y) * out->pitch;
            std::memcpy(to, from, static_cast<size_t>(src->w) * 4);
        }
        SDL_UnlockSurface(converted);
    } else {
        // Reached when either the conversion or the lock failed; the cleanup below still runs.
        ok = false;
    }
    if (converted && converted != src) SDL_FreeSurface(converted);
    std::string dir = directoryOf(full);
    if (ok && !dir.empty()) fu->createDirectories(dir);
    std::string why;
    if (ok && !savePngFile(out, full, &why)) {
        ZLOGE("RenderTexture: %s", why.c_str());
        ok = false;
    }
    SDL_FreeSurface(out);
    return ok;
}

}  // namespace ze
