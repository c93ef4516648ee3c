#pragma once
// Breaks the engine's folder order on purpose (see ../../README.md): never compiled. The first
// include is allowed (base/ is below render/); the second reaches up to scene/.
#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
