#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gfx/gfx.h>

#include "Assets/Shader.h"

// The parts of a mesh draw that single meshes and static batches share.
namespace GX::DrawSubmission
{
    // The compiled variant of a shader pass for a define string, or null.
    Shader::PassProgram* findVariant(Shader::Pass* pass, const std::string& defines);

    // The variants to draw, one per pass of the shader (null for a pass without
    // the define string's variant). Overriding draws once with the override
    // program: only the first pass's variant, or a single null without a shader.
    std::vector<Shader::PassProgram*> passVariants(Shader* shader, const std::string& defines, bool overriding);

    // Binds a valid lightmap to stage 8 (u_hasLightMap says whether there is one), runs the
    // callback, then submits to the view with program when overriding, else with the variant's.
    void submit(int view, gfx::TextureHandle lightmap, const std::function<void()>& callback, bool overriding,
                gfx::ProgramHandle program, const Shader::PassProgram* variant);
}
