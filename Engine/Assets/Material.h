#pragma once

#include "Assets/Asset.h"
#include "Assets/MaterialUniform.h"
#include "Assets/Shader.h"
#include "Serialization/SMaterial.h"

#include <gfx/gfx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GX
{
    class RenderCamera;

    // A shader and the values of its inputs. Uniforms marked as defines are
    // not uploaded: they form the define string that selects the compiled
    // program variant, keyed by the FNV-1a hash of that string.
    //
    // The ".material" file (data type "Material") holds an SMaterial record:
    // the shader's name and every uniform with all its value slots. A file in
    // the old text form is read instead when the binary read fails, and is
    // written back in binary form only when its colour or texture was found.
    class Material : public Asset
    {
    public:
        static constexpr const char* standardShaderName = "Shaders/StandardDeferred.shader";

        Material();
        ~Material() override;

        // Builds the define string, compiles its variant and registers.
        void load() override;
        // Empties the uniform and define lists; a persistent material stays loaded.
        void unload() override;
        std::string getAssetType() override { return "Material"; }
        void reload() override;

        // The registered material (its shader replaced by the standard one, its
        // values kept) or a new, unregistered one with the standard shader and
        // the mesh-decal defaults. The caller calls load().
        static Material* create(std::string location, std::string name);
        // The registered, loaded material, or one read from location + name;
        // null for an empty or unsafe name or a missing file.
        static Material* load(std::string location, std::string name);
        static void unloadAll();

        // A copy with the same location, shader and exact uniform list, loaded.
        Material* clone(std::string newName);
        // Writes location + name, except for built-in materials, materials under
        // "system/materials/" or in a resource archive, and projects without an
        // assets folder. Throws
        // std::invalid_argument ("Writing to file failed") when the write fails.
        void save();
        // The file save() writes, its folder made; empty when save() writes none.
        std::string savePath();
        // Writes the file atomically; throws std::invalid_argument on failure.
        void saveToFile(std::string path);
        // The bytes saveToFile writes.
        std::string fileBytes();
        SMaterial makeRecord();
        // Applies the shader and the values it declares, then load().
        void loadFromRecord(const SMaterial& record);
        // Takes the diffuse colour ("vColor") and the first texture
        // ("albedoMap") from the old text form; the record's shader becomes the
        // standard one. True when the colour or the texture was found.
        static bool parseTextMaterial(const std::string& text, SMaterial& record);

        // ---- Uniforms

        std::int32_t getUniformInt(std::string name);
        bool getUniformBool(std::string name);
        float getUniformFloat(std::string name);
        GX::Sampler2D getUniformSampler2D(std::string name);
        GX::SamplerCube getUniformSampler(std::string name);
        GX::SamplerCube getUniformSamplerCube(std::string name) { return getUniformSampler(std::move(name)); }
        glm::vec2 getUniformVec2(std::string name);
        glm::vec3 getUniformVec3(std::string name);
        glm::vec4 getUniformVec4(std::string name);
        GX::Color getUniformColor(std::string name);
        glm::mat3 getUniformMat3(std::string name);
        glm::mat4 getUniformMat4(std::string name);

        void setUniformInt(std::string name, std::int32_t value, bool isDefine = false);
        void setUniformFloat(std::string name, float value, bool isDefine = false);
        void setUniformBool(std::string name, bool value, bool isDefine = false);
        void setUniformVec2(std::string name, glm::vec2 value, bool isDefine = false);
        void setUniformVec3(std::string name, glm::vec3 value, bool isDefine = false);
        void setUniformVec4(std::string name, glm::vec4 value, bool isDefine = false);
        void setUniformColor(std::string name, GX::Color value, bool isDefine = false);
        void setUniformSampler2D(std::string name, GX::Sampler2D value);
        void setUniformSamplerCube(std::string name, GX::SamplerCube value);
        void setUniformMat3(std::string name, glm::mat3 value);
        void setUniformMat4(std::string name, glm::mat4 value);

        bool hasUniform(std::string name);
        bool isDefineUniform(std::string name);
        // The first entry of that name, or null.
        Uniform* findUniform(const std::string& name);

        // The "ENABLE_MESH_DECALS" switch and the "DECAL_EDGE_WIDTH" value
        // (false and 0 without them); their entries are found once per list change.
        bool meshDecalsEnabled();
        float meshDecalEdgeWidth();

        // Replaces name=oldText by name=newText (appends it when absent), or
        // removes name=oldText when isDefine is false; then updateDefines.
        void setDefine(std::string name, std::string oldText, std::string newText, bool isDefine);
        void updateDefines();

        Shader* getShader() const { return shader; }
        // Sets the shader and adds the parameters it declares that the material
        // lacks, with their default values.
        void setShader(Shader* newShader);

        // Uploads the values and binds the textures of one draw with `program`
        // (a compiled variant of the material's shader); camera may be null.
        void submitUniforms(Shader::PassProgram* program, RenderCamera* camera);
        // The same within an upload run: the values are sent only when the run's
        // last upload was not this material's with `program` (the layer keeps
        // uniform values between draws); the textures are bound every draw.
        void submitUniformsInRun(Shader::PassProgram* program, RenderCamera* camera);
        // True when no value `program` uploads shares a name with the renderer's
        // own uniforms (what the renderer sets after an upload stays set).
        bool uploadsOnlyOwnValues(Shader::PassProgram* program);
        // Starts an upload run: its first upload sends every value. Whoever sets
        // uniforms between two uploads of a run starts a new one.
        static void beginUploadRun();
        // The texture of the first 2D sampler entry with a texture that `program`
        // declares (null without one); found from the variant's cached entries.
        Texture* firstDeclaredTexture(Shader::PassProgram* program);

        // ---- Seams to the renderer

        // Compiles a shader variant; the default calls Shader::compile.
        static std::function<void(Shader*, const std::string&)> compileShader;
        struct RenderHooks
        {
            // Binds the environment cubemaps for the next draw (terrain variant flag).
            std::function<void(bool)> bindEnvironment;
            // The colour and depth textures of a camera's HDR scene target;
            // false when the camera has none.
            std::function<bool(RenderCamera*, gfx::TextureHandle&, gfx::TextureHandle&)> cameraSceneTargets;
        };
        static RenderHooks renderHooks;

        // The define strings of the registered materials that use `shader`.
        static std::vector<std::string> definesOfShader(const Shader* shader);

        Shader* shader = nullptr;
        std::vector<std::string> defines;
        std::string definesString;
        std::uint64_t definesHash = 0;
        std::vector<Uniform> uniforms;

    private:
        // An uploaded entry of `uniforms` and the variant's record of the same name.
        struct DrawUniform
        {
            std::uint32_t index;
            const ShaderParameter* record;
        };
        struct VariantUniforms
        {
            const Shader::PassProgram* program;
            std::uint64_t programsRevision;
            std::vector<DrawUniform> list;
            // No entry shares a name with the renderer's own uniforms.
            bool ownValues = true;
        };
        // The entries a variant uploads, kept while the uniform list and the
        // shaders' programs stay as they were.
        const VariantUniforms& drawUniformsFor(Shader::PassProgram* program);
        // Binds the variant's textures and, with `values`, uploads its values;
        // true when the variant has textures of this material.
        bool upload(Shader::PassProgram* program, RenderCamera* camera, bool values);
        // True when `uniforms` is the list the caches were made from; else takes it as that list.
        bool sameUniformList();

        Uniform& addUniform(const std::string& name, std::int32_t type);
        void compileVariant();
        void addDeclaredParameter(const Shader::Parameter& parameter);
        template <class T>
        void typedSet(const std::string& name, std::int32_t type, T Uniform::*slot, const T& value, bool isDefine);

        // While setShader merges parameters, define changes compile once at its end.
        bool mergingParameters = false;
        bool compilePending = false;

        // Changed by every insertion into, removal from or replacement of `uniforms`.
        std::uint64_t uniformsRevision = 0;
        std::uint64_t cachedRevision = 0;
        const Uniform* cachedData = nullptr;
        std::size_t cachedSize = 0;
        int decalsSlot = -1;
        int edgeWidthSlot = -1;
        std::vector<VariantUniforms> variantUniforms;
    };
}
