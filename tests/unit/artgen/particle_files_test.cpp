// The generated particle effects: every property list the game loads parses, carries every
// emitter key with a sane value, emits something, stops by itself unless it is a trail that
// its node removes, and has a texture that decodes both from its file and from the embedded
// copy.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Classes/resources/ResourceNames.h"
#include "generated_resources.h"

namespace {

namespace fs = std::filesystem;

// Effects that ride on a moving node and are removed with it: they may emit forever.
const std::set<std::string> kTrails = {"NewTail2.plist", "NewTail3.plist", "NewTailOut.plist",
                                       "jiantou.plist", "randomStar.plist"};

// Each key must be present in every effect as a <real> or <integer>, so adding a key here makes it
// mandatory for all of them. Integer-like settings such as emitterType and yCoordFlipped are also
// read through number(), which means that a <true/> element would be refused.
const char* const kNumberKeys[] = {"maxParticles",
                                   "duration",
                                   "particleLifespan",
                                   "particleLifespanVariance",
                                   "angle",
                                   "angleVariance",
                                   "emitterType",
                                   "gravityx",
                                   "gravityy",
                                   "speed",
                                   "speedVariance",
                                   "radialAcceleration",
                                   "radialAccelVariance",
                                   "tangentialAcceleration",
                                   "tangentialAccelVariance",
                                   "maxRadius",
                                   "maxRadiusVariance",
                                   "minRadius",
                                   "minRadiusVariance",
                                   "rotatePerSecond",
                                   "rotatePerSecondVariance",
                                   "sourcePositionx",
                                   "sourcePositiony",
                                   "sourcePositionVariancex",
                                   "sourcePositionVariancey",
                                   "startParticleSize",
                                   "startParticleSizeVariance",
                                   "finishParticleSize",
                                   "finishParticleSizeVariance",
                                   "rotationStart",
                                   "rotationStartVariance",
                                   "rotationEnd",
                                   "rotationEndVariance",
                                   "startColorRed",
                                   "startColorGreen",
                                   "startColorBlue",
                                   "startColorAlpha",
                                   "startColorVarianceRed",
                                   "startColorVarianceGreen",
                                   "startColorVarianceBlue",
                                   "startColorVarianceAlpha",
                                   "finishColorRed",
                                   "finishColorGreen",
                                   "finishColorBlue",
                                   "finishColorAlpha",
                                   "finishColorVarianceRed",
                                   "finishColorVarianceGreen",
                                   "finishColorVarianceBlue",
                                   "finishColorVarianceAlpha",
                                   "blendFuncSource",
                                   "blendFuncDestination",
                                   "yCoordFlipped"};

// The values accepted for both blendFuncSource and blendFuncDestination. The test converts the
// number to int before the lookup, so a fraction is cut off first.
const std::set<int> kBlendFactors = {0, 1, 768, 769, 770, 771, 772, 773, 774, 775, 776};

// One test instance per effect is made from each name returned here, in the order of the resource
// list.
std::vector<std::string> particleNames() {
    std::vector<std::string> names;
    for (const ResourceName& r : allResourceNames())
        if (r.kind == ResourceKind::Particle) names.push_back(r.name);
    return names;
}

// Collects 6 bits per character in acc and emits a byte as soon as 8 are waiting; `bits` counts
// those not yet emitted. For "QUI=", Q (16) and U (20) give 1044 with 12 bits, so 1044 >> 4 = 65
// is 'A' and 4 bits stay. I (8) brings them to 10, which yields 66, 'B'. The last 2 bits are
// dropped and '=' is skipped.
std::string unbase64(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : in) {
        const int v = value(c);
        if (v < 0) continue;  // padding and white space
        // Old bits run off the top of acc, which is well defined for an unsigned type. At most 12
        // low bits are still needed at any time, so nothing is lost.
        acc = acc << 6 | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// Inflates gzip or zlib data; empty on a format error.
std::string gunzip(const std::string& in) {
    // Zeroing the struct selects zlib's default allocator and states that no input is present yet,
    // both of which inflateInit2() reads.
    z_stream zs{};
    // 15 is the largest window size, and adding 32 makes zlib detect a gzip or zlib header by
    // itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return {};
    // next_in is not const in zlib's default declaration, though inflate() only reads from it. The
    // input string has to stay alive until the loop ends.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buf[16384];
    int rc = Z_OK;
    // Z_OK means that there was progress and more may follow. Truncated input ends the loop too,
    // since inflate() returns Z_BUF_ERROR once it can make no progress.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Appended before rc is tested, because the call that returns Z_STREAM_END can also
        // deliver data. An output of 20000 bytes arrives as 16384 and then 3616.
        out.append(buf, sizeof buf - zs.avail_out);
    }
    inflateEnd(&zs);
    // Output gathered before an error is discarded, so callers never see a partial result.
    return rc == Z_STREAM_END ? out : std::string();
}

// decodeImage() adds to opaquePixels instead of setting it, so the zero defaults matter: pass a
// fresh Picture for each image.
struct Picture {
    int w = 0, h = 0;
    int opaquePixels = 0;  // pixels with alpha above 1/2
};

// Decodes an image file's bytes; false when it is not a decodable image.
bool decodeImage(const std::string& bytes, Picture* out) {
    // The final 1 hands the stream to SDL_image, which closes it whether or not decoding succeeds.
    // The stream does not copy `bytes`, which therefore must outlive this call.
    SDL_Surface* s =
        IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!s) return false;
    // RGBA32 puts the bytes in memory as R, G, B, A on any byte order, which is why alpha can be
    // read at 4 * x + 3 below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the conversion result is checked, so the early return does not leak the source
    // surface.
    SDL_FreeSurface(s);
    if (!rgba) return false;
    out->w = rgba->w;
    out->h = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are pitch bytes apart, which may be more than 4 * w because of padding.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) out->opaquePixels += row[4 * x + 3] > 128 ? 1 : 0;
    }
    SDL_FreeSurface(rgba);
    return true;
}

