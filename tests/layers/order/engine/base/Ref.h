#pragma once
// The lowest folder of the miniature engine (see ../../README.md): never compiled.
