#pragma once
// Breaks the layering on purpose (see ../../../README.md): never compiled.
class PlayScene;