// Loads the effect's property list afresh for each test. m_doc owns the XML tree, while m_root and
// m_entries hold only handles into it, so they are valid only as long as m_doc is neither reloaded
// nor destroyed.
class ParticleFile : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        const fs::path root = generated::resourcesRoot();
        ASSERT_FALSE(root.empty()) << "ZESTORIA_RESOURCES is not set";
        m_dir = root / "effect";
        m_root = generated::plistRoot(m_doc, m_dir / GetParam());
        // A fatal failure in SetUp() keeps the test body from running, so the tests can rely on
        // m_entries having been filled from a real <dict>.
        ASSERT_TRUE(m_root) << (m_dir / GetParam()) << " is missing or not a property list";
        m_entries = generated::dictEntries(m_root);
    }

    // The number under `key` (<real> or <integer>); NaN and a failure when absent or not one.
    double number(const char* key) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            ADD_FAILURE() << GetParam() << ": missing key " << key;
            return NAN;
        }
        const std::string type = it->second.name();
        if (type != "real" && type != "integer") {
            ADD_FAILURE() << GetParam() << ": " << key << " is a <" << type << ">, not a number";
            return NAN;
        }
        // An element without text gives NaN as well. NaN fails every ordered comparison, so a bad
        // value also fails the range checks of the tests.
        return it->second.text().as_double(NAN);
    }
    // Unlike number(), this reports nothing itself: an absent key and a value that is not a
    // <string> both give an empty string, which the caller has to check.
    std::string text(const char* key) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end() || std::string(it->second.name()) != "string") return {};
        return it->second.text().get();
    }

    fs::path m_dir;
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
    std::map<std::string, pugi::xml_node> m_entries;
};

TEST_P(ParticleFile, HasEveryEmitterKeyAsANumber) {
    // A missing key shows up twice, once from number() with the cause and once here, and the loop
    // goes on so that one run lists every bad key.
    for (const char* key : kNumberKeys)
        EXPECT_TRUE(std::isfinite(number(key))) << GetParam() << ": " << key;
    EXPECT_FALSE(text("textureFileName").empty()) << GetParam();
    EXPECT_FALSE(text("textureImageData").empty()) << GetParam();
}

