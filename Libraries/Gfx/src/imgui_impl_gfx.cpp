/*
 * Draws Dear ImGui's output through the gfx API. Init creates one shared backend object with the
 * program, sampler, vertex layout and font texture, and the other functions do nothing or return
 * early until it exists. Each frame, NewFrame makes sure the font texture is current, and
 * RenderDrawData then copies ImGui's vertices and indices into transient buffers and submits one
 * draw for each visible command. Shutdown releases the resources and clears the pointer, after
 * which Init can be called again.
 */
#include "gfx/imgui_impl_gfx.h"

#include <imgui.h>

#include <cstring>

#include "gfx/ShaderBinary.h"

namespace
{
    struct Backend
    {
        gfx::ViewId view = 2047;
        gfx::ProgramHandle program;
        gfx::UniformHandle sampler;
        gfx::TextureHandle font;
        gfx::VertexLayout layout;
    };
    Backend* s_backend = nullptr;

    const char* kVertex = R"(#version 450 core
in vec2 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;
uniform mat4 u_viewProj;
out vec2 v_texcoord0;
out vec4 v_color0;
void main()
{
    v_texcoord0 = a_texcoord0;
    v_color0 = a_color0;
    gl_Position = u_viewProj * vec4(a_position, 0.0, 1.0);
}
)";

    const char* kFragment = R"(#version 450 core
uniform sampler2D s_tex;
in vec2 v_texcoord0;
in vec4 v_color0;
out vec4 fragColor;
void main()
{
    fragColor = v_color0 * texture(s_tex, v_texcoord0);
}
)";

    // Packs the source and its single uniform into the binary form that createShader takes. The
    // uniform name has to match the one declared in the GLSL text.
    gfx::ShaderHandle makeShader(gfx::ShaderStage stage, const char* source, const char* uniform,
                                 gfx::UniformKind kind)
    {
        gfx::ShaderBinary b;
        b.stage = stage;
        b.source = source;
        b.uniforms.push_back({uniform, kind, 1, 0});
        const auto bytes = gfx::encodeShaderBinary(b);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    // Also serves to rebuild the texture: an existing one is destroyed first, so repeated calls do
    // not pile up textures. The pixels belong to the ImGui atlas and are not freed here.
    void createFont()
    {
        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        if (gfx::isValid(s_backend->font))
            gfx::destroy(s_backend->font);
        s_backend->font = gfx::createTexture2D(std::uint16_t(width), std::uint16_t(height), false, 1,
                                               gfx::TextureFormat::RGBA8, 0,
                                               gfx::copy(pixels, std::uint32_t(width * height * 4)));
        // Stores the new id in the atlas, so font draw commands refer to this texture and NewFrame
        // no longer sees a null id.
        io.Fonts->SetTexID(ImGui_ImplGfx_TextureId(s_backend->font));
    }
}

// An ImGui context must exist before this call. When the backend is already present the call
// returns true and ignores view; SetViewId changes the view instead. After a false result the
// backend object is still allocated, and Shutdown releases it.
bool ImGui_ImplGfx_Init(gfx::ViewId view)
{
    if (s_backend)
        return true;
    ImGuiIO& io = ImGui::GetIO();
    if (!io.BackendRendererName)
        io.BackendRendererName = "norva_gfx";
    // Tells ImGui that VtxOffset is honoured, which lets one list hold more than 65536 vertices
    // although its indices have 16 bits.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    s_backend = new Backend();
    s_backend->view = view;
    // Must match ImDrawVert in order and size, since RenderDrawData copies the vertices as raw
    // bytes: two floats of position, two of texture coordinates, then four colour bytes normalised
    // to 0..1.
    s_backend->layout.begin()
        .add(gfx::Attrib::Position, 2, gfx::AttribType::Float)
        .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float)
        .add(gfx::Attrib::Color0, 4, gfx::AttribType::Uint8, true)
        .end();
    s_backend->sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    s_backend->program = gfx::createProgram(
        makeShader(gfx::ShaderStage::Vertex, kVertex, "u_viewProj", gfx::UniformKind::Mat4),
        makeShader(gfx::ShaderStage::Fragment, kFragment, "s_tex", gfx::UniformKind::Sampler), true);
    createFont();
    return gfx::isValid(s_backend->program) && gfx::isValid(s_backend->font);
}

void ImGui_ImplGfx_Shutdown()
{
    if (!s_backend)
        return;
    if (gfx::isValid(s_backend->font))
        gfx::destroy(s_backend->font);
    if (gfx::isValid(s_backend->program))
        gfx::destroy(s_backend->program);
    if (gfx::isValid(s_backend->sampler))
        gfx::destroy(s_backend->sampler);
    ImGuiIO& io = ImGui::GetIO();
    // The atlas outlives the backend, so it must not keep the id of the destroyed texture.
    io.Fonts->SetTexID(nullptr);
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
    delete s_backend;
    s_backend = nullptr;
}

void ImGui_ImplGfx_SetViewId(gfx::ViewId view)
{
    if (s_backend)
        s_backend->view = view;
}

void ImGui_ImplGfx_NewFrame()
{
    // A font added after the texture was made rebuilds the atlas and clears its texture id.
    ImFontAtlas* fonts = ImGui::GetIO().Fonts;
    if (s_backend && (!fonts->IsBuilt() || fonts->TexID == nullptr))
        createFont();
}

