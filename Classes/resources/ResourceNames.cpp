/*
 * Builds the table of resource names and turns a kind into text for messages. One function fills a
 * collector section by section, from literal names and from printf formats expanded over integer
 * ranges, then moves the finished vector out. The public accessor keeps that vector in a
 * function-local static, so the first call pays for the building and later calls hand back the
 * same object. Entries stand in the order they were added. Nothing here tests for duplicates, so
 * the uniqueness the header promises rests on the literals and the ranges not overlapping.
 */
#include "Classes/resources/ResourceNames.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Collects the entries during one build and gives them up at the end. Entries of different kinds
// share one vector, so a kind can be added to from several sections.
class NameList {
  public:
    // Each literal is copied into the entry's std::string, so the list passed in need not outlive
    // the call. The pointers must not be null, since a string is constructed from them.
    void add(ResourceKind kind, std::initializer_list<const char*> names) {
        for (const char* n : names) m_list.push_back({kind, n});
    }
    // One name per value of `first`..`last` (inclusive) of a one-number format.
    void range(ResourceKind kind, const char* format, int first, int last) {
        // Both ends are included: "game_bg_%d.jpg" over 1..2 gives game_bg_1.jpg and
        // game_bg_2.jpg. When first is greater than last, nothing is added.
        for (int i = first; i <= last; ++i) m_list.push_back({kind, format1(format, i)});
    }
    // One name per pair of a two-number format.
    void grid(ResourceKind kind, const char* format, int firstA, int lastA, int firstB, int lastB) {
        // The second number runs fastest. For "fruit_%d_%d.png" over 0..6 and 0..8 the order is
        // fruit_0_0.png, fruit_0_1.png and so on up to fruit_6_8.png, 7 × 9 = 63 names.
        for (int a = firstA; a <= lastA; ++a)
            for (int b = firstB; b <= lastB; ++b) {
                char buf[128];
                // The format must take exactly two int arguments, in the order a, b; it arrives as
                // a runtime string, so a mismatch is undefined behaviour. Output beyond 127
                // characters would be cut off silently by snprintf.
                std::snprintf(buf, sizeof buf, format, a, b);
                m_list.push_back({kind, buf});
            }
    }
    // Moves the vector out instead of copying it, which leaves the collector without its entries.
    // Call it last, once.
    std::vector<ResourceName> take() { return std::move(m_list); }

  private:
    // Expands a format holding exactly one int conversion. The result is returned as a std::string
    // because the buffer is local and a pointer to it would dangle; the 127-character limit of the
    // two-number form applies here too.
    static std::string format1(const char* format, int i) {
        char buf[128];
        std::snprintf(buf, sizeof buf, format, i);
        return buf;
    }
    std::vector<ResourceName> m_list;
};

