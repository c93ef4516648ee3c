// Keeps to the layering (see ../../../README.md): never compiled.
#include "Classes/board/Box.h"
#include "Classes/data/DataManager.h"
#include "Classes/ui/Shake.h"
