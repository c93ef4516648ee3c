#pragma once
// Text in the game's font ("DR_Agu.ttf").

#include <string>

namespace ze {
class Node;
}

namespace dialogs {

// A label of `text` at `size` points in colour (r, g, b); null when it cannot be made.
ze::Node* gameText(const std::string& text, float size, unsigned char r, unsigned char g,
                   unsigned char b);

}  // namespace dialogs
