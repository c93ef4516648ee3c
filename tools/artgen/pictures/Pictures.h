#pragma once
// Entry points of the picture module besides generatePictures (declared in Modules.h).

#include <string>

namespace artgen {

// Renders small labelled thumbnails of every frame of every sheet found under
// resourcesDir/xhdpi (and the plain pictures beside them) into outDir/art-contact-sheet-N.png.
bool writeContactSheets(const std::string& resourcesDir, const std::string& outDir,
                        std::string* error);

}  // namespace artgen
