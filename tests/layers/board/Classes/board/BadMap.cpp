// Breaks the layering on purpose (see ../../../README.md): never compiled.
#include "Classes/map/MapScene.h"
