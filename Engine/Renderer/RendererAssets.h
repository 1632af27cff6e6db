#pragma once

// The asset kinds behind the renderer's built-in assets (Renderer::nullTexture,
// nullCubemap, defaultMaterial, defaultDeferredMaterial).
#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Texture.h"
