#pragma once

// Names the layer fills by itself, shared with the shader compiler tool so that
// the shader header it writes declares them.
//
// Predefined uniforms: declared by name in a stage's GLSL (plain `uniform`
// declarations, no blocks). The layer looks them up after linking and sets them
// before every draw: per view from setViewRect/setViewTransform and per draw from
// setTransform. A shader that does not use one simply does not declare it.
//
// Vertex attributes: a stage's inputs are bound by name to the location given
// below (the layer calls glBindAttribLocation before linking). A vertex stage
// that declares an input as layout(location = id), with the attribute id of the
// stage's reflection, gets it moved to that location. GL gives 16 locations, so a few
// rarely used inputs share one: a program may use only one of each sharing group
// (color2/texcoord6, color3/texcoord7/i_data4, texcoord2..5/i_data0..3).
//
// Samplers: texture stage N is texture unit N. The unit of a sampler uniform is
// set from setTexture(stage, sampler, texture) at every draw, so a shader needs
// no layout(binding) for its samplers.
//
// Conventions: clip-space depth runs 0..1, the window and every render target
// have their origin at the top left (texture coordinate v = 0 is the first row
// of the image), as with Direct3D.

#include <cstdint>

namespace gfx
{
    enum class PredefinedKind : std::uint8_t { Vec4 = 1, Mat3 = 2, Mat4 = 3 };

    struct PredefinedUniformInfo
    {
        const char* name;
        PredefinedKind kind;
        std::uint16_t count;  // array length, 1 for a plain value
        const char* glslDeclaration;
    };

    // Maximum number of matrices setTransform takes for one draw (u_model array).
    constexpr std::uint16_t kMaxBones = 32;

    inline constexpr PredefinedUniformInfo kPredefinedUniforms[] = {
        {"u_viewRect", PredefinedKind::Vec4, 1, "uniform vec4 u_viewRect;"},        // x, y, width, height in pixels
        {"u_viewTexel", PredefinedKind::Vec4, 1, "uniform vec4 u_viewTexel;"},      // 1/width, 1/height, 0, 0
        {"u_view", PredefinedKind::Mat4, 1, "uniform mat4 u_view;"},
        {"u_invView", PredefinedKind::Mat4, 1, "uniform mat4 u_invView;"},
        {"u_proj", PredefinedKind::Mat4, 1, "uniform mat4 u_proj;"},
        {"u_invProj", PredefinedKind::Mat4, 1, "uniform mat4 u_invProj;"},
        {"u_viewProj", PredefinedKind::Mat4, 1, "uniform mat4 u_viewProj;"},
        {"u_invViewProj", PredefinedKind::Mat4, 1, "uniform mat4 u_invViewProj;"},
        {"u_model", PredefinedKind::Mat4, kMaxBones, "uniform mat4 u_model[32];"},
        {"u_modelView", PredefinedKind::Mat4, 1, "uniform mat4 u_modelView;"},
        {"u_modelViewProj", PredefinedKind::Mat4, 1, "uniform mat4 u_modelViewProj;"},
        {"u_alphaRef4", PredefinedKind::Vec4, 1, "uniform vec4 u_alphaRef4;"},      // alpha reference of the state word / 255 in x
    };

    // Vertex attribute ids (the order of gfx::Attrib, as written in a compiled stage)
    // and the GL attribute location each is bound to.
    struct AttributeNameInfo
    {
        const char* name;
        std::uint8_t id;
        std::uint8_t location;
    };

    inline constexpr AttributeNameInfo kAttributeNames[] = {
        {"a_position", 0, 0}, {"a_normal", 1, 1}, {"a_tangent", 2, 2}, {"a_bitangent", 3, 3},
        {"a_color0", 4, 4}, {"a_color1", 5, 5}, {"a_color2", 6, 6}, {"a_color3", 7, 7},
        {"a_indices", 8, 8}, {"a_weight", 9, 9},
        {"a_texcoord0", 10, 10}, {"a_texcoord1", 11, 11}, {"a_texcoord2", 12, 12}, {"a_texcoord3", 13, 13},
        {"a_texcoord4", 14, 14}, {"a_texcoord5", 15, 15}, {"a_texcoord6", 16, 6}, {"a_texcoord7", 17, 7},
        // Per-instance data (vec4 each), from setInstanceDataBuffer.
        {"i_data0", 18, 12}, {"i_data1", 19, 13}, {"i_data2", 20, 14}, {"i_data3", 21, 15}, {"i_data4", 22, 7},
    };

    constexpr std::uint8_t kFirstInstanceAttribute = 18;
    constexpr std::uint8_t kAttributeLocationCount = 16;

    inline constexpr std::uint8_t attributeLocation(std::uint8_t id)
    {
        return id < sizeof(kAttributeNames) / sizeof(kAttributeNames[0]) ? kAttributeNames[id].location : 0xFF;
    }

    // Returns the id of a known attribute name, or 0xFF.
    inline std::uint8_t attributeIdFromName(const char* name)
    {
        for (const auto& a : kAttributeNames)
        {
            const char* p = a.name;
            const char* q = name;
            while (*p && *p == *q) { ++p; ++q; }
            if (*p == 0 && *q == 0)
                return a.id;
        }
        return 0xFF;
    }
}
