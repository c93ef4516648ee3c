#pragma once
// Every resource name the game asks for, in one list: picture files, sprite sheets and the
// frames inside them, sounds, music, particle effects, fonts, number atlases, the default
// configuration, map data and the level files. Families built with a format ("fruit_%d_%d.png")
// appear expanded over the ranges the game uses. The art generator's tests check the list
// against the generated resources, so a name used in code belongs here too.

#include <string>
#include <vector>

enum class ResourceKind {
    PictureFile,  // a picture loaded as a file through the search paths (xhdpi/)
    Sheet,        // a sprite sheet by its base name: "<name>.plist" and its texture (xhdpi/)
    Frame,        // a frame name inside one of the sheets
    Sound,        // a sound effect, asked for as "<stem>.mp3", shipped as sound/<stem>.ogg|.wav
    Music,        // a background music loop, resolved like a sound
    Particle,     // a particle property list in effect/
    Font,         // a TrueType font in font/
    BitmapFont,   // a bitmap font (.fnt and its page textures) in font/
    Atlas,        // a character-map picture of equal-sized digits in numbers/
    Config,       // the default configuration document at the resources root
    Data,         // a data file found through the search paths
    LevelFile,    // a level file; made by the level generator, not by the art generator
};

struct ResourceName {
    ResourceKind kind;
    std::string name;
};

// The whole list, built once. Names are unique.
const std::vector<ResourceName>& allResourceNames();

// "picture-file", "sheet", "frame", ... for messages.
const char* resourceKindName(ResourceKind kind);
