/*
 * Passes the editor's test-play calls through to PlayScene, copying its refusal reason out only
 * when the caller gave somewhere to put it.
 */
#include "tools/editor/TestPlay.h"

#include <utility>

#include "Classes/play/PlayScene.h"

namespace editor {

bool startTestPlay(const std::string& levelText, int level, std::function<void()> onReturn,
                   std::string* error) {
    std::string why;
    if (PlayScene::startTestLevel(levelText, level, std::move(onReturn), &why)) return true;
    if (error) *error = why;
    return false;
}

bool inTestPlay() {
    return PlayScene::isTestPlay();
}

}  // namespace editor
