// The generated fonts and default configuration: each TrueType font opens, has the glyphs the
// game's texts use and carries its licence; the default configuration is a small JSON object.

#include <SDL_ttf.h>
#include <cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/resources/ResourceNames.h"
#include "generated_resources.h"

namespace {

namespace fs = std::filesystem;

// Keeps the order of allResourceNames(). A kind with no entries gives an empty vector, and a loop
// over it then checks nothing.
std::vector<std::string> namesOf(ResourceKind kind) {
    std::vector<std::string> names;
    for (const ResourceName& r : allResourceNames())
        if (r.kind == kind) names.push_back(r.name);
    return names;
}

// The parameter is a font's file name as listed. SDL_ttf is started once for the whole suite, and
// s_ready carries the outcome to the tests, because only the glyph test needs the library; the
// licence test just reads a text file.
class FontFile : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() { s_ready = TTF_Init() == 0; }
    static void TearDownTestSuite() {
        // TTF_Quit() pairs with a successful TTF_Init() only, so a failed start is not shut down.
        if (s_ready) TTF_Quit();
    }
    static inline bool s_ready = false;
};

TEST_P(FontFile, OpensWithTheGlyphsOfTheGamesTexts) {
    ASSERT_TRUE(s_ready) << TTF_GetError();
    const fs::path root = generated::resourcesRoot();
    ASSERT_FALSE(root.empty()) << "ZESTORIA_RESOURCES is not set";
    const fs::path path = root / "font" / GetParam();
    // The size of 30 points also governs the height check below; change the two together.
    TTF_Font* font = TTF_OpenFont(path.c_str(), 30);
    ASSERT_NE(font, nullptr) << path << ": " << TTF_GetError();
    // Labels show numbers, "x/y" counts, times and short English words.
    const std::string glyphs =
        "0123456789/:+-x ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!?.,";
    // Every character in the list is ASCII, so the cast yields its Unicode code point directly.
    for (char c : glyphs)
        EXPECT_TRUE(TTF_GlyphIsProvided(font, static_cast<Uint16>(c)))
            << GetParam() << " lacks '" << c << "'";
    EXPECT_GT(TTF_FontHeight(font), 20);
    TTF_CloseFont(font);
}

TEST_P(FontFile, ShipsWithItsLicence) {
    const fs::path root = generated::resourcesRoot();
    ASSERT_FALSE(root.empty()) << "ZESTORIA_RESOURCES is not set";
    // The licence is found by the font's stem: "Abc.ttf" needs font/LICENSE-Abc.txt.
    const std::string stem = fs::path(GetParam()).stem().string();
    std::string licence;
    ASSERT_TRUE(generated::readFile(root / "font" / ("LICENSE-" + stem + ".txt"), &licence))
        << "no font/LICENSE-" << stem << ".txt";
    EXPECT_NE(licence.find("License"), std::string::npos)
        << "licence text of " << GetParam() << " looks empty";
    EXPECT_NE(licence.find("Copyright"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AllFonts, FontFile, ::testing::ValuesIn(namesOf(ResourceKind::Font)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest rejects dashes and dots in parameter names, so
                             // "My-Font.ttf" is shown as "My_Font". Two fonts whose names become
                             // equal this way would clash, as the names must be unique.
                             std::string n = fs::path(info.param).stem().string();
                             for (char& c : n)
                                 if (c == '-' || c == '.') c = '_';
                             return n;
                         });

TEST(DefaultConfigFile, IsAJsonObjectThatFitsTheGamesReadLimit) {
    const fs::path root = generated::resourcesRoot();
    ASSERT_FALSE(root.empty()) << "ZESTORIA_RESOURCES is not set";
    for (const std::string& name : namesOf(ResourceKind::Config)) {
        std::string text;
        ASSERT_TRUE(generated::readFile(root / name, &text)) << name;
        // The game parses at most the first 1024 bytes of its cached copy.
        EXPECT_LT(text.size(), 1024u) << name;
        // The parsed tree belongs to this test until cJSON_Delete().
        cJSON* json = cJSON_Parse(text.c_str());
        ASSERT_NE(json, nullptr) << name << " is not JSON";
        EXPECT_TRUE(cJSON_IsObject(json)) << name;
        // For an object this counts its members, so "{}" parses but fails here.
        EXPECT_GT(cJSON_GetArraySize(json), 0) << name;
        cJSON_Delete(json);
    }
}

}  // namespace