// Needs the draw data that ImGui::Render has finished for this frame.
void ImGui_ImplGfx_RenderDrawData(ImDrawData* drawData)
{
    if (!s_backend || !drawData || !gfx::isValid(s_backend->program))
        return;
    const float fbWidth = drawData->DisplaySize.x * drawData->FramebufferScale.x;
    const float fbHeight = drawData->DisplaySize.y * drawData->FramebufferScale.y;
    // A minimised window has no area. Leaving here also keeps the projection below from dividing
    // by zero.
    if (fbWidth <= 0 || fbHeight <= 0)
        return;
    const gfx::ViewId view = s_backend->view;
    gfx::setViewName(view, "ImGui");
    // ImGui emits its commands back to front and relies on blending, so they have to be drawn in
    // the order submitted.
    gfx::setViewMode(view, gfx::ViewMode::Sequential);
    {
        // Top-left origin orthographic projection over the display rectangle.
        const float l = drawData->DisplayPos.x, r = l + drawData->DisplaySize.x;
        const float t = drawData->DisplayPos.y, b = t + drawData->DisplaySize.y;
        // Column-major. For an 800 by 600 display at the origin, x = 0 maps to -1 and x = 800 to
        // 1, while y = 0 maps to 1 and y = 600 to -1.
        const float ortho[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1, 0,
                                 (r + l) / (l - r), (t + b) / (b - t), 0, 1};
        gfx::setViewTransform(view, nullptr, ortho);
        gfx::setViewRect(view, 0, 0, std::uint16_t(fbWidth), std::uint16_t(fbHeight));
    }
    const ImVec2 clipOff = drawData->DisplayPos;
    const ImVec2 clipScale = drawData->FramebufferScale;
    // Colour uses ordinary alpha blending. Alpha has its own factors, so the target gathers
    // coverage: source alpha plus what the source leaves of the old alpha.
    const std::uint64_t blended = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_MSAA |
                                  GFX_STATE_BLEND_FUNC_SEPARATE(GFX_STATE_BLEND_SRC_ALPHA, GFX_STATE_BLEND_INV_SRC_ALPHA,
                                                                GFX_STATE_BLEND_ONE, GFX_STATE_BLEND_INV_SRC_ALPHA);
    const std::uint64_t opaque = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_MSAA;

    for (int n = 0; n < drawData->CmdListsCount; ++n)
    {
        const ImDrawList* list = drawData->CmdLists[n];
        const std::uint32_t numVertices = std::uint32_t(list->VtxBuffer.size());
        const std::uint32_t numIndices = std::uint32_t(list->IdxBuffer.size());
        static_assert(sizeof(ImDrawIdx) == 2, "the backend uses 16-bit indices");
        gfx::TransientVertexBuffer tvb;
        gfx::TransientIndexBuffer tib;
        // Drops this list and those after it; draws already submitted stay.
        if (!gfx::allocTransientBuffers(&tvb, s_backend->layout, numVertices, &tib, numIndices))
            break;  // out of transient space this frame
        std::memcpy(tvb.data, list->VtxBuffer.Data, numVertices * sizeof(ImDrawVert));
        std::memcpy(tib.data, list->IdxBuffer.Data, numIndices * sizeof(ImDrawIdx));

        for (const ImDrawCmd& cmd : list->CmdBuffer)
        {
            if (cmd.UserCallback)
            {
                // ImDrawCallback_ResetRenderState is a marker value and not a callable function.
                // It needs no action, because every draw below sets its full state.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            if (cmd.ElemCount == 0)
                continue;
            // Clip rectangles come in display coordinates and are turned into framebuffer pixels.
            // With DisplayPos.x = 100 and a scale of 2, a left edge of 110 becomes 20.
            const float x0 = std::max(0.0f, (cmd.ClipRect.x - clipOff.x) * clipScale.x);
            const float y0 = std::max(0.0f, (cmd.ClipRect.y - clipOff.y) * clipScale.y);
            const float x1 = std::min(fbWidth, (cmd.ClipRect.z - clipOff.x) * clipScale.x);
            const float y1 = std::min(fbHeight, (cmd.ClipRect.w - clipOff.y) * clipScale.y);
            // Besides saving empty draws, this keeps the differences positive before they are
            // converted to unsigned 16-bit values.
            if (x1 <= x0 || y1 <= y0)
                continue;
            gfx::setScissor(std::uint16_t(x0), std::uint16_t(y0), std::uint16_t(x1 - x0), std::uint16_t(y1 - y0));
            const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(cmd.GetTexID());
            gfx::TextureHandle tex = ImGui_ImplGfx_TextureHandle(cmd.GetTexID());
            if (!gfx::isValid(tex))
                tex = s_backend->font;
            // Bit 16 of the texture id is a flag that turns blending off for this draw.
            gfx::setState((id & 0x10000u) ? opaque : blended);
            gfx::setTexture(0, s_backend->sampler, tex);
            // The command's indices count from VtxOffset, so the buffer is bound from that vertex
            // to the end of the list.
            gfx::setVertexBuffer(0, &tvb, cmd.VtxOffset, numVertices - cmd.VtxOffset);
            gfx::setIndexBuffer(&tib, cmd.IdxOffset, cmd.ElemCount);
            gfx::submit(view, s_backend->program);
        }
    }
}
