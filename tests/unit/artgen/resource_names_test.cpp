// The game's resource name list against the resources the art generator wrote: every name the
// game asks for must resolve to a file (or, for frames, to a frame of a sheet) of its kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Classes/resources/ResourceNames.h"
#include "generated_resources.h"

namespace {

namespace fs = std::filesystem;
using generated::dictEntries;
using generated::plistRoot;
using generated::resourcesRoot;

// The list order is kept, and the check of the first and last level file below depends on it.
std::vector<std::string> namesOf(ResourceKind kind) {
    std::vector<std::string> names;
    for (const ResourceName& r : allResourceNames())
        if (r.kind == kind) names.push_back(r.name);
    return names;
}

TEST(ResourceNameList, NamesAreUniqueAndCarryTheirKindsExtension) {
    struct Rule {
        ResourceKind kind;
        const char* pattern;
    };
    // One row per kind. A Sheet has no extension because its name is a stem from which both the
    // .plist and the default .png name are built. A new kind needs a row here, or the first name
    // of that kind ends the test at the assertion below.
    const Rule rules[] = {
        {ResourceKind::PictureFile, R"(.+\.(png|jpg))"},
        {ResourceKind::Sheet, R"([A-Za-z0-9_]+)"},
        {ResourceKind::Frame, R"(.+\.png)"},
        {ResourceKind::Sound, R"(.+\.mp3)"},
        {ResourceKind::Music, R"(.+\.mp3)"},
        {ResourceKind::Particle, R"(.+\.plist)"},
        {ResourceKind::Font, R"(.+\.ttf)"},
        {ResourceKind::BitmapFont, R"(.+\.fnt)"},
        {ResourceKind::Atlas, R"(.+\.png)"},
        {ResourceKind::Config, R"(.+\.json)"},
        {ResourceKind::Data, R"(.+\.plist)"},
        {ResourceKind::LevelFile, R"(level\d{3}\.txt)"},
    };
    // Shared by all kinds, so the same name listed under two different kinds counts as a duplicate
    // too.
    std::set<std::string> seen;
    for (const ResourceName& r : allResourceNames()) {
        EXPECT_TRUE(seen.insert(r.name).second) << "duplicate: " << r.name;
        // A '%' left in a name means that a printf-style pattern was listed without its number
        // filled in.
        EXPECT_EQ(r.name.find('%'), std::string::npos) << "unexpanded format: " << r.name;
        const Rule* rule = std::find_if(std::begin(rules), std::end(rules),
                                        [&](const Rule& x) { return x.kind == r.kind; });
        // Has to be fatal: the next statement dereferences rule, which would point past the array.
        ASSERT_NE(rule, std::end(rules));
        // regex_match() must cover the whole name, so the patterns need no anchors.
        EXPECT_TRUE(std::regex_match(r.name, std::regex(rule->pattern)))
            << resourceKindName(r.kind) << " " << r.name;
    }
}

TEST(ResourceNameList, FamiliesAreExpandedOverTheirWholeRange) {
    // Family prefix (with the kind), and how many members the game can ask for.
    struct Family {
        ResourceKind kind;
        const char* regex;
        size_t count;
    };
    // Where the pattern bounds the numbers, the count is their product: fruit_[0-6]_[0-8] has 7 *
    // 9 = 63 members. Patterns with \d accept more numbers than the game uses, so there the count
    // is what notices a missing or an extra name. Changing the range of a family means changing
    // its count here.
    const Family families[] = {
        {ResourceKind::Frame, R"(fruit_[0-6]_[0-8]\.png)", 63},
        {ResourceKind::Frame, R"(fruit_[0-6]_b_[0-2]\.png)", 21},
        {ResourceKind::Frame, R"(candy_explode\d+\.png)", 15},
        {ResourceKind::Frame, R"(monster_vanish_\d+\.png)", 21},
        {ResourceKind::Frame, R"(flw\d+\.png)", 12},
        {ResourceKind::Frame, R"(obstruct_(4|5|6|7|icemachine)_\d\.png)", 15},
        {ResourceKind::Sound, R"(combo_[1-6]\.mp3)", 6},
        {ResourceKind::Sound, R"(praise_[1-4]\.mp3)", 4},
        {ResourceKind::Sound, R"(sad_0[1-3]\.mp3)", 3},
        {ResourceKind::LevelFile, R"(level\d{3}\.txt)", 250},
    };
    for (const Family& f : families) {
        const std::regex re(f.regex);
        size_t n = 0;
        for (const std::string& name : namesOf(f.kind)) n += std::regex_match(name, re) ? 1 : 0;
        EXPECT_EQ(n, f.count) << resourceKindName(f.kind) << " " << f.regex;
    }
    const auto levels = namesOf(ResourceKind::LevelFile);
    ASSERT_FALSE(levels.empty());
    // The pattern accepts any three digits, so the two ends are pinned separately from the count
    // of 250.
    EXPECT_EQ(levels.front(), "level001.txt");
    EXPECT_EQ(levels.back(), "level250.txt");
}

// Looks names up in a generated resources tree the way the game's search paths do.
class GeneratedTree {
  public:
    // m_root is set before loadFrames() reads it. The sheets are scanned once here, so each later
    // frame query is a plain set lookup instead of another parse of every property list.
    explicit GeneratedTree(fs::path root) : m_root(std::move(root)) { loadFrames(); }

