/*
 * Makes a label in the game's font and sets its colour; a label that fails comes back as null.
 */
#include "Classes/dialogs/GameText.h"

#include "engine/text/LabelTTF.h"

namespace dialogs {

ze::Node* gameText(const std::string& text, float size, unsigned char r, unsigned char g,
                   unsigned char b) {
    ze::LabelTTF* label = ze::LabelTTF::create(text, "DR_Agu.ttf", size);
    if (label) label->setColor(ze::Color3B{r, g, b});
    return label;
}

}  // namespace dialogs
