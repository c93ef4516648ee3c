/*
 * Turns an emitter description into property-list XML and provides the two encodings used for the
 * embedded picture. emitterPlist feeds the fields one by one to a PlistWriter, which gathers key
 * and value lines in a string and wraps them in the document frame at the end. The picture must
 * arrive as finished text: PNG bytes go through gzipBytes first and base64 second, and
 * emitterPlist embeds the result unchanged. The functions share no state, so separate calls do not
 * affect each other.
 */
#include "tools/artgen/particles/Emitter.h"

#include <zlib.h>

#include <cstdio>

namespace artgen::particles {

namespace {

// Collects the entries of one flat dictionary in call order. Keys and strings go in without XML
// escaping, so they must not contain characters such as & or <; base64 text meets this.
class PlistWriter {
  public:
    void real(const char* key, double v) {
        char buf[64];
        // Six significant digits, with trailing zeros dropped: 0.1 gives "0.1", and 1234567 would
        // give "1.23457e+06".
        std::snprintf(buf, sizeof buf, "%.6g", v);
        entry(key, "<real>" + std::string(buf) + "</real>");
    }
    void integer(const char* key, long v) {
        entry(key, "<integer>" + std::to_string(v) + "</integer>");
    }
    void string(const char* key, const std::string& v) { entry(key, "<string>" + v + "</string>"); }
    // Writes four entries by adding the channel name to the prefix, so "startColor" gives
    // startColorRed, startColorGreen, startColorBlue and startColorAlpha.
    void colour(const char* prefix, const Rgba& c) {
        const std::string p(prefix);
        real((p + "Red").c_str(), c.r);
        real((p + "Green").c_str(), c.g);
        real((p + "Blue").c_str(), c.b);
        real((p + "Alpha").c_str(), c.a);
    }
    std::string finish() const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n" +
               m_body + "</dict>\n</plist>\n";
    }

  private:
    void entry(const char* key, const std::string& value) {
        m_body += "\t<key>";
        m_body += key;
        m_body += "</key>\n\t";
        m_body += value;
        m_body += "\n";
    }
    std::string m_body;
};

}  // namespace

// Even empty input yields a gzip header and trailer, so an empty result can only mean failure.
std::string gzipBytes(const std::string& data) {
    z_stream zs{};
    // 15 window bits + 16 selects the gzip wrapper (header with zero time stamp).
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case size for this stream's settings, so the single deflate
    // call below has room to finish; the string is cut to the real length afterwards.
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    // zlib's input pointer is not const, but deflate only reads through it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // Anything but Z_STREAM_END means the stream is incomplete, and the partial output is dropped.
    return rc == Z_STREAM_END ? out : std::string();
}

// Cuts each group of three bytes into four 6-bit indexes. "Man" is 0x4D616E, which splits into 19,
// 22, 5 and 46 and gives "TWFu".
std::string base64(const std::string& data) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as `i + 2 < size` because `size - 2` would wrap round for inputs shorter than two
    // bytes.
    for (; i + 2 < data.size(); i += 3) {
        // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over the
        // other bits.
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left over gives two characters and two pads: "M" becomes "TQ==". Two left over give
    // three and one pad: "Ma" becomes "TWE=".
    if (i + 1 == data.size()) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Writes the gravity and the radial fields whatever emitterType says, so the set of keys is the
// same for every emitter.
std::string emitterPlist(const Emitter& e, const std::string& textureData) {
    PlistWriter w;
    w.string("configName", e.name);
    w.integer("maxParticles", e.maxParticles);
    w.real("duration", e.duration);
    w.real("particleLifespan", e.lifespan);
    w.real("particleLifespanVariance", e.lifespanVariance);
    w.real("angle", e.angle);
    w.real("angleVariance", e.angleVariance);
    w.integer("emitterType", e.emitterType);
    w.real("gravityx", e.gravityX);
    w.real("gravityy", e.gravityY);
    w.real("speed", e.speed);
    w.real("speedVariance", e.speedVariance);
    w.real("radialAcceleration", e.radialAccel);
    w.real("radialAccelVariance", e.radialAccelVariance);
    w.real("tangentialAcceleration", e.tangentialAccel);
    w.real("tangentialAccelVariance", e.tangentialAccelVariance);
    w.real("maxRadius", e.maxRadius);
    w.real("maxRadiusVariance", e.maxRadiusVariance);
    w.real("minRadius", e.minRadius);
    w.real("minRadiusVariance", e.minRadiusVariance);
    w.real("rotatePerSecond", e.rotatePerSecond);
    w.real("rotatePerSecondVariance", e.rotatePerSecondVariance);
    w.real("sourcePositionx", 0);
    w.real("sourcePositiony", 0);
    w.real("sourcePositionVariancex", e.sourceVarianceX);
    w.real("sourcePositionVariancey", e.sourceVarianceY);
    w.real("startParticleSize", e.startSize);
    w.real("startParticleSizeVariance", e.startSizeVariance);
    w.real("finishParticleSize", e.finishSize);
    w.real("finishParticleSizeVariance", e.finishSizeVariance);
    w.real("rotationStart", e.rotationStart);
    w.real("rotationStartVariance", e.rotationStartVariance);
    w.real("rotationEnd", e.rotationEnd);
    w.real("rotationEndVariance", e.rotationEndVariance);
    w.colour("startColor", e.startColor);
    w.colour("startColorVariance", e.startColorVariance);
    w.colour("finishColor", e.finishColor);
    w.colour("finishColorVariance", e.finishColorVariance);
    w.integer("blendFuncSource", e.blendSource);
    w.integer("blendFuncDestination", e.blendDestination);
    // Comes from the same enum value as the drawing, so the caller must pass `textureData` made
    // from `e.texture` for name and picture to agree.
    w.string("textureFileName", textureFileName(e.texture));
    w.string("textureImageData", textureData);
    w.integer("yCoordFlipped", 1);
    return w.finish();
}

}  // namespace artgen::particles
