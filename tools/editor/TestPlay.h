#pragma once
// Test play of the level being edited: the real play scene on the level's text, with nothing
// of the player's touched (see the game's LevelSession::TestPlay for the rules).

#include <functional>
#include <string>

namespace editor {

// Opens the level `levelText` (a level file's whole text) in the real play scene in test-play
// mode, numbered `level` (1-250, or 0 for a level without a number). `onReturn` runs once, from
// the scheduler, when the player leaves test play (back key, or any button of a result dialog
// that would leave the level); the editor then shows its scene again. False with the reason
// when the level cannot be played (the game's own load-time message).
bool startTestPlay(const std::string& levelText, int level, std::function<void()> onReturn,
                   std::string* error);
// Whether a test play is running.
bool inTestPlay();

}  // namespace editor
