/*
 * Keeps a material's named uniform values, turns those marked as defines into the define string of
 * its shader variant, and uploads the rest at draw time. Setting a shader adds its declared
 * parameters with their defaults; a loaded record then overrides them by name. A changed define
 * rebuilds the define string and compiles the variant, while a changed plain value is just sent
 * with a later upload. For each variant the material caches which uniforms it uses, and revision
 * counters tell when that cache and the record of the last upload are stale. That record is shared
 * by all materials.
 */
#include "Assets/Material.h"

#include "Assets/Cubemap.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/Services.h"
#include "Serialization/BinarySerializer.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace GX
{
    // Replaceable compile step: compileVariant() goes through it, so another function put here
    // receives each compile a material asks for. Left empty, nothing is compiled.
    std::function<void(Shader*, const std::string&)> Material::compileShader = [](Shader* shader,
                                                                                 const std::string& defines) {
        if (shader)
            shader->compile(defines);
    };

    Material::RenderHooks Material::renderHooks;

    namespace
    {
        // One overload for each type typedSet() is used with; the text is what stands behind the =
        // in a define.
        std::string valueText(const std::int32_t& v) { return UniformText::ofInt(v); }
        std::string valueText(const float& v) { return UniformText::ofFloat(v); }
        std::string valueText(const bool& v) { return UniformText::ofBool(v); }
        std::string valueText(const glm::vec2& v) { return UniformText::ofVec2(v); }
        std::string valueText(const glm::vec3& v) { return UniformText::ofVec3(v); }
        std::string valueText(const glm::vec4& v) { return UniformText::ofVec4(v); }
        std::string valueText(const Color& v) { return UniformText::ofColor(v); }

        std::string builtinPath()
        {
            Engine* engine = Engine::getSingleton();
            return engine ? engine->builtinResourcesPath : std::string();
        }

        // Gives the shader code a way to ask which define sets are in use. It runs in the
        // constructor, so the hook is there as soon as one material exists, and a hook that is
        // already set is left alone.
        void installDefinesHook()
        {
            if (!Shader::materialDefines)
                Shader::materialDefines = &Material::definesOfShader;
        }
    }

    Material::Material() : Asset(Services::scripting().getClass("Material")) { installDefinesHook(); }

    namespace
    {
        // The material and variant whose values the current upload run sent last.
        struct UploadRun
        {
            const Material* material = nullptr;
            const Shader::PassProgram* program = nullptr;
            // The uniformsRevision and Shader::programsRevision() of that upload; if either has
            // moved on, the values are sent again.
            std::uint64_t revision = 0;
            std::uint64_t programs = 0;
            // The variant binds textures of this material.
            bool textures = true;
        };
        // Shared by all materials and not guarded by a lock, so uploads must not run on two
        // threads at once.
        UploadRun lastUpload;
    }

    Material::~Material()
    {
        // A new material could be given the same address, and would then be taken for the one that
        // sent its values last.
        if (lastUpload.material == this)
            lastUpload = UploadRun{};
    }

    // ---- Uniform list ----------------------------------------------------------

    Uniform* Material::findUniform(const std::string& name)
    {
        // The first match wins. The pointer returned leads into the vector, so it must not be used
        // after another uniform has been added.
        for (auto& u : uniforms)
            if (u.name.size() == name.size() && u.name == name)
                return &u;
        return nullptr;
    }

    namespace
    {
        // One counter for all materials, so two lists do not share a number, and a list copied by
        // clone() gets one of its own.
        std::uint64_t uniformListChanges = 0;

        std::uint64_t decalsNameHash()
        {
            static const auto hash = Hash::fnv1a("ENABLE_MESH_DECALS");
            return hash;
        }

        std::uint64_t edgeWidthNameHash()
        {
            static const auto hash = Hash::fnv1a("DECAL_EDGE_WIDTH");
            return hash;
        }
    }

    // Returns true when the list is the one the caches were made from. Otherwise it drops the
    // per-variant lists, finds the two decal uniforms again and returns false. Callers here ignore
    // the result and rely on that side effect. The data pointer and size also catch a list that
    // grew or moved without a new revision. Changing a value does not count, since the caches hold
    // positions, not values.
    bool Material::sameUniformList()
    {
        if (cachedRevision == uniformsRevision && cachedData == uniforms.data() && cachedSize == uniforms.size())
            return true;
        cachedRevision = uniformsRevision;
        cachedData = uniforms.data();
        cachedSize = uniforms.size();
        variantUniforms.clear();
        const auto decalsHash = decalsNameHash();
        const auto edgeHash = edgeWidthNameHash();
        decalsSlot = edgeWidthSlot = -1;
        // Walks from the back so that the lowest index is the one kept, as findUniform would pick:
        // with matches at 5 and 2, 2 overwrites 5. The hash is a quick filter and the name settles
        // collisions.
        for (std::size_t i = uniforms.size(); i-- > 0;)
        {
            if (uniforms[i].nameHash == decalsHash && uniforms[i].name == "ENABLE_MESH_DECALS")
                decalsSlot = int(i);
            if (uniforms[i].nameHash == edgeHash && uniforms[i].name == "DECAL_EDGE_WIDTH")
                edgeWidthSlot = int(i);
        }
        return false;
    }

    bool Material::meshDecalsEnabled()
    {
        sameUniformList();
        return decalsSlot >= 0 && uniforms[std::size_t(decalsSlot)].boolValue;
    }

    float Material::meshDecalEdgeWidth()
    {
        sameUniformList();
        return edgeWidthSlot >= 0 ? uniforms[std::size_t(edgeWidthSlot)].floatValue : 0.0f;
    }

    // Lists the uniforms of this material that the variant has, each paired with the variant's own
    // record. Matching uniforms with records is done once and kept until the uniform list or the
    // shader programs change. program must not be null. The returned reference leads into
    // variantUniforms, so a call for another program may invalidate it.
    const Material::VariantUniforms& Material::drawUniformsFor(Shader::PassProgram* program)
    {
        sameUniformList();
        const std::uint64_t programs = Shader::programsRevision();
        VariantUniforms* entry = nullptr;
        for (VariantUniforms& candidate : variantUniforms)
            if (candidate.program == program)
            {
                if (candidate.programsRevision == programs)
                    return candidate;
                // The entry is known, but its record pointers date from an earlier programs
                // revision, so it is filled again in place instead of adding a second one.
                entry = &candidate;
                break;
            }
        if (!entry)
            entry = &variantUniforms.emplace_back(VariantUniforms{program, 0, {}, true});
        entry->programsRevision = programs;
        entry->list.clear();
        entry->ownValues = true;
        for (std::size_t i = 0; i < uniforms.size(); ++i)
            for (const auto& r : program->uniforms)
                if (r.nameHash == uniforms[i].nameHash)
                {
                    entry->list.push_back({std::uint32_t(i), &r});
                    // The renderer's own uniforms are named "u_...": one of them may change between draws.
                    if (uniforms[i].name.rfind("u_", 0) == 0)
                        entry->ownValues = false;
                    break;
                }
        return *entry;
    }

    // The revision is raised because a longer list makes the caches stale. The reference is valid
    // only until the next uniform is added, and the caller has to fill in the value. An existing
    // name is not checked for, so callers look it up first.
    Uniform& Material::addUniform(const std::string& name, std::int32_t type)
    {
        uniformsRevision = ++uniformListChanges;
        Uniform& u = uniforms.emplace_back();
        u.name = name;
        u.nameHash = Hash::fnv1a(name);
        u.type = type;
        return u;
    }

    // The getters read the slot of their own type without looking at the uniform's type or
    // converting, so asking for the int of a float uniform does not give its rounded value. A
    // missing name gives zero or false, a default sampler or colour, and the identity for
    // matrices.
    std::int32_t Material::getUniformInt(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->intValue : 0;
    }

    bool Material::getUniformBool(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->boolValue : false;
    }

    float Material::getUniformFloat(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->floatValue : 0.0f;
    }

    Sampler2D Material::getUniformSampler2D(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->sampler2DValue : Sampler2D{};
    }

    SamplerCube Material::getUniformSampler(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->samplerCubeValue : SamplerCube{};
    }

    glm::vec2 Material::getUniformVec2(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->vec2Value : glm::vec2(0.0f);
    }

    glm::vec3 Material::getUniformVec3(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->vec3Value : glm::vec3(0.0f);
    }

    glm::vec4 Material::getUniformVec4(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->vec4Value : glm::vec4(0.0f);
    }

    Color Material::getUniformColor(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->colorValue : Color{};
    }

    glm::mat3 Material::getUniformMat3(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->mat3Value : glm::mat3(1.0f);
    }

    glm::mat4 Material::getUniformMat4(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u ? u->mat4Value : glm::mat4(1.0f);
    }

    bool Material::hasUniform(std::string name) { return findUniform(name) != nullptr; }

    bool Material::isDefineUniform(std::string name)
    {
        const Uniform* u = findUniform(name);
        return u && u->isDefine;
    }

    // While setShader() adds parameters the request is only noted, and setShader() carries it out
    // once at the end.
    void Material::compileVariant()
    {
        if (!shader)
            return;
        if (mergingParameters)
        {
            compilePending = true;
            return;
        }
        if (compileShader)
            compileShader(shader, definesString);
    }

    template <class T>
    void Material::typedSet(const std::string& name, std::int32_t type, T Uniform::*slot, const T& value, bool isDefine)
    {
        // A name not seen before becomes a new uniform. It enters the define list only if it is a
        // define, so adding a plain one compiles nothing.
        Uniform* u = findUniform(name);
        if (!u)
        {
            Asset::noteContentChanged();
            Uniform& added = addUniform(name, type);
            added.*slot = value;
            added.isDefine = isDefine;
            if (isDefine)
            {
                const std::string text = valueText(value);
                setDefine(name, text, text, true);
                updateDefines();
                compileVariant();
            }
            return;
        }

        const bool wasDefine = u->isDefine;
        // Kept because setDefine() finds the entry to replace by its old text.
        const T oldValue = u->*slot;
        // Mesh-decal values decide transparency and caster draws kept across frames.
        if (isDefine || wasDefine || u->nameHash == decalsNameHash() || u->nameHash == edgeWidthNameHash())
            Asset::noteContentChanged();
        const std::string oldText = valueText(oldValue);
        u->type = type;
        u->*slot = value;
        u->isDefine = isDefine;

        // NaN compares unequal to itself, so it always counts as a change.
        const bool changed = !(oldValue == value);
        // Compiles only when the define set differs: the define flag was switched, or a define got
        // another value. With a define of 1 set to 1 again nothing happens; set to 2, the variant
        // is compiled. A plain value gets here only if it was a define before.
        if (wasDefine != isDefine || (isDefine && changed))
        {
            setDefine(name, oldText, valueText(value), isDefine);
            updateDefines();
            compileVariant();
        }
    }

    void Material::setUniformInt(std::string name, std::int32_t value, bool isDefine)
    {
        typedSet(name, Uniform::Int, &Uniform::intValue, value, isDefine);
    }

    void Material::setUniformFloat(std::string name, float value, bool isDefine)
    {
        typedSet(name, Uniform::Float, &Uniform::floatValue, value, isDefine);
    }

    void Material::setUniformBool(std::string name, bool value, bool isDefine)
    {
        typedSet(name, Uniform::Bool, &Uniform::boolValue, value, isDefine);
    }

    void Material::setUniformVec2(std::string name, glm::vec2 value, bool isDefine)
    {
        typedSet(name, Uniform::Vec2, &Uniform::vec2Value, value, isDefine);
    }

    void Material::setUniformVec3(std::string name, glm::vec3 value, bool isDefine)
    {
        typedSet(name, Uniform::Vec3, &Uniform::vec3Value, value, isDefine);
    }

    void Material::setUniformVec4(std::string name, glm::vec4 value, bool isDefine)
    {
        typedSet(name, Uniform::Vec4, &Uniform::vec4Value, value, isDefine);
    }

    void Material::setUniformColor(std::string name, Color value, bool isDefine)
    {
        typedSet(name, Uniform::Color, &Uniform::colorValue, value, isDefine);
    }

    // The content change is noted even if the same texture is set again, as no comparison is made.
    // Samplers are not defines, so the flag is cleared.
    void Material::setUniformSampler2D(std::string name, Sampler2D value)
    {
        Asset::noteContentChanged();
        Uniform* u = findUniform(name);
        if (!u)
            u = &addUniform(name, Uniform::Sampler2D);
        u->type = Uniform::Sampler2D;
        u->sampler2DValue = value;
        u->isDefine = false;
    }

    void Material::setUniformSamplerCube(std::string name, SamplerCube value)
    {
        Asset::noteContentChanged();
        Uniform* u = findUniform(name);
        if (!u)
            u = &addUniform(name, Uniform::SamplerCube);
        u->type = Uniform::SamplerCube;
        u->samplerCubeValue = value;
        u->isDefine = false;
    }

    void Material::setUniformMat3(std::string name, glm::mat3 value)
    {
        Uniform* u = findUniform(name);
        if (!u)
            u = &addUniform(name, Uniform::Mat3);
        u->type = Uniform::Mat3;
        u->mat3Value = value;
        u->isDefine = false;
    }

    void Material::setUniformMat4(std::string name, glm::mat4 value)
    {
        Uniform* u = findUniform(name);
        if (!u)
            u = &addUniform(name, Uniform::Mat4);
        u->type = Uniform::Mat4;
        u->mat4Value = value;
        u->isDefine = false;
    }

    // Keeps the list as name=text entries and finds the old one by its full text. With "N=1" in
    // the list, old text 1 and new text 2, the entry becomes "N=2" in the same place; with
    // isDefine false it is removed. If no entry matches, a define is appended, which is how new
    // ones get in.
    void Material::setDefine(std::string name, std::string oldText, std::string newText, bool isDefine)
    {
        Asset::noteContentChanged();
        const std::string oldEntry = name + "=" + oldText;
        auto it = std::find(defines.begin(), defines.end(), oldEntry);
        if (isDefine)
        {
            if (it != defines.end())
                *it = name + "=" + newText;
            else
                defines.push_back(name + "=" + newText);
        }
        else if (it != defines.end())
            defines.erase(it);
        updateDefines();
    }

    // Joins the entries with a closing semicolon each, so N=2 and M=1 give "N=2;M=1;", and hashes
    // the result. Order counts: the same defines in another order give another string. It has to
    // run after each change to defines.
    void Material::updateDefines()
    {
        Asset::noteContentChanged();
        definesString.clear();
        for (const auto& d : defines)
        {
            definesString += d;
            definesString += ';';
        }
        definesHash = Hash::fnv1a(definesString);
    }

    // Turns the default text from the shader into a typed value and goes through the normal
    // setters, so a define parameter also enters the define list. Bools are true only for the
    // exact text "true". A type word without a case adds nothing.
    void Material::addDeclaredParameter(const Shader::Parameter& p)
    {
        const std::string& text = p.defaultValue;
        switch (Uniform::typeFromWord(p.type))
        {
        case Uniform::Int: setUniformInt(p.uniformName, UniformText::leadingInt(text), p.isDefine); break;
        case Uniform::Float: setUniformFloat(p.uniformName, UniformText::leadingFloat(text), p.isDefine); break;
        case Uniform::Bool: setUniformBool(p.uniformName, text == "true", p.isDefine); break;
        case Uniform::Sampler2D: setUniformSampler2D(p.uniformName, {UniformText::leadingInt(text), nullptr}); break;
        case Uniform::SamplerCube:
            setUniformSamplerCube(p.uniformName, {UniformText::leadingInt(text), nullptr});
            break;
        case Uniform::Vec2:
        {
            auto c = UniformText::components(text, 2);
            setUniformVec2(p.uniformName, {c[0], c[1]}, p.isDefine);
            break;
        }
        case Uniform::Vec3:
        {
            auto c = UniformText::components(text, 3);
            setUniformVec3(p.uniformName, {c[0], c[1], c[2]}, p.isDefine);
            break;
        }
        case Uniform::Vec4:
        {
            auto c = UniformText::components(text, 4);
            setUniformVec4(p.uniformName, {c[0], c[1], c[2], c[3]}, p.isDefine);
            break;
        }
        case Uniform::Color:
        {
            auto c = UniformText::components(text, 4);
            setUniformColor(p.uniformName, {c[0], c[1], c[2], c[3]}, p.isDefine);
            break;
        }
        default: break;
        }
    }

    // Adds the parameters that the shader declares and the material lacks. Uniforms already there
    // keep their values, even those the new shader does not declare. Setting the same shader again
    // returns early without a compile.
    void Material::setShader(Shader* newShader)
    {
        Asset::noteContentChanged();
        if (newShader == shader)
            return;
        shader = newShader;
        if (!shader)
            return;
        // Parameters added as defines grow the define set one by one; only the
        // final set is drawn with, so it is the one compiled.
        mergingParameters = true;
        compilePending = false;
        updateDefines();
        // Only notes a request, because mergingParameters is set; that ensures one compile even
        // when no added parameter is a define. With three define parameters added, four requests
        // end in one compile.
        compileVariant();
        const std::vector<Shader::Parameter> declared = shader->parameters;
        for (const auto& p : declared)
            if (!findUniform(p.uniformName))
                addDeclaredParameter(p);
        // Has to be cleared before compileVariant(), which would otherwise only note the request
        // again.
        mergingParameters = false;
        if (compilePending)
        {
            compilePending = false;
            compileVariant();
        }
    }

    Texture* Material::firstDeclaredTexture(Shader::PassProgram* program)
    {
        if (!program)
            return nullptr;
        // Goes by the order of the material's list, not the shader's, and passes over samplers
        // without a texture.
        for (const DrawUniform& entry : drawUniformsFor(program).list)
        {
            const Uniform& u = uniforms[entry.index];
            if (u.type == Uniform::Sampler2D && u.sampler2DValue.texture)
                return u.sampler2DValue.texture;
        }
        return nullptr;
    }

    // Sends everything for a single draw and then forgets it, so the next submitUniformsInRun()
    // sends all values again.
    void Material::submitUniforms(Shader::PassProgram* program, RenderCamera* camera)
    {
        upload(program, camera, true);
        lastUpload = UploadRun{};
    }

    // For several draws in a row with one material and variant. Values are skipped when the last
    // upload had the same material, variant, uniform list and programs, and the variant uses none
    // of the renderer's own u_ uniforms. Value setters do not raise the revision, so after a value
    // change a new run must be started with beginUploadRun().
    void Material::submitUniformsInRun(Shader::PassProgram* program, RenderCamera* camera)
    {
        const std::uint64_t programs = Shader::programsRevision();
        const bool sent = lastUpload.material == this && lastUpload.program == program && program &&
                          lastUpload.revision == uniformsRevision && lastUpload.programs == programs &&
                          drawUniformsFor(program).ownValues;
        if (sent && !lastUpload.textures)
        {
            // Nothing of the material's own to send again: the environment alone.
            if (program->usesEnvironmentCache && renderHooks.bindEnvironment)
                renderHooks.bindEnvironment(program->usesTerrainEnvironmentCache);
            return;
        }
        const bool textures = upload(program, camera, !sent);
        lastUpload = UploadRun{this, program, uniformsRevision, programs, textures};
    }

    bool Material::uploadsOnlyOwnValues(Shader::PassProgram* program)
    {
        return program && drawUniformsFor(program).ownValues;
    }

    void Material::beginUploadRun() { lastUpload = UploadRun{}; }

    // Sends the material's uniforms that the variant uses and returns whether one of them is a
    // sampler. With values false only samplers are bound. Defines are left out, as they are
    // already part of the compiled variant, and so are records without a valid uniform handle.
    bool Material::upload(Shader::PassProgram* program, RenderCamera* camera, bool values)
    {
        if (program && program->usesEnvironmentCache && renderHooks.bindEnvironment)
            renderHooks.bindEnvironment(program->usesTerrainEnvironmentCache);
        if (!program)
            return false;
        bool textures = false;

        gfx::TextureHandle nullTexture;
        if (Texture* t = Texture::getNullTexture())
            nullTexture = t->handle;

        for (const DrawUniform& entry : drawUniformsFor(program).list)
        {
            const Uniform& u = uniforms[entry.index];
            const ShaderParameter* record = entry.record;
            if (u.isDefine || record->uniform == gfx::kInvalidHandle)
                continue;
            const bool sampler = u.type == Uniform::Sampler2D || u.type == Uniform::SamplerCube;
            // Noted before the skip below, so that the answer is the same with and without values.
            textures = textures || sampler;
            if (!values && !sampler)
                continue;
            const gfx::UniformHandle handle{record->uniform};
            const auto stage = static_cast<std::uint8_t>(u.sampler2DValue.stage & 0xFF);

            switch (u.type)
            {
            case Uniform::Int:
            {
                // Scalars and short vectors are widened to four floats with zeros. An int goes
                // through float, so it is exact only up to 16777216.
                const float v[4] = {static_cast<float>(u.intValue), 0, 0, 0};
                gfx::setUniform(handle, v, 1);
                break;
            }
            case Uniform::Float:
            {
                const float v[4] = {u.floatValue, 0, 0, 0};
                gfx::setUniform(handle, v, 1);
                break;
            }
            case Uniform::Bool:
            {
                const float v[4] = {u.boolValue ? 1.0f : 0.0f, 0, 0, 0};
                gfx::setUniform(handle, v, 1);
                break;
            }
            case Uniform::Vec2:
            {
                const float v[4] = {u.vec2Value.x, u.vec2Value.y, 0, 0};
                gfx::setUniform(handle, v, 1);
                break;
            }
            case Uniform::Vec3:
            {
                const float v[4] = {u.vec3Value.x, u.vec3Value.y, u.vec3Value.z, 0};
                gfx::setUniform(handle, v, 1);
                break;
            }
            case Uniform::Vec4:
            {
                const float v[4] = {u.vec4Value.x, u.vec4Value.y, u.vec4Value.z, u.vec4Value.w};
                gfx::setUniform(handle, v, 1);
                break;
            }
            case Uniform::Color:
            {
                const float v[4] = {u.colorValue.r, u.colorValue.g, u.colorValue.b, u.colorValue.a};
                gfx::setUniform(handle, v, 1);
                break;
            }
            case Uniform::Mat3: gfx::setUniform(handle, &u.mat3Value[0][0], 1); break;
            case Uniform::Mat4: gfx::setUniform(handle, &u.mat4Value[0][0], 1); break;
            case Uniform::Sampler2D:
            {
                // The null texture remains for a sampler without a texture, and for a back buffer
                // sampler when there is no camera, no hook, or the hook returns false. A back
                // buffer sampler ignores the material's own texture.
                gfx::TextureHandle texture = nullTexture;
                if (record->backBuffer != BackBufferSource::None)
                {
                    gfx::TextureHandle color, depth;
                    if (camera && renderHooks.cameraSceneTargets &&
                        renderHooks.cameraSceneTargets(camera, color, depth))
                        texture = record->backBuffer == BackBufferSource::Color ? color : depth;
                }
                else if (u.sampler2DValue.texture)
                    texture = u.sampler2DValue.texture->handle;
                gfx::setTexture(stage, handle, texture, UINT32_MAX);
                break;
            }
            case Uniform::SamplerCube:
            {
                gfx::TextureHandle texture;
                if (u.samplerCubeValue.cubemap)
                    texture = u.samplerCubeValue.cubemap->handle;
                else if (Cubemap* nullCube = Cubemap::getNullCubemap())
                    texture = nullCube->handle;
                gfx::setTexture(static_cast<std::uint8_t>(u.samplerCubeValue.stage & 0xFF), handle, texture,
                                UINT32_MAX);
                break;
            }
            default: break;
            }
        }
        return textures;
    }

    // Goes through every loaded asset, so its cost grows with their number. Two materials with the
    // same defines give the same string twice.
    std::vector<std::string> Material::definesOfShader(const Shader* target)
    {
        std::vector<std::string> result;
        for (const auto& entry : Asset::getLoadedAssets())
        {
            auto* material = dynamic_cast<Material*>(entry.second);
            if (material && material->shader == target)
                result.push_back(material->definesString);
        }
        return result;
    }

    // ---- Asset -----------------------------------------------------------------

    void Material::load()
    {
        Asset::noteContentChanged();
        if (loaded)
            return;
        updateDefines();
        compileVariant();
        Asset::load();
    }

    void Material::unload()
    {
        Asset::noteContentChanged();
        if (!loaded)
            return;
        if (!persistent)
            loaded = false;
        uniforms.clear();
        // The raised revision makes the cached uniform positions stale, as they would point past
        // the end of the emptied list. definesString keeps its old text until the next
        // updateDefines().
        uniformsRevision = ++uniformListChanges;
        defines.clear();
    }

    void Material::reload()
    {
        if ((location + name).empty())
            return;
        if (loaded)
            unload();
        load(location, name);
    }

    void Material::unloadAll() { Asset::unloadAllOfType("Material"); }

    Material* Material::create(std::string location, std::string name)
    {
        auto* material = dynamic_cast<Material*>(Asset::getLoadedAsset(location, name));
        // Taking the shader off first makes setShader() below run in full even if the material
        // already had the standard shader; with the same pointer it would return at once.
        if (material)
            material->setShader(nullptr);
        else
        {
            material = new Material();
            material->location = location;
            material->name = name;
        }

        const std::string builtin = builtinPath();
        Shader* standard = builtin.empty() ? nullptr : Shader::load(builtin, standardShaderName);
        if (standard)
            material->setShader(standard);
        else
            Debug::log("[" + name + "] Material error: Standard shader is missing", Debug::Warning, true);

        // Filled in only when missing, so values from the shader's declaration or from a material
        // made earlier are kept. The material is not loaded here; clone() does that itself.
        if (!material->hasUniform("ENABLE_MESH_DECALS"))
            material->setUniformBool("ENABLE_MESH_DECALS", false, false);
        if (!material->hasUniform("DECAL_NORMAL_BIAS"))
            material->setUniformFloat("DECAL_NORMAL_BIAS", 0.0015f, false);
        if (!material->hasUniform("DECAL_VIEWDIR_BIAS"))
            material->setUniformFloat("DECAL_VIEWDIR_BIAS", 0.00025f, false);
        return material;
    }

    Material* Material::load(std::string location, std::string name)
    {
        if (location.empty() || name.empty())
            return nullptr;
        Asset* registered = Asset::getLoadedAsset(location, name);
        auto* material = dynamic_cast<Material*>(registered);
        // An asset of another type is refused, as a material could not take its place under the
        // same name.
        if (registered && !material)
        {
            Debug::logError(Debug::loadingError(location + name, "material") + "another asset is registered there");
            return nullptr;
        }
        if (material && material->loaded)
            return material;
        if (!Asset::checkName(location, name) || !Asset::fileExists(location, name))
            return nullptr;
        if (!material)
        {
            material = new Material();
            material->location = location;
            material->name = name;
        }

        SMaterial record;
        bool converted = false;
        try
        {
            Asset::readRecord(location, name, record, "Material");
        }
        catch (const std::exception& e)
        {
            // The old text form has no header. A file that holds zero bytes, or
            // in which neither colour nor texture is found, is something else
            // (newer, foreign or damaged) and is never written over.
            const std::string bytes = IO::readDataText(location, name);
            if (!bytes.empty() && bytes.find('\0') == std::string::npos)
            {
                SMaterial text;
                if (parseTextMaterial(bytes, text))
                {
                    record = text;
                    converted = true;
                }
            }
            if (!converted)
                Debug::logError(Debug::loadingError(location + name, "material") + Asset::describe(e));
        }

        // Runs also after a failed read, so the caller gets a loaded material rather than null,
        // with whatever the record holds.
        material->loadFromRecord(record);

        // An old text file is written back in the binary form, so that later loads can read the
        // record directly. save() throws when it cannot write; the material is still returned.
        if (converted)
        {
            try
            {
                material->save();
            }
            catch (const std::exception& e)
            {
                Debug::logError(Debug::savingError(location + name, "material") + Asset::describe(e));
            }
        }
        return material;
    }

    // A small state machine over words, where step counts how far the wanted words of the current
    // section have been found. In "cDiffuseColor vec3 1 0.5 0.25" the name moves step to 1, vec3
    // moves it to 2, and the three numbers fill components. Each section word starts again at step
    // 0. The first colour and the first texture found are kept; false means neither was found.
    bool Material::parseTextMaterial(const std::string& text, SMaterial& record)
    {
        enum Section { Shared, TextureUnit };
        Section section = Shared;
        int step = 0;
        std::string components[3];
        std::string texturePath;
        bool colorComplete = false;
        bool quoted = false;
        std::string token;

        auto process = [&](const std::string& tok) {
            if (tok == "program_shared_parameters")
            {
                section = Shared;
                step = 0;
            }
            if (tok == "texture_unit")
            {
                section = TextureUnit;
                step = 0;
            }
            if (!colorComplete && section == Shared)
            {
                if (step == 0)
                    step = tok == "cDiffuseColor" ? 1 : 0;
                else if (step == 1)
                {
                    if (tok.size() == 4)
                        step = tok == "vec3" ? 2 : 1;
                }
                else if (step == 2)
                {
                    for (auto& c : components)
                        if (c.empty())
                        {
                            c = tok;
                            break;
                        }
                    colorComplete = !components[0].empty() && !components[1].empty() && !components[2].empty();
                }
            }
            if (texturePath.empty() && section == TextureUnit)
            {
                if (step == 0)
                {
                    if (tok == "texture")
                        step = 1;
                }
                else if (step == 1)
                {
                    for (char c : tok)
                        if (c != '"')
                            texturePath += c;
                }
            }
        };

        for (char c : text)
        {
            if (colorComplete && !texturePath.empty())
                break;
            if (c == '"')
            {
                // Inside quotes blanks belong to the word, so "my wood.png" stays one token; its
                // quotes are taken off when the path is stored.
                quoted = !quoted;
                token += c;
            }
            else if (!quoted && (c == ' ' || c == '\t' || c == '\n'))
            {
                // Two blanks in a row give an empty token, which changes nothing: it matches no
                // word and leaves an empty component empty.
                process(token);
                token.clear();
            }
            else
                token += c;
        }

        if (colorComplete)
        {
            SUniform& u = record.uniforms.emplace_back();
            u.name = "vColor";
            u.type = Uniform::Color;
            u.colorValue = SColor(UniformText::leadingFloat(components[0]), UniformText::leadingFloat(components[1]),
                                  UniformText::leadingFloat(components[2]), 1.0f);
        }
        if (!texturePath.empty())
        {
            SUniform& u = record.uniforms.emplace_back();
            u.name = "albedoMap";
            u.type = Uniform::Sampler2D;
            u.sampler2DValue.stage = 0;
            u.sampler2DValue.path = texturePath;
        }
        record.shader = standardShaderName;
        return colorComplete || !texturePath.empty();
    }

    // Values are set only if a shader is found, in the built-in folder first, then at the
    // material's location. setShader() comes before the stored values because it adds the defaults
    // that they replace. Stored names the shader does not declare are dropped. Without a shader
    // the stored values are not taken over, yet the material is still loaded.
    void Material::loadFromRecord(const SMaterial& record)
    {
        Asset::noteContentChanged();
        if (!record.shader.empty() && Asset::checkName(location, record.shader))
        {
            const std::string builtin = builtinPath();
            Shader* found = builtin.empty() ? nullptr : Shader::load(builtin, record.shader);
            if (!found)
                found = Shader::load(location, record.shader);
            if (found)
            {
                setShader(found);
                for (const SUniform& stored : record.uniforms)
                {
                    const Shader::Parameter* p = found->findParameter(stored.name);
                    if (!p)
                        continue;
                    Texture* texture = nullptr;
                    Cubemap* cubemap = nullptr;
                    if (!stored.sampler2DValue.path.empty() && Asset::checkName(location, stored.sampler2DValue.path))
                        texture = Texture::load(location, stored.sampler2DValue.path, true, Texture::CompressionDefault,
                                                false, true);
                    if (!stored.samplerCubeValue.path.empty() &&
                        Asset::checkName(location, stored.samplerCubeValue.path))
                        cubemap = Cubemap::load(location, stored.samplerCubeValue.path);

                    const std::string uniformName = p->uniformName;
                    const bool isDefine = p->isDefine;
                    // The type comes from the shader, not from the record, so stored.type is not
                    // used and the value is read from the slot the shader now asks for.
                    switch (Uniform::typeFromWord(p->type))
                    {
                    case Uniform::Int: setUniformInt(uniformName, stored.intValue, isDefine); break;
                    case Uniform::Float: setUniformFloat(uniformName, stored.floatValue, isDefine); break;
                    case Uniform::Bool: setUniformBool(uniformName, stored.boolValue, isDefine); break;
                    case Uniform::Sampler2D:
                        setUniformSampler2D(uniformName, {stored.sampler2DValue.stage, texture});
                        break;
                    case Uniform::SamplerCube:
                        setUniformSamplerCube(uniformName, {stored.samplerCubeValue.stage, cubemap});
                        break;
                    case Uniform::Vec2: setUniformVec2(uniformName, stored.vec2Value.getValue(), isDefine); break;
                    case Uniform::Vec3: setUniformVec3(uniformName, stored.vec3Value.getValue(), isDefine); break;
                    case Uniform::Vec4: setUniformVec4(uniformName, stored.vec4Value.getValue(), isDefine); break;
                    case Uniform::Color:
                    {
                        const SColor& c = stored.colorValue;
                        setUniformColor(uniformName, {c.r, c.g, c.b, c.a}, isDefine);
                        break;
                    }
                    default: break;
                    }
                }
            }
        }
        updateDefines();
        compileVariant();
        load();
    }

    // Copies the value slots whatever the uniform's type, which lets loadFromRecord() read the one
    // the shader asks for. Textures and cubemaps go in by name only, empty if unset. Matrices are
    // not stored.
    SMaterial Material::makeRecord()
    {
        SMaterial record;
        record.shader = shader ? shader->getName() : std::string();
        for (const Uniform& u : uniforms)
        {
            SUniform& s = record.uniforms.emplace_back();
            s.name = u.name;
            s.type = u.type;
            s.intValue = u.intValue;
            s.floatValue = u.floatValue;
            s.boolValue = u.boolValue;
            s.vec2Value = u.vec2Value;
            s.vec3Value = u.vec3Value;
            s.vec4Value = u.vec4Value;
            s.colorValue = SColor(u.colorValue.r, u.colorValue.g, u.colorValue.b, u.colorValue.a);
            s.sampler2DValue.stage = u.sampler2DValue.stage;
            s.sampler2DValue.path = u.sampler2DValue.texture ? u.sampler2DValue.texture->getName() : std::string();
            s.samplerCubeValue.stage = u.samplerCubeValue.stage;
            s.samplerCubeValue.path = u.samplerCubeValue.cubemap ? u.samplerCubeValue.cubemap->getName() : std::string();
        }
        return record;
    }

    // Throws when the file cannot be written. The static load() catches this for converted files;
    // other callers of save() must expect it.
    void Material::saveToFile(std::string path)
    {
        SMaterial record = makeRecord();
        std::string error;
        if (!BinarySerializer::saveFile(path, record, "Material", &error))
            throw std::invalid_argument(Serializer::writeFailed);
    }

    std::string Material::fileBytes()
    {
        SMaterial record = makeRecord();
        return BinarySerializer::toBytes(record, "Material");
    }

    // An empty path means the material is not to be saved, and save() then does nothing. That
    // holds for built-in materials, for those under system/materials/, and when the assets folder,
    // the material's folder or a valid name is missing.
    std::string Material::savePath()
    {
        Engine* engine = Engine::getSingleton();
        if (!engine->builtinResourcesPath.empty() && location == engine->builtinResourcesPath)
            return {};
        if (location.find("system/materials/") != std::string::npos)
            return {};
        if (engine->assetsPath.empty() || !IO::isDirectory(engine->assetsPath))
            return {};
        if (name.empty() || !Asset::checkName(location, name))
            return {};
        // A material read from a resource archive has no folder to go to.
        if (!IO::isDirectory(location))
            return {};
        const std::string path = location + name;
        // The name may contain folders: "wood/oak" needs the folder wood under location to be made
        // first.
        const std::string folder = IO::getFilePath(path);
        if (!folder.empty() && !IO::dirExists(folder))
            IO::createDir(folder, true);
        return path;
    }

    void Material::save()
    {
        const std::string path = savePath();
        if (!path.empty())
            saveToFile(path);
    }

    // create() first gives the copy the standard shader's parameters, which this material's lists
    // then replace. The shader pointer is set directly, not through setShader(), so no defaults
    // are merged into the copied list.
    Material* Material::clone(std::string newName)
    {
        Material* result = create(location, newName);
        result->shader = shader;
        if (result != this)
        {
            result->uniforms = uniforms;
            // A fresh number, as the copied list may have the size and even the storage of the old
            // one, which sameUniformList() could not tell apart.
            result->uniformsRevision = ++uniformListChanges;
            result->defines = defines;
            result->definesString = definesString;
            result->definesHash = definesHash;
        }
        result->updateDefines();
        result->compileVariant();
        result->load();
        return result;
    }
}
