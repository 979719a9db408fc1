#pragma once

// Gives the asset maps a loader for every file kind they know: pictures and animations as
// textures, sounds, compiled scripts and models, each registered with the asset manager under the
// key its own cache uses. The engine object calls it when it starts.
void RegisterAssetLoaders();