std::vector<ResourceName> buildList() {
    using K = ResourceKind;
    NameList l;

    // Splash pictures, play backgrounds, the advertising strip and the map pictures.
    l.add(K::PictureFile, {"Default-568h@2x.png", "Default-Portrait.png", "ad_banner.jpg"});
    l.range(K::PictureFile, "game_bg_%d.jpg", 1, 2);
    // The %02d pads with a zero, so these are map_bg_01.png to map_bg_03.png, unlike the unpadded
    // names one line up.
    l.range(K::PictureFile, "map_bg_%02d.png", 1, 3);

    // The sheets loaded at launch, then the two the map scene loads.
    l.add(K::Sheet, {"UI", "UI2", "UI3", "UI4", "UI5", "shop", "help", "fruit", "fruit2", "fruit3",
                     "map", "stageUI"});

    // Fruits: kinds 0-6 with dirt stages 0 (clean) to 8 (fully dirty); the colour bomb and the
    // animal have one frame each; row (b_1), column (b_2) and area (b_0) specials per kind.
    l.grid(K::Frame, "fruit_%d_%d.png", 0, 6, 0, 8);
    // Kinds 7 and 8 are named by hand because widening the grid above to 0..8 would also list
    // stages 1 to 8 for them.
    l.add(K::Frame, {"fruit_7_0.png", "fruit_8_0.png"});
    // Adds 7 × 3 = 21 names, fruit_0_b_0.png to fruit_6_b_2.png.
    l.grid(K::Frame, "fruit_%d_b_%d.png", 0, 6, 0, 2);
    l.range(K::Frame, "candy_explode%d.png", 0, 14);
    l.add(K::Frame, {"valueboard.png", "light.png", "light3.png", "select_ring.png"});
    l.range(K::Frame, "rectbomb_effect%d.png", 1, 2);

    // Covers and obstructions: machines show their count 0-2; the flower grows through 12
    // frames; the monster vanishes in 21.
    l.add(K::Frame, {"cover_ice.png", "cover_twice_ice.png", "cover_grass.png", "cover_dust.png",
                     "exitIndict.png", "obstruct_cage_0.png", "obstruct_ice_0.png",
                     "obstruct_stone_0.png", "obstruct_stone_1.png", "obstruct_monster.png"});
    // Only the %d varies; the digit in names such as obstruct_7_%d.png is a fixed part of the
    // name. Five formats over 0..2 add 15 names.
    for (const char* machine : {"obstruct_7_%d.png", "obstruct_4_%d.png", "obstruct_5_%d.png",
                                "obstruct_6_%d.png", "obstruct_icemachine_%d.png"})
        l.range(K::Frame, machine, 0, 2);
    // This range counts from 1 while the next one counts from 0, so flw12.png is the last of 12
    // frames but monster_vanish_20.png the last of 21.
    l.range(K::Frame, "flw%d.png", 1, 12);
    l.range(K::Frame, "monster_vanish_%d.png", 0, 20);

    // Board frame: two cell colours, border pieces and hole corners.
    l.range(K::Frame, "bgColor_%d.png", 0, 1);
    l.add(K::Frame,
          {"bg_1_left.png", "bg_1_right.png", "bg_1_up.png", "bg_1_down.png", "bg_2_left_up.png",
           "bg_2_left_down.png", "bg_2_right_up.png", "bg_2_right_down.png", "bg_2_left_right.png",
           "bg_2_up_down.png", "bg_3_d.png", "bg_3_up.png", "bg_3_right.png", "bg_3_left.png",
           "bg_4.png", "bg_null_left_up.png", "bg_null_left_down.png", "bg_null_right_up.png",
           "bg_null_right_down.png"});

    // Play screen: HUD, boosters, banners, goals and the star gauge.
    l.add(K::Frame, {"topBtnBgOrange.png",
                     "btnBgOrange.png",
                     "moveLeft.png",
                     "timesLeft.png",
                     "button_pause.png",
                     "help.png",
                     "play_coin_bg.png",
                     "map_coin.png",
                     "button_close.png",
                     "item_removeOne.png",
                     "item_hornBomb.png",
                     "item_vertBomb.png",
                     "item_colorBomb.png",
                     "tools_one_effect.png",
                     "tools_row_effect.png",
                     "tools_col_effect.png",
                     "shuffle.png",
                     "crush_time.png",
                     "goalTip_collect.png",
                     "goalTip_mud.png",
                     "button_right.png",
                     "progressbar_green.png",
                     "progress_star_reached.png",
                     "progress_star_unreached.png"});
    l.range(K::Frame, "tool_tips_%d.png", 1, 4);

    // Map screen.
    l.add(K::Frame,
          {"indicate.png", "cloud.png", "levelenabled.png", "levelDisabled.png", "map_star.png",
           "map_star_bg.png", "button_buy_bg.png", "heart.png", "button_buy.png",
           "button_setting.png", "button_gift.png", "guide_bg.png", "store_button.png"});

    // Dialogs.
    l.add(K::Frame, {"common_bg.png",
                     "common_inner_bg.png",
                     "level_goal_title.png",
                     "level_goal_words.png",
                     "button_play.png",
                     "complete_star_gray.png",
                     "complete_star_center.png",
                     "complete_reward.png",
                     "button_next.png",
                     "button_retry.png",
                     "level_fail_words.png",
                     "level_progress_words.png",
                     "button_playon.png",
                     "buy_life_title.png",
                     "buy_life_words.png",
                     "get_live_upgrade.png",
                     "get_live_fill.png",
                     "pause_title.png",
                     "pause_words.png",
                     "quit_words.png",
                     "quit_sure.png",
                     "quit_cancel.png",
                     "button_quit.png",
                     "button_resume.png",
                     "music_on.png",
                     "music_off.png",
                     "sound_on.png",
                     "sound_off.png",
                     "free_coins.png",
                     "free_coin_label_1.png",
                     "help_title.png",
                     "manual_play.png",
                     "manual_bombs.png",
                     "manual_boosts.png",
                     "manual_next.png",
                     "setting_title.png",
                     "settings_contact.png"});

    // Number atlases and fonts.
    l.add(K::Atlas, {"number_level.png", "number_moves.png", "number_bonus.png"});
    l.add(K::BitmapFont, {"font_5.fnt"});
    l.add(K::Font, {"DR_Agu.ttf", "cooprblk.ttf"});

    // Sound effects and music.
    l.add(K::Sound, {"click.mp3",
                     "click22222.mp3",
                     "remind_down.mp3",
                     "remind_up.mp3",
                     "fruit_change.mp3",
                     "fruit_land.mp3",
                     "addition.mp3",
                     "stripe_create.mp3",
                     "bomb_create.mp3",
                     "stripe_active.mp3",
                     "bomb_active.mp3",
                     "magic_cube_stripe.mp3",
                     "color_bomb_effect.mp3",
                     "ice_crush.mp3",
                     "mudCrush.mp3",
                     "getstar.mp3",
                     "coins.mp3",
                     "new_stage.mp3",
                     "last_fling_start.mp3",
                     "fail.mp3"});
    l.range(K::Sound, "combo_%d.mp3", 1, 6);
    l.range(K::Sound, "praise_%d.mp3", 1, 4);
    // Zero-padded, giving sad_01.mp3 to sad_03.mp3, whereas the combo and praise numbers above
    // have no padding.
    l.range(K::Sound, "sad_%02d.mp3", 1, 3);
    l.add(K::Music, {"map_bg.mp3", "game_bg.mp3"});

    // Particle effects.
    l.add(K::Particle,
          {"hornExplode.plist", "vertExplode.plist", "explode.plist", "colorExplode.plist",
           "disappear.plist", "mudDrop.plist", "iceDrop.plist", "iceCrush.plist",
           "stoneCrush.plist", "NewTail2.plist", "NewTail3.plist", "NewTailOut.plist",
           "BonusExplosion.plist", "randomStar.plist", "starAppear.plist", "jiantou.plist"});

    l.add(K::Config, {"yrkconfig.json"});
    l.add(K::Data, {"levelConfig.plist"});
    // Three digits with leading zeros: level001.txt to level250.txt, 250 entries. Raising the
    // number of levels means raising the upper bound here.
    l.range(K::LevelFile, "level%03d.txt", 1, 250);
    return l.take();
}

}  // namespace

const std::vector<ResourceName>& allResourceNames() {
    // Initialised on the first call; the language makes that safe even if two threads arrive
    // together. The reference stays valid until static objects are destroyed at exit, so callers
    // may keep it.
    static const std::vector<ResourceName> list = buildList();
    return list;
}

// Returns string literals, so the caller never frees the result. The switch has no default, which
// lets a compiler that warns about unhandled enumerators point out a newly added kind.
const char* resourceKindName(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::PictureFile:
            return "picture-file";
        case ResourceKind::Sheet:
            return "sheet";
        case ResourceKind::Frame:
            return "frame";
        case ResourceKind::Sound:
            return "sound";
        case ResourceKind::Music:
            return "music";
        case ResourceKind::Particle:
            return "particle";
        case ResourceKind::Font:
            return "font";
        case ResourceKind::BitmapFont:
            return "bitmap-font";
        case ResourceKind::Atlas:
            return "atlas";
        case ResourceKind::Config:
            return "config";
        case ResourceKind::Data:
            return "data";
        case ResourceKind::LevelFile:
            return "level-file";
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum; without
    // it the function would run off its end, which is undefined behaviour.
    return "?";
}
