#pragma once

// Dear ImGui renderer backend over the gfx layer: draws the ImGui draw lists on
// one view (2047 by default, so the user interface comes last), with vertex
// offsets, per-command scissor rectangles and textures. Use it with the SDL2
// platform backend (imgui_impl_sdl.h).

#include <cstdint>

#include "gfx/gfx.h"

struct ImDrawData;

// Texture ids: the low 16 bits hold the gfx texture handle; bit 16 set draws the
// texture without alpha blending.
inline void* ImGui_ImplGfx_TextureId(gfx::TextureHandle handle, bool opaque = false)
{
    return reinterpret_cast<void*>(std::uintptr_t(handle.idx) | (opaque ? 0x10000u : 0u));
}

inline gfx::TextureHandle ImGui_ImplGfx_TextureHandle(void* textureId)
{
    return gfx::TextureHandle{std::uint16_t(reinterpret_cast<std::uintptr_t>(textureId) & 0xFFFF)};
}

// Creates the font texture, program and sampler uniform. Sets the backend
// renderer name (when none is set) and the vertex-offset flag.
bool ImGui_ImplGfx_Init(gfx::ViewId view = 2047);
void ImGui_ImplGfx_Shutdown();
void ImGui_ImplGfx_SetViewId(gfx::ViewId view);
// Re-creates the font texture when the font atlas changed.
void ImGui_ImplGfx_NewFrame();
// Submits the draw data; it shows after the next gfx::frame().
void ImGui_ImplGfx_RenderDrawData(ImDrawData* drawData);
