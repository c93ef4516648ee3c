/*
 * Checks file lookup, whole-file reads, atomic writes, data directories and the plist reader
 * against a temporary directory. The object under test is process-wide, so the fixture points its
 * root at that directory, empties the search paths and puts both back afterwards. Lookup tests
 * build a small tree and compare full paths, while plist tests parse literal XML and walk the
 * resulting containers by type. Typed getters give null for a missing or differently typed value,
 * so pointers are mostly asserted before they are used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "platform_test_support.h"

namespace ze {
namespace {

// FileUtils is a singleton: each test gets a fresh root and restores the old settings.
class PlatformFileUtils : public ::testing::Test {
  protected:
    // The old settings must be read before they are overwritten, since TearDown() has no other
    // source for them.
    void SetUp() override {
        m_oldRoot = files()->getResourceRoot();
        m_oldPaths = files()->getSearchPaths();
        files()->setResourceRoot(m_dir.path());
        files()->setSearchPaths({});
    }
    void TearDown() override {
        files()->setResourceRoot(m_oldRoot);
        files()->setSearchPaths(m_oldPaths);
        // Drains objects the test left in the autorelease pool, so they do not pile up across
        // tests.
        AutoreleasePool::getInstance()->clear();
    }
    static FileUtils* files() { return FileUtils::getInstance(); }
    test::TempDir m_dir;
    std::string m_oldRoot;
    std::vector<std::string> m_oldPaths;
};

TEST_F(PlatformFileUtils, SearchPathsAreTriedInOrderThenTheRoot) {
    test::TempDir outside;
    test::writeFile(m_dir / "a/x.txt", "a");
    test::writeFile(m_dir / "b/x.txt", "b");
    test::writeFile(m_dir / "x.txt", "root");
    test::writeFile(m_dir / "b/only-b.txt", "b");
    test::writeFile(outside / "x.txt", "abs");
    std::filesystem::create_directories(m_dir / "a/dir.txt");  // a directory is not a file
    test::writeFile(m_dir / "b/dir.txt", "b");

    struct Case {
        std::vector<std::string> paths;
        std::string name;
        std::string expected;  // relative to the root; "" = not found
    };
    // Each row sets the whole search list anew. With {"a", "b"}, "dir.txt" resolves to b/dir.txt
    // because the entry of that name under a is a directory and is passed over. An empty list
    // falls through to the root, and an empty name finds nothing although the root itself exists.
    const std::vector<Case> cases = {
        {{"a", "b"}, "x.txt", "a/x.txt"},
        {{"b", "a"}, "x.txt", "b/x.txt"},
        {{"missing", "b"}, "x.txt", "b/x.txt"},
        {{}, "x.txt", "x.txt"},
        {{"a"}, "only-b.txt", ""},
        {{"a", "b"}, "only-b.txt", "b/only-b.txt"},
        {{"a", "b"}, "dir.txt", "b/dir.txt"},
        {{"a", "b"}, "nowhere.txt", ""},
        {{"a", "b"}, "", ""},
    };
    for (const Case& c : cases) {
        files()->setSearchPaths(c.paths);
        // The expected full path is built from the root, except that an empty entry stays empty
        // and so also tells isFileExist() to answer false.
        std::string want = c.expected.empty() ? "" : m_dir / c.expected;
        EXPECT_EQ(files()->fullPathForFilename(c.name), want) << c.name;
        EXPECT_EQ(files()->isFileExist(c.name), !want.empty()) << c.name;
    }

    files()->setSearchPaths({"a"});
    // The absolute entry is used as it stands rather than being joined to the root, and being in
    // front it beats a/x.txt.
    files()->addSearchPath(outside.path(), true);  // absolute, in front
    EXPECT_EQ(files()->fullPathForFilename("x.txt"), outside / "x.txt");
    EXPECT_EQ(files()->getSearchPaths().size(), 2u);
    // A full path is answered as it is when the file exists.
    EXPECT_EQ(files()->fullPathForFilename(m_dir / "b/x.txt"), m_dir / "b/x.txt");
    EXPECT_EQ(files()->fullPathForFilename(m_dir / "b/none.txt"), "");
}

TEST_F(PlatformFileUtils, WholeFileReads) {
    // The explicit length of 5 keeps the bytes after the embedded NUL, which a plain C string
    // conversion would cut off. The 0xff byte and the newline show that the data is neither
    // decoded nor translated.
    std::string binary("a\0b\xff\n", 5);
    test::writeFile(m_dir / "level/data.bin", binary);
    files()->setSearchPaths({"level"});
    // Starts non-empty, so the test notices if the read appends to the buffer instead of replacing
    // it.
    std::string out = "junk";
    ASSERT_TRUE(files()->getContents("data.bin", &out));
    EXPECT_EQ(out, binary);
    EXPECT_EQ(files()->getStringFromFile(m_dir / "level/data.bin"), binary);

    out = "junk";
    EXPECT_FALSE(files()->getContents("missing.bin", &out));
    // A failed read empties the output, so a caller that ignores the result does not go on with
    // stale contents.
    EXPECT_EQ(out, "");
    EXPECT_EQ(files()->getStringFromFile("missing.bin"), "");
}

TEST_F(PlatformFileUtils, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    std::string target = m_dir / "save/config.json";
    ASSERT_TRUE(files()->writeFileAtomically(target, "first"));  // creates the directory
    // The sizes go from 5 bytes to 100000 and then to 0, so leftovers of a longer earlier version
    // would show up in the comparison.
    ASSERT_TRUE(files()->writeFileAtomically(target, std::string(100000, 'z')));
    EXPECT_EQ(test::readFile(target), std::string(100000, 'z'));
    ASSERT_TRUE(files()->writeFileAtomically(target, ""));
    EXPECT_EQ(test::readFile(target), "");
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(m_dir / "save"))
        left.push_back(e.path().filename().string());
    // Listing the directory catches a temporary file under whatever name it was given, as long as
    // it lies beside the target.
    EXPECT_EQ(left, std::vector<std::string>{"config.json"});

    // A failing write (the target is a directory) keeps nothing behind.
    std::filesystem::create_directories(m_dir / "save/taken");
    EXPECT_FALSE(files()->writeFileAtomically(m_dir / "save/taken", "data"));
    left.clear();
    for (auto& e : std::filesystem::directory_iterator(m_dir / "save"))
        left.push_back(e.path().filename().string());
    // directory_iterator gives entries in no fixed order, so the names are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config.json", "taken"}));

    EXPECT_TRUE(files()->removeFile(target));
    // The second removal finds no file and reports false, so true means that something was really
    // deleted.
    EXPECT_FALSE(files()->removeFile(target));
}

TEST_F(PlatformFileUtils, WritablePathAndDefaultDataDir) {
    files()->setWritablePath(m_dir / "data");
    // The path comes back with a trailing slash although it was set without one, so callers can
    // append a file name directly.
    EXPECT_EQ(files()->getWritablePath(), m_dir / "data/");
    struct stat st {};
    EXPECT_EQ(::stat((m_dir / "data").c_str(), &st), 0) << "created on first use";
    files()->setWritablePath("");  // back to the default (not asked for here: it is the player's)

    // HOME is fixed for the rest of the test, and each inner block then holds one state of
    // XDG_DATA_HOME and restores it on leaving. An absolute value is used directly, while a
    // relative or unset one falls back to .local/share under HOME.
    test::ScopedEnv home("HOME", std::string("/home/tester"));
    {
        test::ScopedEnv xdg("XDG_DATA_HOME", std::string("/xdg/data"));
        EXPECT_EQ(FileUtils::defaultDataDir("zestoria"), "/xdg/data/zestoria");
    }
    {
        test::ScopedEnv xdg("XDG_DATA_HOME", std::string("relative/dir"));  // ignored
        EXPECT_EQ(FileUtils::defaultDataDir("zestoria"), "/home/tester/.local/share/zestoria");
    }
    {
        test::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(FileUtils::defaultDataDir("zestoria"), "/home/tester/.local/share/zestoria");
    }
}

// Three tests share this text, so a changed key or value has to be carried over to their
// expectations. It holds each value kind the reader is tested on, including nested containers, an
// escaped ampersand, an empty string and data broken over two lines.
const char* kPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>fruit_1.png</key>
        <dict>
            <key>frame</key><string>{{2,4},{66,70}}</string>
            <key>rotated</key><true/>
            <key>trimmed</key><false/>
        </dict>
    </dict>
    <key>list</key>
    <array>
        <integer>-12</integer>
        <real>2.5</real>
        <string>a &amp; b</string>
        <array><integer>1</integer></array>
        <dict><key>k</key><string></string></dict>
    </array>
    <key>count</key><integer>250</integer>
    <key>scale</key><real>-1.5e2</real>
    <key>blob</key><data>
        SDRzSQ==
        AAAA
    </data>
    <key>when</key><date>2027-01-01T00:00:00Z</date>
</dict>
</plist>
)";

TEST_F(PlatformFileUtils, PlistValuesOfEveryKind) {
    RefPtr<Dictionary> d = files()->createDictionaryWithContentsOfString(kPlist);
    ASSERT_TRUE(d);
    // The keys come back sorted, not in document order, where "frames" is first.
    EXPECT_EQ(d->allKeys(),
              (std::vector<std::string>{"blob", "count", "frames", "list", "scale", "when"}));
    auto* frames = d->get<Dictionary>("frames");
    ASSERT_NE(frames, nullptr);
    auto* fruit = frames->get<Dictionary>("fruit_1.png");
    ASSERT_NE(fruit, nullptr);
    EXPECT_EQ(fruit->stringForKey("frame"), "{{2,4},{66,70}}");
    ASSERT_NE(fruit->get<Bool>("rotated"), nullptr);
    EXPECT_TRUE(fruit->get<Bool>("rotated")->getValue());
    ASSERT_NE(fruit->get<Bool>("trimmed"), nullptr);
    EXPECT_FALSE(fruit->get<Bool>("trimmed")->getValue());

    auto* list = d->get<Array>("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 5u);
    ASSERT_NE(list->at<Number>(0), nullptr);
    EXPECT_EQ(list->at<Number>(0)->intValue(), -12);
    ASSERT_NE(list->at<Number>(1), nullptr);
    EXPECT_DOUBLE_EQ(list->at<Number>(1)->doubleValue(), 2.5);
    ASSERT_NE(list->at<String>(2), nullptr);
    EXPECT_EQ(list->at<String>(2)->getString(), "a & b");
    ASSERT_NE(list->at<Array>(3), nullptr);
    EXPECT_EQ(list->at<Array>(3)->count(), 1u);
    ASSERT_NE(list->at<Dictionary>(4), nullptr);
    // An empty string element counts as present: the result is "" and not the fallback.
    EXPECT_EQ(list->at<Dictionary>(4)->stringForKey("k", "fallback"), "");

    EXPECT_EQ(d->intForKey("count"), 250);
    // The exponent form is accepted: -1.5e2 is -150.
    EXPECT_DOUBLE_EQ(d->numberForKey("scale"), -150.0);
    // Data stays as its encoded text, only with the line breaks and indentation removed; nothing
    // is decoded. The date below is likewise kept as a string.
    EXPECT_EQ(d->stringForKey("blob"), "SDRzSQ==AAAA");
    EXPECT_EQ(d->stringForKey("when"), "2027-01-01T00:00:00Z");
}

TEST_F(PlatformFileUtils, PlistFromFileThroughSearchPaths) {
    test::writeFile(m_dir / "effect/fx.plist", kPlist);
    files()->setSearchPaths({"effect"});
    RefPtr<Dictionary> d = files()->createDictionaryWithContentsOfFile("fx.plist");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->intForKey("count"), 250);
    // An absent file gives null, the same answer as text that cannot be parsed.
    EXPECT_EQ(files()->createDictionaryWithContentsOfFile("absent.plist"), nullptr);
}

TEST_F(PlatformFileUtils, PlistWithAnArrayRoot) {
    RefPtr<Array> a = files()->createArrayWithContentsOfString(
        "<plist><array><dict><key>x</key><real>1.5</real></dict><integer>7</integer>"
        "</array></plist>");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->count(), 2u);
    ASSERT_NE(a->at<Dictionary>(0), nullptr);
    EXPECT_DOUBLE_EQ(a->at<Dictionary>(0)->numberForKey("x"), 1.5);
    EXPECT_EQ(a->at<Number>(1)->intValue(), 7);
    // Each reader wants its own root.
    EXPECT_EQ(files()->createArrayWithContentsOfString(kPlist), nullptr);
    EXPECT_EQ(files()->createArrayWithContentsOfString("<plist><array>"), nullptr);
}

TEST_F(PlatformFileUtils, BadPlistInputGivesNullOrSkipsTheBadPart) {
    // The last entry ends at its first NUL when read as a C string, so the parser sees only three
    // bytes: 0xff, 0xfe and '<'.
    const char* nulls[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key><string>x</string>",         // truncated
        "<plist><array><integer>1</integer></array></plist>",  // root is not a dict
        "<plist></plist>",
        "\xff\xfe<\x00p\x00",
    };
    for (const char* xml : nulls)
        EXPECT_EQ(files()->createDictionaryWithContentsOfString(xml), nullptr) << xml;

    // Malformed values are dropped; the rest is kept.
    RefPtr<Dictionary> d = files()->createDictionaryWithContentsOfString(
        "<dict><key>bad</key><integer>12abc</integer><key>nan</key><real>nan</real>"
        "<key>odd</key><wibble/><key>ok</key><integer>3</integer><string>stray</string>"
        "<key>last</key></dict>");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->allKeys(), std::vector<std::string>{"ok"});
    EXPECT_EQ(d->intForKey("ok"), 3);

    // Hostile nesting is cut off instead of exhausting the stack.
    std::string deep = "<dict><key>k</key>";
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    for (int i = 0; i < 5000; ++i) deep += "</array>";
    deep += "<key>after</key><true/></dict>";
    RefPtr<Dictionary> nested = files()->createDictionaryWithContentsOfString(deep);
    ASSERT_TRUE(nested);
    // Finding this key shows that the reader skipped the too-deep part up to its matching end tags
    // and went on in the outer dict. What is stored under "k" is left open.
    EXPECT_TRUE(nested->boolForKey("after"));
}

}  // namespace
}  // namespace ze
