#pragma once
// Nodes that show text (labels) implement this so tools such as the automation driver can
// read the text back without knowing the label class.

#include <string>

namespace ze {

class TextProvider {
  public:
    virtual ~TextProvider() = default;
    virtual std::string getString() const = 0;
};

}  // namespace ze
