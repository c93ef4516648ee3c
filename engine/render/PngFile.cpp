/*
 * Encodes a surface to PNG in a vector through a custom SDL_RWops, then writes the bytes out with
 * stdio and syncs them. The stream's callbacks reach the vector through a raw pointer, so the
 * writer must outlive the stream. Encoding ends before the path is opened, so a failed encode
 * leaves an existing file untouched.
 */
#include "engine/render/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ze {

namespace {

// An SDL_RWops that appends everything written to a vector.
struct MemoryWriter {
    std::vector<unsigned char> bytes;
};

size_t writeToMemory(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* w = static_cast<MemoryWriter*>(rw->hidden.unknown.data1);
    const auto* p = static_cast<const unsigned char*>(data);
    w->bytes.insert(w->bytes.end(), p, p + size * count);
    // SDL expects the number of objects written, not bytes.
    return count;
}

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
    // The 1 makes SDL_image close rw, which frees it through closeMemory.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0 || writer.bytes.empty())
        return fail(std::string("cannot encode the picture: ") + IMG_GetError());

    // Must come before fopen, since "wb" creates a missing file.
    bool existed = isRegularFile(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot write " + path + ": " + std::strerror(errno));
    bool ok = std::fwrite(writer.bytes.data(), 1, writer.bytes.size(), f) == writer.bytes.size();
    // The flush stands first so that it runs even after a short write.
    ok = std::fflush(f) == 0 && ok;
    int savedErrno = errno;
    if (ok && ::fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;  // EINVAL: a device or pipe that cannot be synced, which is fine
        savedErrno = errno;
    }
    // Closes f even after a failure, but keeps the earlier error's errno.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok) return true;
    if (!existed && isRegularFile(path)) std::remove(path.c_str());
    return fail("cannot write " + path + ": " + std::strerror(savedErrno));
}

}  // namespace ze
