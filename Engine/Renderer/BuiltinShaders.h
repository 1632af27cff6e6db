#pragma once

#include <array>
#include <string>

namespace GX
{
    // The renderer's own shader sources, in the engine's shader language,
    // written in Renderer/Shaders and embedded at build time. The renderer
    // compiles them at start-up with the shader path "/" and no defines.
    // Varying texts are the tool's varying definition files; the fragment
    // sources of the lit and post-processing programs are composed from the
    // shared function blocks (their "#include" lines expanded by the build).
    struct BuiltinShaders
    {
        // Function blocks, never compiled alone.
        static const std::string sceneOcclusionFunctions;
        static const std::string imageBasedLightingFunctions;
        static const std::string sceneFogFunctions;
        static const std::string treeIndirectLightFunctions;
        static const std::string fxaaFunctions;

        static const std::string shadowCasterVarying;
        static const std::string shadowCasterVertex;
        static const std::string shadowCasterFragment;
        static const std::string shadowCasterOpaqueFragment;

        static const std::string renderableVarying;
        static const std::string renderableVertex;
        static const std::string renderableFragment;

        static const std::string simpleVarying;
        static const std::string simpleVertex;
        static const std::string simpleFragment;

        static const std::string simpleTextureVarying;
        static const std::string simpleTextureVertex;
        static const std::string simpleTextureFragment;

        static const std::string treeBillboardVarying;
        static const std::string treeBillboardVertex;
        static const std::string treeBillboardFragment;
        static const std::string treeCaptureFragment;
        static const std::string treeBillboardLightFragment;

        static const std::string billboardVarying;
        static const std::string billboardVertex;
        static const std::string billboardFragment;

        static const std::string fullscreenVarying;
        static const std::string fullscreenVertex;
        static const std::string combineFragment;
        // The composition without the paths that facts of a frame rule out: bit 0
        // of the index, the environment's irradiance, prefiltered and BRDF maps
        // all there; bit 1, the occlusion off (index 0 is combineFragment's text).
        static const std::array<std::string, 4> combineFragmentVariants;
        static const std::string presentationFragment;
        static const std::string bloomFragment;
        static const std::string reflectionFragment;
        static const std::string environmentFilterFragment;

        static const std::string finalVarying;
        static const std::string finalVertex;
        static const std::string finalFragment;

        static const std::string backBufferVarying;
        static const std::string backBufferVertex;
        static const std::string backBufferFragment;

        static const std::string fxaaVarying;
        static const std::string fxaaVertex;
        static const std::string fxaaFragment;

        static const std::string skyboxVarying;
        static const std::string skyboxVertex;
        static const std::string skyboxFragment;

        // The ".shader" text of the fallback shader "Hidden/System/Default".
        static const std::string defaultShaderText;
    };
}
