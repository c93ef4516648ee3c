/*
 * Turns a surface into a PNG file and decodes the build's own PNG files back into surfaces. Saving
 * encodes through an SDL_RWops whose callbacks fill a vector, and the disk is opened only once the
 * encoding has succeeded. On the reading side, isInsideFolder and hasBuildPngMark answer whether a
 * picture qualifies, and decodeBuildPng does the work in two libpng steps, readHeader and then
 * readImage. Those steps share one PngReader, which carries the stream in and the error text out.
 */
#include "engine/render/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ze {

namespace {

// An SDL_RWops that appends everything written to a vector.
struct MemoryWriter {
    std::vector<unsigned char> bytes;
};

// SDL expects the number of objects written, not bytes, so this returns count although size *
// count bytes are appended.
size_t writeToMemory(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* w = static_cast<MemoryWriter*>(rw->hidden.unknown.data1);
    const auto* p = static_cast<const unsigned char*>(data);
    w->bytes.insert(w->bytes.end(), p, p + size * count);
    return count;
}

// Frees only the SDL_RWops; the MemoryWriter is a local of savePngFile and outlives it.
int closeMemory(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool savePngFile(SDL_Surface* surface, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    if (!surface) return fail("no picture");
    MemoryWriter writer;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return fail(std::string("cannot encode the picture: ") + SDL_GetError());
    rw->write = writeToMemory;
    rw->close = closeMemory;
    rw->hidden.unknown.data1 = &writer;
    // The 1 hands rw over to be closed by the call, which runs closeMemory, so no path here frees
    // it again.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0 || writer.bytes.empty())
        return fail(std::string("cannot encode the picture: ") + IMG_GetError());

    // Must be asked before fopen, since "wb" creates the file and the answer would then be true
    // every time.
    bool existed = isRegularFile(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot write " + path + ": " + std::strerror(errno));
    bool ok = std::fwrite(writer.bytes.data(), 1, writer.bytes.size(), f) == writer.bytes.size();
    // fflush stands to the left of && so that it runs even after a short write.
    ok = std::fflush(f) == 0 && ok;
    // Kept now because the later calls, fclose and remove among them, can overwrite errno before
    // the message is built.
    int savedErrno = errno;
    // Flushing only hands the bytes to the system; fsync makes it report write errors that would
    // otherwise come up later.
    if (ok && ::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;  // EINVAL: a device or pipe that cannot be synced, which is fine
        savedErrno = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok) return true;
    // Removes only a file this call created; a device such as /dev/full is not a regular file and
    // is left alone.
    if (!existed && isRegularFile(path)) std::remove(path.c_str());
    return fail("cannot write " + path + ": " + std::strerror(savedErrno));
}

}  // namespace ze

namespace ze {

bool isInsideFolder(const std::string& fullPath, const std::string& resourceRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fullPath.empty() || resourceRoot.empty()) return false;
    const fs::path root = fs::canonical(resourceRoot, ec);
    if (ec) return false;
    const fs::path file = fs::canonical(fullPath, ec);
    if (ec) return false;
    // Compares whole path components, so /game/res2/a.png is not inside /game/res although the
    // text begins alike. The root itself does not count: a component must be left over in f.
    auto r = root.begin(), f = file.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == file.end() || *r != *f) return false;
    return f != file.end();
}

bool hasBuildPngMark(SDL_RWops* rw) {
    constexpr size_t kMarkLength = sizeof kBuildPngMark - 1;
    // Signature (8), the header chunk (4 + 4 + 13 + 4), then the mark's length and type.
    unsigned char head[8 + 25 + 8 + kMarkLength];
    const Sint64 start = SDL_RWtell(rw);
    const bool read = SDL_RWread(rw, head, 1, sizeof head) == sizeof head;
    // Put back before the result is looked at, so a file too short for the mark also leaves the
    // stream where it was.
    SDL_RWseek(rw, start, RW_SEEK_SET);
    if (!read) return false;
    // 8 + 25 = 33: the chunk's length is at 33 to 36 (big-endian), its type at 37 to 40 and the 15
    // bytes of the mark from 41, 56 bytes in all.
    const unsigned char* chunk = head + 33;
    const uint32_t length = (uint32_t(chunk[0]) << 24) | (uint32_t(chunk[1]) << 16) |
                            (uint32_t(chunk[2]) << 8) | chunk[3];
    return std::memcmp(head + 12, "IHDR", 4) == 0 && length == kMarkLength &&
           std::memcmp(chunk + 4, kBuildPngChunk, 4) == 0 &&
           std::memcmp(chunk + 8, kBuildPngMark, kMarkLength) == 0;
}

namespace {

struct PngReader {
    SDL_RWops* rw = nullptr;
    char message[160] = "";
};

// libpng has no return value for a short read, so it is reported with png_error, which jumps out
// and does not come back.
void readFromRw(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (SDL_RWread(r->rw, out, 1, n) != n) png_error(png, "truncated picture");
}

// libpng requires an error handler not to return. The text is copied, cut to 159 characters if
// need be, into the PngReader, which outlives the jump.
void onPngError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The two steps that call into libpng, each returning false when it gave up (through a
// longjmp, so they hold nothing that would need destroying).
bool readHeader(png_structp png, png_infop info, png_uint_32* w, png_uint_32* h) {
    // Each step sets its own jump point, because a longjmp may only land in a function that is
    // still running.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, w, h, &depth, &colour, &interlace, nullptr, nullptr);
    // Also bounds the memory: 8192 x 8192 pixels of 4 bytes are 256 MiB.
    if (*w == 0 || *h == 0 || *w > 8192 || *h > 8192) png_error(png, "picture size out of range");
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // Adds an opaque alpha byte only to pixels still without one; those with alpha, their own or
    // from tRNS, stay as they are.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Has to come before png_read_update_info, so that png_read_image merges the passes of an
    // interlaced picture.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The surface's rows are filled directly, so anything but 4 bytes a pixel (400 for a width of
    // 100) must stop here.
    if (png_get_rowbytes(png, info) != size_t(*w) * 4) png_error(png, "unexpected row layout");
    return true;
}

bool readImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

SDL_Surface* decodeBuildPng(SDL_RWops* rw, std::string* why) {
    PngReader reader;
    reader.rw = rw;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        if (png) png_destroy_read_struct(&png, nullptr, nullptr);
        if (why) *why = "out of memory";
        return nullptr;
    }
    png_set_read_fn(png, &reader, readFromRw);
    SDL_Surface* surface = nullptr;
    png_uint_32 w = 0, h = 0;
    bool ok = readHeader(png, info, &w, &h);
    if (ok) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                                 SDL_PIXELFORMAT_RGBA32);
        if (!surface) std::snprintf(reader.message, sizeof reader.message, "out of memory");
        ok = surface != nullptr;
    }
    if (ok) {
        // The vector lives here rather than in readImage, where a longjmp would skip its
        // destructor. Its pointers follow the surface's pitch, which may exceed w * 4.
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = static_cast<png_bytep>(surface->pixels) + size_t(y) * surface->pitch;
        ok = readImage(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        if (surface) SDL_FreeSurface(surface);
        // The message is still empty when no error handler or failed allocation filled it in.
        if (why) *why = reader.message[0] ? reader.message : "not a PNG picture";
        return nullptr;
    }
    return surface;
}

}  // namespace ze
