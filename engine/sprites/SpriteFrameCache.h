#pragma once
// Sprite frames by name, loaded from sprite-sheet property lists (formats 0 to 3: trimmed,
// rotated and aliased frames). One shared instance.
//
// A sheet's texture is taken, in this order, from the argument, from the list's
// metadata "textureFileName" (relative to the list's folder, then through the search paths),
// or from the list's own name with ".png". Loading the same list twice does nothing the second
// time. Frames keep a reference to their texture; the cache keeps a reference to each frame.
//
// Registering the cache also makes Sprite::createWithSpriteFrameName and
// Sprite::setSpriteFrame(name) find frames here (SpriteFrame::setLookup).

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/nodes/SpriteFrame.h"

namespace ze {

class Dictionary;
class Texture2D;

class SpriteFrameCache {
  public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();  // drops every frame (tests)

    // A list found through the search paths. False (and a log line) when the list or its
    // texture cannot be loaded; frames of a readable list with a bad entry are still added.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    // Frames from an already parsed list.
    bool addSpriteFramesWithDictionary(Dictionary* dict, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Replaces any frame of that name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // The frame under this name or one of its aliases; null (and a log line) when unknown.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    SpriteFrame* spriteFrameByName(const std::string& name) const {
        return getSpriteFrameByName(name);
    }
    // Like getSpriteFrameByName without the log line.
    SpriteFrame* findSpriteFrame(const std::string& name) const;
    size_t count() const { return m_frames.size(); }

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames named in the list (the list is read again).
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    // Frames nobody else holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();

  private:
    SpriteFrameCache();
    std::string resolveList(const std::string& plist) const;
    bool loadList(const std::string& fullPath, Texture2D* texture, const std::string& textureName);

    std::map<std::string, RefPtr<SpriteFrame>> m_frames;
    std::map<std::string, std::string> m_aliases;  // alias → frame name
    std::set<std::string> m_loadedLists;           // full paths
};

}  // namespace ze