TEST_P(ParticleFile, EmitterValuesAreSane) {
    const double maxParticles = number("maxParticles");
    const double life = number("particleLifespan");
    const double duration = number("duration");
    EXPECT_GT(maxParticles, 0) << GetParam();
    EXPECT_LE(maxParticles, 2000) << GetParam();
    EXPECT_GT(life, 0) << GetParam();
    // The shortest possible lifespan is the mean minus the variance: 1.0 with 1.2 gives -0.2 and
    // fails, while equal values give 0 and pass.
    EXPECT_GE(life - number("particleLifespanVariance"), 0)
        << GetParam() << ": lifespans can go negative";
    EXPECT_GT(number("startParticleSize"), 0) << GetParam();
    const double type = number("emitterType");
    EXPECT_TRUE(type == 0 || type == 1) << GetParam();
    EXPECT_TRUE(kBlendFactors.count(static_cast<int>(number("blendFuncSource")))) << GetParam();
    EXPECT_TRUE(kBlendFactors.count(static_cast<int>(number("blendFuncDestination"))))
        << GetParam();
    for (const char* key :
         {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha", "finishColorRed",
          "finishColorGreen", "finishColorBlue", "finishColorAlpha"}) {
        const double v = number(key);
        EXPECT_TRUE(v >= 0 && v <= 1) << GetParam() << ": " << key << " = " << v;
    }
    // Something must be visible at the start.
    EXPECT_GT(number("startColorAlpha") + number("startColorVarianceAlpha"), 0.2) << GetParam();

    if (kTrails.count(GetParam())) {
        // -1 is the only value accepted for endless emission; 0 and other negative durations fail
        // even for a trail.
        EXPECT_TRUE(duration == -1 || duration > 0) << GetParam() << ": duration " << duration;
    } else {
        // Self-removing effects must end, and emit at least a few particles before they do
        // (the emission rate is maxParticles / lifespan).
        ASSERT_GT(duration, 0) << GetParam() << " never stops emitting";
        EXPECT_LE(duration, 3) << GetParam();
        // With 20 particles, a lifespan of 2 and a duration of 0.5, the rate is 10 per second and
        // 5 particles are emitted, which just passes.
        EXPECT_GE(maxParticles / life * duration, 5) << GetParam() << " emits almost nothing";
    }
}

TEST_P(ParticleFile, TextureDecodesFromFileAndFromEmbeddedData) {
    const std::string file = text("textureFileName");
    ASSERT_FALSE(file.empty()) << GetParam();
    std::string bytes;
    // The texture name is resolved against the property list's own folder.
    ASSERT_TRUE(generated::readFile(m_dir / file, &bytes)) << "missing texture effect/" << file;
    Picture fromFile;
    ASSERT_TRUE(decodeImage(bytes, &fromFile)) << file << ": " << IMG_GetError();
    EXPECT_GE(fromFile.w, 8);
    EXPECT_EQ(fromFile.w, fromFile.h) << file;
    // The division is in integers: a 32x32 image gives 1024 / 50 = 20, so at least 21 opaque
    // pixels are needed.
    EXPECT_GT(fromFile.opaquePixels, fromFile.w * fromFile.h / 50)
        << file << " is nearly transparent";

    const std::string data = text("textureImageData");
    // Tested before decoding because gunzip() would accept zlib data as well. An absent key gives
    // an empty string, which also compares unequal.
    ASSERT_EQ(data.compare(0, 4, "H4sI"), 0) << GetParam() << ": embedded texture is not gzip data";
    const std::string png = gunzip(unbase64(data));
    ASSERT_FALSE(png.empty()) << GetParam() << ": embedded texture does not inflate";
    Picture embedded;
    ASSERT_TRUE(decodeImage(png, &embedded)) << GetParam() << ": " << IMG_GetError();
    // The two copies are compared by size and opaque pixel count, so their encoded bytes may
    // differ.
    EXPECT_EQ(embedded.w, fromFile.w);
    EXPECT_EQ(embedded.h, fromFile.h);
    EXPECT_EQ(embedded.opaquePixels, fromFile.opaquePixels);
}

INSTANTIATE_TEST_SUITE_P(AllEffects, ParticleFile, ::testing::ValuesIn(particleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Cuts at the first dot, so "NewTail2.plist" becomes "NewTail2".
                             return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
