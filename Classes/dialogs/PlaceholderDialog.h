#pragma once
// A plain dialog with a title and a close button, for screens still to come (gift, settings).

#include <string>

#include "Classes/dialogs/CommonLayer.h"

class PlaceholderDialog : public CommonLayer {
  public:
    static PlaceholderDialog* create(const std::string& title);
    const char* getClassName() const override { return "PlaceholderDialog"; }
    bool initInner() override;
    void onCloseAnimEnd() override;
    const char* getLayerBGSpriteFrameName() override { return "common_bg.png"; }

  private:
    std::string m_title;
};