    // Empty when `name` of `kind` resolves; otherwise what is wrong.
    std::string problem(ResourceKind kind, const std::string& name) const {
        // Every case returns, so the line after the switch is reached only by a value that has no
        // case.
        switch (kind) {
            case ResourceKind::PictureFile:
                return fileAt("xhdpi", name);
            case ResourceKind::Sheet:
                return sheetProblem(name);
            case ResourceKind::Frame:
                // A frame is not a file of its own; it resolves when any sheet lists it, whichever
                // one that is.
                return m_frames.count(name) ? "" : "no sheet in xhdpi/ has this frame";
            case ResourceKind::Sound:
            case ResourceKind::Music: {
                // Sounds are listed as .mp3 but looked up by stem: "combo_1.mp3" is satisfied by
                // sound/combo_1.ogg or sound/combo_1.wav, and an .mp3 file alone does not count.
                const std::string stem = name.substr(0, name.rfind('.'));
                if (fs::is_regular_file(m_root / "sound" / (stem + ".ogg")) ||
                    fs::is_regular_file(m_root / "sound" / (stem + ".wav")))
                    return "";
                return "neither sound/" + stem + ".ogg nor sound/" + stem + ".wav";
            }
            case ResourceKind::Particle:
                return fileAt("effect", name);
            case ResourceKind::Font:
                return fileAt("font", name);
            case ResourceKind::BitmapFont:
                return bitmapFontProblem(name);
            case ResourceKind::Atlas:
                return fileAt("numbers", name);
            case ResourceKind::Config:
                return fileAt(".", name);
            case ResourceKind::Data:
                // Data files have no fixed folder, so finding the name in one of these is enough;
                // "." is the resources root itself.
                for (const char* dir :
                     {"xhdpi", "font", "sound", "level", "effect", "numbers", "."})
                    if (fs::is_regular_file(m_root / dir / name)) return "";
                return "not found in any search path";
            case ResourceKind::LevelFile:
                return "";  // made by the level generator
        }
        return "unknown kind";
    }

  private:
    // A directory of the right name does not count, as only regular files pass.
    std::string fileAt(const char* dir, const std::string& name) const {
        return fs::is_regular_file(m_root / dir / name)
                   ? ""
                   : std::string("missing ") + dir + "/" + name;
    }

    // Checks in the order in which a sheet depends on its parts: the property list, then at least
    // one frame, then the texture. Only the first problem is returned.
    std::string sheetProblem(const std::string& name) const {
        const fs::path plist = m_root / "xhdpi" / (name + ".plist");
        pugi::xml_document doc;
        const pugi::xml_node root = plistRoot(doc, plist);
        if (!root) return "xhdpi/" + name + ".plist missing or not a property list";
        const auto entries = dictEntries(root);
        const auto frames = entries.find("frames");
        if (frames == entries.end() || dictEntries(frames->second).empty())
            return "sheet has no frames";
        // The texture defaults to the sheet's own name, and the metadata may replace it.
        std::string texture = name + ".png";
        if (const auto meta = entries.find("metadata"); meta != entries.end()) {
            const auto m = dictEntries(meta->second);
            // The first key with a non-empty value wins, so realTextureFileName is consulted only
            // when textureFileName is absent or empty.
            for (const char* key : {"textureFileName", "realTextureFileName"})
                if (const auto t = m.find(key); t != m.end() && *t->second.text().get()) {
                    texture = t->second.text().get();
                    break;
                }
        }
        // The texture name is taken relative to the folder of the property list.
        if (!fs::is_regular_file(plist.parent_path() / texture))
            return "texture " + texture + " missing";
        return "";
    }

