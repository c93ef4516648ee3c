#pragma once
// Breaks the layering on purpose (see ../../../README.md): never compiled.
#include "Classes/dialogs/LevelCompleteLayer.h"
