#pragma once
// The driver's `dialog NAME` command: opens one of the dialogs on the running scene (on its
// play layer, tag 110, or on the map layer, when there is one) with the tag and z-order its opener
// uses, so that tests and screenshots reach dialogs whose opener has not run. And `locate FRAME`:
// where the top-most button showing the picture FRAME is on screen, for a `tap` through the touch
// path.
class DialogDriver {
  public:
    static void install();
};