    std::string bitmapFontProblem(const std::string& name) const {
        std::string text;
        if (!generated::readFile(m_root / "font" / name, &text)) return "missing font/" + name;
        // The multiline flag lets ^ match at the start of each line, since page lines are not the
        // first in the text. From `page id=0 file="digits.png"` the group captures digits.png. The
        // literal needs its own delimiter because the pattern itself contains )" and would end a
        // plain raw string.
        const std::regex page(R"re(^page\b.*\bfile="([^"]+)")re", std::regex::multiline);
        size_t pages = 0;
        // The iterator refers to both text and page, so neither may change or go away during the
        // loop.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), page);
             it != std::sregex_iterator(); ++it) {
            ++pages;
            if (!fs::is_regular_file(m_root / "font" / (*it)[1].str()))
                return "page texture font/" + (*it)[1].str() + " missing";
        }
        // A file without any page line names no texture, which is reported as a problem even
        // though nothing is missing on disk.
        return pages ? "" : "no page line";
    }

    void loadFrames() {
        std::error_code ec;
        // With the error_code overload a missing xhdpi folder gives an empty range instead of an
        // exception. m_frames then stays empty and each frame name is reported as unresolved.
        for (const auto& entry : fs::directory_iterator(m_root / "xhdpi", ec)) {
            if (entry.path().extension() != ".plist") continue;
            pugi::xml_document doc;
            const pugi::xml_node root = plistRoot(doc, entry.path());
            // A file that is not a property list yields an empty node and so no entries, and is
            // skipped below like a list without frames.
            const auto entries = dictEntries(root);
            const auto frames = entries.find("frames");
            if (frames == entries.end()) continue;
            // The names are copied into the set, so they remain after doc is destroyed at the end
            // of the iteration. A frame that occurs in several sheets is stored once.
            for (const auto& [frame, node] : dictEntries(frames->second)) m_frames.insert(frame);
        }
    }

    fs::path m_root;
    std::set<std::string> m_frames;
};

// The parameter is a kind, not a name, so each kind is one test that reports all of its names
// together.
class GeneratedResources : public ::testing::TestWithParam<ResourceKind> {};

TEST_P(GeneratedResources, EveryNameOfTheKindResolves) {
    const fs::path root = resourcesRoot();
    ASSERT_FALSE(root.empty()) << "ZESTORIA_RESOURCES is not set";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const GeneratedTree tree(root);
    const auto names = namesOf(GetParam());
    // Without this, a kind that lost all its names would pass with nothing checked.
    ASSERT_FALSE(names.empty());
    std::string missing;
    size_t count = 0;
    for (const std::string& name : names)
        if (const std::string p = tree.problem(GetParam(), name); !p.empty()) {
            // Problems are collected and reported by a single check after the loop, so one run
            // shows every unresolved name of the kind.
            missing += "\n  " + name + ": " + p;
            ++count;
        }
    EXPECT_EQ(count, 0u) << count << " of " << names.size() << " " << resourceKindName(GetParam())
                         << " names do not resolve:" << missing;
}

// Level files are left out: the level generator writes them after the art generator.
INSTANTIATE_TEST_SUITE_P(AllKinds, GeneratedResources,
                         ::testing::Values(ResourceKind::PictureFile, ResourceKind::Sheet,
                                           ResourceKind::Frame, ResourceKind::Sound,
                                           ResourceKind::Music, ResourceKind::Particle,
                                           ResourceKind::Font, ResourceKind::BitmapFont,
                                           ResourceKind::Atlas, ResourceKind::Config,
                                           ResourceKind::Data),
                         [](const ::testing::TestParamInfo<ResourceKind>& info) {
                             std::string n = resourceKindName(info.param);
                             // Dashes are not allowed in GoogleTest parameter names. They are
                             // removed, not replaced, so "a-b" becomes "ab".
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

}  // namespace

// Names the kind in parameterised test output.
void PrintTo(ResourceKind kind, std::ostream* os) {
    *os << resourceKindName(kind);
}
