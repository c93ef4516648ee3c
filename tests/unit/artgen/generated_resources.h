#pragma once
// Helpers for tests that inspect the resources the art generator wrote (ZESTORIA_RESOURCES).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace generated {

namespace fs = std::filesystem;

// The generated resources root; empty when the variable is not set.
inline fs::path resourcesRoot() {
    const char* dir = std::getenv("ZESTORIA_RESOURCES");
    return dir ? fs::path(dir) : fs::path();
}

inline bool readFile(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

// The value elements of a plist dictionary by key (<key>k</key><value/> pairs).
inline std::map<std::string, pugi::xml_node> dictEntries(pugi::xml_node dict) {
    std::map<std::string, pugi::xml_node> entries;
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        if (value) entries[key.text().get()] = value;
    }
    return entries;
}

// The root <dict> of an XML property list, or an empty node when the file is not one.
inline pugi::xml_node plistRoot(pugi::xml_document& doc, const fs::path& path) {
    if (!doc.load_file(path.c_str())) return {};
    return doc.child("plist").child("dict");
}

}  // namespace generated
