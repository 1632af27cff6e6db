/*
 * Turns the embedded shader byte arrays into the strings that BuiltinShaders exposes. Each
 * constant is filled once during static initialisation, so code that runs in another file's static
 * initialisers must not rely on them. Several names copy the same source, and the combine variants
 * put defines in front of a shared text; otherwise the strings hold the embedded text unchanged.
 */
#include "Renderer/BuiltinShaders.h"

#include "Renderer/BuiltinShaderSources.h"

// The texts live in Renderer/Shaders and are embedded at build time, their
// "#include" lines of the blocks beside them already expanded.

namespace GX
{
    namespace
    {
        // Taking the array by reference keeps its size in the type, so the length is known without
        // scanning for a zero byte, and a plain pointer does not compile here.
        template <std::size_t N>
        std::string text(const char (&bytes)[N])
        {
            // The last array element, the terminator, is left out: a three-character text in an
            // array of 4 gives a string of length 3.
            return std::string(bytes, N - 1);
        }
    }

    using namespace BuiltinShaderSources;

    const std::string BuiltinShaders::sceneOcclusionFunctions = text(scene_occlusion_sh);
    const std::string BuiltinShaders::imageBasedLightingFunctions = text(image_based_lighting_sh);
    const std::string BuiltinShaders::sceneFogFunctions = text(scene_fog_sh);
    const std::string BuiltinShaders::treeIndirectLightFunctions = text(tree_indirect_light_sh);
    const std::string BuiltinShaders::fxaaFunctions = text(fxaa_sh);
    const std::string BuiltinShaders::shadowCasterVarying = text(shadow_caster_varying_def_sc);
    const std::string BuiltinShaders::shadowCasterVertex = text(shadow_caster_vs_sc);
    const std::string BuiltinShaders::shadowCasterFragment = text(shadow_caster_fs_sc);
    // Has no varying or vertex text of its own, unlike the three-part sets around it.
    const std::string BuiltinShaders::shadowCasterOpaqueFragment = text(shadow_caster_opaque_fs_sc);
    const std::string BuiltinShaders::renderableVarying = text(renderable_varying_def_sc);
    const std::string BuiltinShaders::renderableVertex = text(renderable_vs_sc);
    const std::string BuiltinShaders::renderableFragment = text(renderable_fs_sc);
    // The simple, simpleTexture, fullscreen, backBuffer and fxaa sets each hold a copy of the same
    // fullscreen varying and vertex sources, so an edit to those sources reaches all five.
    const std::string BuiltinShaders::simpleVarying = text(fullscreen_varying_def_sc);
    const std::string BuiltinShaders::simpleVertex = text(fullscreen_vs_sc);
    const std::string BuiltinShaders::simpleFragment = text(simple_fs_sc);
    const std::string BuiltinShaders::simpleTextureVarying = text(fullscreen_varying_def_sc);
    const std::string BuiltinShaders::simpleTextureVertex = text(fullscreen_vs_sc);
    const std::string BuiltinShaders::simpleTextureFragment = text(simple_texture_fs_sc);
    const std::string BuiltinShaders::treeBillboardVarying = text(tree_billboard_varying_def_sc);
    const std::string BuiltinShaders::treeBillboardVertex = text(tree_billboard_vs_sc);
    const std::string BuiltinShaders::treeBillboardFragment = text(tree_billboard_fs_sc);
    const std::string BuiltinShaders::treeCaptureFragment = text(tree_capture_fs_sc);
    const std::string BuiltinShaders::treeBillboardLightFragment = text(tree_billboard_light_fs_sc);
    const std::string BuiltinShaders::billboardVarying = text(billboard_varying_def_sc);
    const std::string BuiltinShaders::billboardVertex = text(billboard_vs_sc);
    const std::string BuiltinShaders::billboardFragment = text(billboard_fs_sc);
    const std::string BuiltinShaders::fullscreenVarying = text(fullscreen_varying_def_sc);
    const std::string BuiltinShaders::fullscreenVertex = text(fullscreen_vs_sc);
    const std::string BuiltinShaders::combineFragment = text(combine_fs_sc);
    // The position in this list is the bit pattern a caller selects with, so the order is fixed:
    // cached maps (1) plus occlusion off (2) gives index 3, the entry with both defines. The
    // defines are part of the text because these sources are compiled without any passed in. Each
    // ends in a newline, or the next line would become part of the directive.
    const std::array<std::string, 4> BuiltinShaders::combineFragmentVariants = {
        text(combine_fs_sc), "#define IBL_MAPS_CACHED 1\n" + text(combine_fs_sc),
        "#define SCENE_OCCLUSION_OFF 1\n" + text(combine_fs_sc),
        "#define IBL_MAPS_CACHED 1\n#define SCENE_OCCLUSION_OFF 1\n" + text(combine_fs_sc)};
    const std::string BuiltinShaders::presentationFragment = text(presentation_fs_sc);
    const std::string BuiltinShaders::bloomFragment = text(bloom_fs_sc);
    const std::string BuiltinShaders::reflectionFragment = text(reflection_fs_sc);
    const std::string BuiltinShaders::environmentFilterFragment = text(environment_filter_fs_sc);
    // This set has its own varying and vertex sources and does not follow changes to the shared
    // fullscreen ones.
    const std::string BuiltinShaders::finalVarying = text(final_varying_def_sc);
    const std::string BuiltinShaders::finalVertex = text(final_vs_sc);
    const std::string BuiltinShaders::finalFragment = text(final_fs_sc);
    const std::string BuiltinShaders::backBufferVarying = text(fullscreen_varying_def_sc);
    const std::string BuiltinShaders::backBufferVertex = text(fullscreen_vs_sc);
    const std::string BuiltinShaders::backBufferFragment = text(back_buffer_fs_sc);
    const std::string BuiltinShaders::fxaaVarying = text(fullscreen_varying_def_sc);
    const std::string BuiltinShaders::fxaaVertex = text(fullscreen_vs_sc);
    const std::string BuiltinShaders::fxaaFragment = text(fxaa_fs_sc);
    const std::string BuiltinShaders::skyboxVarying = text(skybox_varying_def_sc);
    const std::string BuiltinShaders::skyboxVertex = text(skybox_vs_sc);
    const std::string BuiltinShaders::skyboxFragment = text(skybox_fs_sc);
    const std::string BuiltinShaders::defaultShaderText = text(Default_shader);
}
