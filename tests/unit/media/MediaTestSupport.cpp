/*
 * Turns pictures and strings made in code into inputs for media tests, and collects what the
 * engine draws and logs. SetUp gives each test a fresh temporary folder, points the engine
 * singletons at it, installs an off-screen renderer and starts log capture; TearDown detaches the
 * capture and deletes the folder. The file writers and render depend on that state, so they work
 * only after SetUp has run. Captured lines sit in one list shared by the whole process, which
 * SetUp empties for each test.
 */
#include "MediaTestSupport.h"

#include <SDL_image.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/nodes/Node.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Random.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#include "tests/support/Singletons.h"

namespace mediatest {

using namespace ze;

namespace {
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
// The level is dropped, so tests can match on the text alone. The line is copied into the list and
// stays valid after the call.
void captureLog(LogLevel, const char* line) {
    logLines().emplace_back(line);
}
}  // namespace

Color4B pixelAt(SDL_Surface* s, int x, int y) {
    // A null surface or a point outside it gives transparent black, so a check against an opaque
    // colour fails instead of reading stray memory.
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return Color4B(0, 0, 0, 0);
    // Rows are pitch bytes apart, which can be more than w * 4. The x * 4 step holds only for
    // surfaces with 4 bytes per pixel.
    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    Uint8 r, g, b, a;
    SDL_GetRGBA(*reinterpret_cast<const Uint32*>(p), s->format, &r, &g, &b, &a);
    return Color4B(r, g, b, a);
}

// The tolerance is inclusive and applies to each channel alone: with 8, 247 matches 255 but 246
// does not.
bool near(Color4B a, Color4B b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

std::string describe(Color4B c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return buf;
}

std::string pngBytes(int w, int h, const PixelFn& fn) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = fn(x, y);
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            *reinterpret_cast<Uint32*>(p) = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
        }
    std::string out;
    SDL_RWops* rw = SDL_RWFromFP(tmpfile(), SDL_TRUE);
    // The 0 keeps the stream open after saving, so its position gives the file's length and the
    // bytes can be read back after rewinding. On failure the result stays empty.
    if (rw && IMG_SavePNG_RW(s, rw, 0) == 0) {
        Sint64 size = SDL_RWtell(rw);
        out.resize(static_cast<size_t>(size));
        SDL_RWseek(rw, 0, RW_SEEK_SET);
        SDL_RWread(rw, out.data(), 1, out.size());
    }
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

std::string gzipBytes(const std::string& data) {
    z_stream z{};
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // One deflate call must finish the whole stream, so the buffer starts at the worst-case size
    // and is cut to total_out afterwards.
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string base64(const std::string& data) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Writing the test as i + 2 < size avoids unsigned wrap-around for inputs under three bytes.
    // "Man" gives the indices 19, 22, 5, 46, that is "TWFu".
    for (; i + 2 < data.size(); i += 3) {
        uint32_t v = (static_cast<uint8_t>(data[i]) << 16) |
                     (static_cast<uint8_t>(data[i + 1]) << 8) | static_cast<uint8_t>(data[i + 2]);
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += a[(v >> 6) & 63];
        out += a[v & 63];
    }
    // One byte left over fills two characters and needs two pads: "M" becomes "TQ==". Two bytes
    // left over fill three: "Ma" becomes "TWE=".
    if (i + 1 == data.size()) {
        uint32_t v = static_cast<uint8_t>(data[i]) << 16;
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        uint32_t v =
            (static_cast<uint8_t>(data[i]) << 16) | (static_cast<uint8_t>(data[i + 1]) << 8);
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += a[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

void MediaTest::SetUp() {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/zmedia-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    testsupport::resetSingletons();
    FileUtils::getInstance()->setResourceRoot(m_dir);
    FileUtils::getInstance()->setSearchPaths({});
    Director::getInstance()->reset();
    Director::getInstance()->setRenderer(Renderer::createOffscreen(kScreen, kScreen));
    Random::getInstance()->seed(1234);
    logLines().clear();
    setLogSink(&captureLog);
}

void MediaTest::TearDown() {
    setLogSink(nullptr);
    testsupport::resetSingletons();
    // With an error code, remove_all reports a failed cleanup without throwing.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

// Creates missing parent folders, so rel may be nested, and replaces an existing file. Binary mode
// keeps the bytes unchanged.
void MediaTest::writeFile(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
    std::ofstream(path(rel), std::ios::binary) << content;
}

void MediaTest::writePng(const std::string& rel, int w, int h, const PixelFn& fn) const {
    writeFile(rel, pngBytes(w, h, fn));
}

Renderer* MediaTest::renderer() const {
    return Director::getInstance()->getRenderer();
}

Surface MediaTest::render(Node* node, Color4B background) const {
    Renderer* r = renderer();
    // Set on every call, so no earlier view carries over. World y = 56 lands at 256 − 56 = 200
    // from the top.
    r->setViewTransform(AffineTransform{1, 0, 0, -1, 0, static_cast<float>(kScreen)});
    r->clear(background);
    // A null node leaves just the background.
    if (node) node->visit(r, AffineTransform::identity());
    return Surface(r->readPixels());
}

// Matches a substring of any line captured since SetUp or the last clearLog.
bool MediaTest::logged(const std::string& fragment) const {
    for (const std::string& l : logLines())
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

void MediaTest::clearLog() {
    logLines().clear();
}

}  // namespace mediatest
