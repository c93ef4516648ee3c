#pragma once
// Breaks the engine's folder order on purpose (see ../../README.md): never compiled. text/ and
// effects/ are siblings, and siblings include nothing of each other.
#include "engine/effects/ParticleSystem.h"
