/*
 * Finds files by name, reads and writes them whole, and builds value objects from XML property
 * lists. Lookups go to the file system on each call, using the resource root and the search paths;
 * the setters of both raise a generation number so that callers can drop paths they kept. The
 * plist functions that take a path read it through getContents, then join the text versions in
 * parsePlist or parsePlistArray, where plistDict and plistValue call each other down the tree. Bad
 * plist entries are logged and skipped, while a bad root yields null.
 */
#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>

#include "engine/base/Log.h"
#include "engine/base/Value.h"

namespace ze {

namespace {

// Whole-file reads refuse anything larger: resource and save files are far smaller.
constexpr long long kMaxReadBytes = 512ll * 1024 * 1024;
// Property lists nest a few levels; deeper input is treated as hostile.
constexpr int kMaxPlistDepth = 64;

// stat follows symbolic links, so a link to a file passes, while a directory or a pipe does not.
// An empty path gives false.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty or "." directory adds nothing, so with the default root a name stays relative to the
// working directory. "a" and "a/" joined with "b" both give "a/b".
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir == ".") return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// An empty string stays empty: adding the slash would turn it into the file system root, and
// setWritablePath relies on empty meaning "not set".
std::string withTrailingSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An interrupted
// call is repeated; after another error errno is left for the caller to report.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A rename lives in the directory, so the directory has to be flushed for the new name to survive
// a power loss. This is best effort: failures are not reported. An empty name means the working
// directory.
void fsyncDirectory(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// --- property lists ---

Ref* plistValue(const pugi::xml_node& node, int depth, const std::string& where);

// Keys and values are siblings in the XML, so the loop takes them in pairs: it reads a key, looks
// for the next element and moves on to it. Values sit one level deeper than the dictionary.
Dictionary* plistDict(const pugi::xml_node& node, int depth, const std::string& where) {
    auto* dict = Dictionary::create();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (std::strcmp(child.name(), "key") != 0) {
            ZLOGW("plist %s: <%s> where a <key> was expected; skipped", where.c_str(),
                  child.name());
            continue;
        }
        std::string key = child.text().as_string();
        pugi::xml_node valueNode = child.next_sibling();
        while (valueNode && valueNode.type() != pugi::node_element)
            valueNode = valueNode.next_sibling();
        // The second key is not consumed here, so it starts its own pair next time round. For key
        // a, key b, true, the entry a is dropped and b is stored as true.
        if (!valueNode || std::strcmp(valueNode.name(), "key") == 0) {
            ZLOGW("plist %s: key \"%s\" has no value; skipped", where.c_str(), key.c_str());
            continue;
        }
        // Moving on before the conversion means a value that gets rejected is still used up, and
        // is not taken for a misplaced element on the next round.
        child = valueNode;
        if (Ref* value = plistValue(valueNode, depth + 1, where)) dict->setObject(value, key);
    }
    return dict;
}

// Converts one element by its tag name. Null means the value was dropped and already logged, so
// callers leave it out without a further message.
Ref* plistValue(const pugi::xml_node& node, int depth, const std::string& where) {
    // Bounds the recursion, and with it the stack. The root has depth 0, so an element at depth 64
    // is kept and one at 65 is dropped with everything inside it.
    if (depth > kMaxPlistDepth) {
        ZLOGW("plist %s: nested deeper than %d levels; value dropped", where.c_str(),
              kMaxPlistDepth);
        return nullptr;
    }
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0) return plistDict(node, depth, where);
    if (std::strcmp(name, "array") == 0) {
        auto* array = Array::create();
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            // A dropped element leaves no gap: the ones after it move up by one index.
            if (Ref* value = plistValue(child, depth + 1, where)) array->addObject(value);
        }
        return array;
    }
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0)
        return String::create(node.text().as_string());
    if (std::strcmp(name, "data") == 0) {
        // The base64 text is not decoded; only the white space from line wrapping is taken out.
        std::string text = node.text().as_string(), compact;
        compact.reserve(text.size());
        for (char c : text)
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') compact += c;
        return String::create(compact);
    }
    if (std::strcmp(name, "integer") == 0 || std::strcmp(name, "real") == 0) {
        std::string text = node.text().as_string();
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        // Integers go through a double as well, so they are exact only up to 2^53.
        double v = std::strtod(begin, &end);
        while (end && (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t')) ++end;
        // The whole text must be a finite number: empty text, "12abc" and "1e999", which overflows
        // to infinity, are all rejected.
        if (end == begin || !end || *end != '\0' || !std::isfinite(v)) {
            ZLOGW("plist %s: bad <%s> \"%s\"; skipped", where.c_str(), name, text.c_str());
            return nullptr;
        }
        return Number::create(v);
    }
    if (std::strcmp(name, "true") == 0) return Bool::create(true);
    if (std::strcmp(name, "false") == 0) return Bool::create(false);
    ZLOGW("plist %s: unknown element <%s>; skipped", where.c_str(), name);
    return nullptr;
}

// The root element of a property list (the element inside <plist>), or null with a log line.
pugi::xml_node plistRoot(pugi::xml_document& doc, const char* data, size_t size,
                         const std::string& where) {
    pugi::xml_parse_result result = doc.load_buffer(data, size, pugi::parse_default);
    if (!result) {
        ZLOGE("plist %s: not valid XML (%s at offset %ld)", where.c_str(), result.description(),
              static_cast<long>(result.offset));
        return pugi::xml_node();
    }
    pugi::xml_node root = doc.document_element();
    // The plist wrapper is optional: a bare dict or array element is used as the root itself. An
    // empty wrapper gives a null node, which both callers turn into a null result.
    if (root && std::strcmp(root.name(), "plist") == 0) {
        pugi::xml_node inner = root.first_child();
        while (inner && inner.type() != pugi::node_element) inner = inner.next_sibling();
        root = inner;
    }
    return root;
}

Dictionary* parsePlist(const char* data, size_t size, const std::string& where) {
    // The document owns the nodes, so it must stay alive here until the tree has been converted.
    pugi::xml_document doc;
    pugi::xml_node root = plistRoot(doc, data, size, where);
    if (!root) return nullptr;
    if (std::strcmp(root.name(), "dict") != 0) {
        ZLOGE("plist %s: the root is not a <dict>", where.c_str());
        return nullptr;
    }
    return plistDict(root, 0, where);
}

Array* parsePlistArray(const char* data, size_t size, const std::string& where) {
    pugi::xml_document doc;
    pugi::xml_node root = plistRoot(doc, data, size, where);
    if (!root) return nullptr;
    if (std::strcmp(root.name(), "array") != 0) {
        ZLOGE("plist %s: the root is not an <array>", where.c_str());
        return nullptr;
    }
    // The name check above means plistValue takes its array branch, so the cast only narrows the
    // returned Ref pointer.
    return dynamic_cast<Array*>(plistValue(root, 0, where));
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

// An empty root becomes ".", the working directory. The generation goes up even when the value
// stays the same.
void FileUtils::setResourceRoot(const std::string& dir) {
    m_root = dir.empty() ? "." : dir;
    ++m_lookupGeneration;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    m_searchPaths = paths;
    ++m_lookupGeneration;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (front)
        m_searchPaths.insert(m_searchPaths.begin(), path);
    else
        m_searchPaths.push_back(path);
    // A new path can change the match of names that were already found, above all when it goes to
    // the front.
    ++m_lookupGeneration;
}

// With root "res", search path "hd" and name "a.png" this tries "res/hd/a.png", "res/a.png" and
// then "a.png" in the working directory. The result is relative when the root is. An absolute name
// skips the search and is only checked for existence.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (isAbsolutePath(name)) return isRegularFile(name) ? name : "";
    for (const std::string& sp : m_searchPaths) {
        std::string dir = isAbsolutePath(sp) ? sp : joinPath(m_root, sp);
        std::string candidate = joinPath(dir, name);
        if (isRegularFile(candidate)) return candidate;
    }
    std::string inRoot = joinPath(m_root, name);
    if (isRegularFile(inRoot)) return inRoot;
    if (isRegularFile(name)) return name;
    return "";
}

namespace {

// Whether `path` is `base` or lies below it, by the names alone (no file system access).
bool isWithin(const std::string& base, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both sides are made absolute and their "." and ".." parts folded, so they can be compared
    // part by part.
    fs::path b = fs::absolute(base.empty() ? "." : base, ec).lexically_normal();
    fs::path p = fs::absolute(path, ec).lexically_normal();
    if (ec) return false;
    if (!b.has_filename()) b = b.parent_path();  // "dir/" → "dir"
    // Comparing parts rather than characters keeps similar names apart: from base "/r/res",
    // "/r/res/ui/a" gives "ui/a" and is inside, while "/r/res2/a" gives "../res2/a" and is not.
    // The base itself gives "." and counts as inside.
    fs::path rel = p.lexically_relative(b);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

// Tries the naming file's folder, then the search paths, then the root. Unlike
// fullPathForFilename, it does not end by trying the name relative to the working directory.
std::string FileUtils::fullPathForReferencedFile(const std::string& name,
                                                 const std::string& referrerDir,
                                                 const std::string& referrer) const {
    if (name.empty()) return "";
    if (isAbsolutePath(name)) {
        ZLOGW("%s names the absolute path '%s'; only files in the resources are used; refused",
              referrer.c_str(), name.c_str());
        return "";
    }
    bool refused = false;
    if (!referrerDir.empty()) {
        std::string beside = joinPath(referrerDir, name);
        // With root "res" and a naming file in "res/fx", "../ui/a.png" stays in the root and is
        // allowed, while "../../a.png" is refused. A naming file outside the root is held to its
        // own folder, so there even "../a.png" is refused.
        bool allowed = isWithin(m_root, referrerDir) ? isWithin(m_root, beside)
                                                     : isWithin(referrerDir, beside);
        if (!allowed)
            refused = true;
        else if (isRegularFile(beside))
            return beside;
    }
    // Through the search paths and the root: the name itself must not climb.
    std::filesystem::path normal = std::filesystem::path(name).lexically_normal();
    // Folding comes first, so "a/../b" counts as "b" and passes. A name that still starts with
    // ".." can only be found beside the naming file, in the step above.
    if (!normal.empty() && *normal.begin() == "..") {
        refused = true;
    } else {
        for (const std::string& sp : m_searchPaths) {
            std::string candidate = joinPath(isAbsolutePath(sp) ? sp : joinPath(m_root, sp), name);
            if (isRegularFile(candidate)) return candidate;
        }
        std::string inRoot = joinPath(m_root, name);
        if (isRegularFile(inRoot)) return inRoot;
    }
    // Logged only here, after the search has come up empty.
    if (refused)
        ZLOGW("%s names '%s', which leaves the resources; refused", referrer.c_str(), name.c_str());
    return "";
}

bool FileUtils::isFileExist(const std::string& path) const {
    if (isAbsolutePath(path)) return isRegularFile(path);
    return !fullPathForFilename(path).empty();
}

// The output is cleared first and filled only after a complete read, so a failure never leaves
// partial data. With a null output the call just tells whether the file can be read.
bool FileUtils::getContents(const std::string& path, std::string* out) const {
    if (out) out->clear();
    std::string full = isAbsolutePath(path) ? path : fullPathForFilename(path);
    if (full.empty()) {
        ZLOG("file not found: %s", path.c_str());
        return false;
    }
    FILE* f = std::fopen(full.c_str(), "rb");
    if (!f) {
        ZLOGW("cannot open %s: %s", full.c_str(), std::strerror(errno));
        return false;
    }
    std::string data;
    bool ok = true;
    // The size serves only to refuse early and to reserve memory. If seeking fails the read goes
    // ahead anyway, and the loop checks the limit again because the file may grow meanwhile.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size > kMaxReadBytes) {
            ZLOGE("%s is too large to read (%ld bytes)", full.c_str(), size);
            std::fclose(f);
            return false;
        }
        if (size > 0) data.reserve(static_cast<size_t>(size));
        std::rewind(f);
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.append(buf, n);
        if (static_cast<long long>(data.size()) > kMaxReadBytes) {
            ZLOGE("%s is too large to read", full.c_str());
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(f)) {
        ZLOGW("error reading %s", full.c_str());
        ok = false;
    }
    std::fclose(f);
    if (ok && out) *out = std::move(data);
    return ok;
}

// An unreadable file and an empty one both give ""; use getContents to tell them apart.
std::string FileUtils::getStringFromFile(const std::string& path) const {
    std::string s;
    getContents(path, &s);
    return s;
}

// The order matters: the data is written and flushed under a temporary name, then renamed over the
// target. Readers see either the old file or the whole new one, and a failure before the rename
// leaves the old one untouched.
bool FileUtils::writeFileAtomically(const std::string& fullPath, const std::string& data) const {
    if (fullPath.empty()) return false;
    std::string dir = std::filesystem::path(fullPath).parent_path().string();
    if (!dir.empty() && !createDirectories(dir)) return false;
    // The temporary file sits beside the target because a rename is atomic only within one file
    // system. mkstemp replaces the X characters in place, so tmpl then holds the real name for the
    // rename and the clean-up. It creates the file for its owner only, and the rename carries that
    // mode over.
    std::string tmpl = fullPath + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        ZLOGE("cannot create a temporary file beside %s: %s", fullPath.c_str(),
              std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data.data(), data.size());
    if (ok) ok = ::fsync(fd) == 0;
    // Saved at once, because close may overwrite errno before the message is logged.
    int err = errno;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmpl.c_str(), fullPath.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ZLOGE("cannot write %s: %s", fullPath.c_str(), std::strerror(err));
        ::unlink(tmpl.c_str());
        return false;
    }
    fsyncDirectory(dir);
    return true;
}

// A file that was not there also counts as a failure and returns false.
bool FileUtils::removeFile(const std::string& fullPath) const {
    if (::unlink(fullPath.c_str()) == 0) return true;
    ZLOG("cannot remove %s: %s", fullPath.c_str(), std::strerror(errno));
    return false;
}

bool FileUtils::createDirectories(const std::string& dir) const {
    if (dir.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Success is judged by the directory being there, since create_directories returns false when
    // it already existed.
    if (std::filesystem::is_directory(dir, ec)) return true;
    ZLOGE("cannot create directory %s%s%s", dir.c_str(), ec ? ": " : "",
          ec ? ec.message().c_str() : "");
    return false;
}

// The path is worked out afresh on each call, so a folder deleted meanwhile is made again. It is
// returned even when it could not be created.
std::string FileUtils::getWritablePath() const {
    std::string dir =
        m_writable.empty() ? withTrailingSlash(defaultDataDir(m_dataFolder)) : m_writable;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        // Quietly: a folder that cannot be made is reported by whoever writes into it.
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    return dir;
}

// An empty value goes back to the default data directory. Nothing is created until getWritablePath
// is called.
void FileUtils::setWritablePath(const std::string& dir) {
    m_writable = withTrailingSlash(dir);
}

Dictionary* FileUtils::createDictionaryWithContentsOfFile(const std::string& path) const {
    std::string data;
    if (!getContents(path, &data)) {
        ZLOGW("plist %s: cannot be read", path.c_str());
        return nullptr;
    }
    return parsePlist(data.data(), data.size(), path);
}

// "(text)" takes the place of the file name in log messages.
Dictionary* FileUtils::createDictionaryWithContentsOfString(const std::string& xml) const {
    return parsePlist(xml.data(), xml.size(), "(text)");
}

Array* FileUtils::createArrayWithContentsOfFile(const std::string& path) const {
    std::string data;
    if (!getContents(path, &data)) {
        ZLOGW("plist %s: cannot be read", path.c_str());
        return nullptr;
    }
    return parsePlistArray(data.data(), data.size(), path);
}

Array* FileUtils::createArrayWithContentsOfString(const std::string& xml) const {
    return parsePlistArray(xml.data(), xml.size(), "(text)");
}

// Tries XDG_DATA_HOME, then HOME, then the user's entry in the password database. With HOME
// "/home/u" and folder "app" the result is "/home/u/.local/share/app".
std::string FileUtils::defaultDataDir(const std::string& folder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return joinPath(xdg, folder);  // relative values are ignored
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] ? home : "";
    // An empty HOME counts as unset. The home directory found below points into the local buffer,
    // so it is copied into homeDir before that buffer goes away.
    if (homeDir.empty()) {
        struct passwd pw {};
        struct passwd* result = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && pw.pw_dir)
            homeDir = pw.pw_dir;
    }
    // With no home directory at all, "app" becomes "app-data", relative to the working directory.
    if (homeDir.empty()) return folder + "-data";
    return joinPath(homeDir, ".local/share/" + folder);
}

}  // namespace ze
