#pragma once
// What every label of the engine offers: the text, read and written.

#include <string>

#include "engine/base/TextProvider.h"

namespace ze {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class LabelProtocol : public TextProvider {
  public:
    virtual void setString(const std::string& text) = 0;
};

}  // namespace ze
