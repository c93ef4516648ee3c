#pragma once
// Files: one resources root with an ordered list of search paths (relative to the root, or
// absolute), a writable directory, and whole-file reads. A name is looked up as
// root/<searchPath>/<name> for each search path in order, then root/<name>, then as given.

#include <string>
#include <vector>

namespace ze {

class Array;
class Dictionary;

class FileUtils {
  public:
    static FileUtils* getInstance();

    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const { return m_root; }
    void setSearchPaths(const std::vector<std::string>& paths);  // replaces the list
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }
    // Changes whenever the root or the search paths change: callers that keep looked-up paths
    // drop them then.
    unsigned getLookupGeneration() const { return m_lookupGeneration; }

    // Full path of the first match, or "" when the file is nowhere.
    std::string fullPathForFilename(const std::string& name) const;
    // Full path of a file that a resource file names (a particle file's texture, a font's page
    // picture): `name` beside the naming file (in `referrerDir`), then through the search paths
    // and the root. Only files inside the resources root are found (a naming file that itself
    // lies outside the root may name files in its own folder): an absolute name or a `..` that
    // leaves the root is refused with a log line naming `referrer`, and "" is returned, as it
    // is when the file is nowhere.
    std::string fullPathForReferencedFile(const std::string& name, const std::string& referrerDir,
                                          const std::string& referrer) const;
    bool isFileExist(const std::string& path) const;  // a full path or a name
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // Whole-file reads; false / empty when the file cannot be read.
    bool getContents(const std::string& path, std::string* out) const;
    std::string getStringFromFile(const std::string& path) const;

    // Writes the whole file atomically (temporary file in the same directory, fsync, rename).
    bool writeFileAtomically(const std::string& fullPath, const std::string& data) const;
    bool removeFile(const std::string& fullPath) const;
    bool createDirectories(const std::string& dir) const;

    // The writable directory, with a trailing '/'. Created on first use.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

    // Reads an XML property list (dictionary root) into value objects: dict → Dictionary,
    // array → Array, string → String, integer/real → Number, true/false → Bool, data → String
    // (base64 text), date → String. Null (and a log line) when unreadable or not a plist.
    Dictionary* createDictionaryWithContentsOfFile(const std::string& path) const;
    Dictionary* createDictionaryWithContentsOfString(const std::string& xml) const;
    // The same for a property list whose root is an array.
    Array* createArrayWithContentsOfFile(const std::string& path) const;
    Array* createArrayWithContentsOfString(const std::string& xml) const;

    // Default data directory of an application whose data folder is `folder`:
    // $XDG_DATA_HOME/FOLDER, else ~/.local/share/FOLDER.
    static std::string defaultDataDir(const std::string& folder);
    // The folder getWritablePath falls back on while no writable path is set.
    void setDataFolderName(const std::string& folder) { m_dataFolder = folder; }

  private:
    std::string m_root = ".";
    std::vector<std::string> m_searchPaths;
    unsigned m_lookupGeneration = 0;
    std::string m_writable;
    std::string m_dataFolder = "app-data";
};

}  // namespace ze
