#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Assets/Asset.h"
#include "Assets/RenderPath.h"
#include "Assets/ShaderCompiler.h"

namespace GX
{
    // Which of the camera's scene targets a sampler parameter reads instead of
    // its texture (the words backBufferColor and backBufferDepth).
    enum class BackBufferSource : std::int32_t
    {
        None = 0,
        Color = 1,
        Depth = 2,
    };

    // One uniform record of a compiled program: a declared parameter that the
    // program really uses, with the renderer-layer uniform behind it.
    class ShaderParameter
    {
    public:
        ShaderParameter() = default;

        bool isDefine = false;
        std::string type;
        std::string label;
        std::string uniformName;
        std::uint64_t nameHash = 0;
        std::string defaultValue = "0";
        float minimum = std::numeric_limits<float>::min();
        float maximum = std::numeric_limits<float>::max();
        std::uint16_t uniform = 0xFFFF;
        bool hidden = false;
        BackBufferSource backBuffer = BackBufferSource::None;
    };

    // The renderer-layer operations a shader needs to turn compiled stages into
    // programs: gfx by default; tests install fakes.
    struct ShaderProgramBackend
    {
        struct StageUniform
        {
            std::string name;
            std::uint16_t handle = 0xFFFF;
        };
        // Creates a program from two compiled stage files; fills the uniforms of
        // each stage in the order the layer reports them (at most 64 each).
        // Returns 0xFFFF when the program cannot be created.
        std::function<std::uint16_t(const std::vector<std::uint8_t>& vertex, const std::vector<std::uint8_t>& fragment,
                                    std::vector<StageUniform>& vertexUniforms,
                                    std::vector<StageUniform>& fragmentUniforms)>
            createProgram;
        std::function<void(std::uint16_t program)> destroyProgram;

        // The renderer layer's own (gfx); the shaders' default.
        static ShaderProgramBackend renderer();
    };

    // A material shader read from a ".shader" text: render path, declared
    // parameters and passes, each pass compiled per define set into programs.
    //
    // The asset part (location, name, loaded and persistent flags, registry,
    // load/unload/reload/getAssetType) is kept in the shape of the asset base
    // class so that the shader can derive from it once that exists.
    class Shader : public Asset
    {
    public:
        using RenderMode = RenderPath;
        enum class CullMode : std::int32_t { Off = 0, Clockwise = 1, CounterClockwise = 2 };
        enum class BlendMode : std::int32_t { Replace = 0, Add = 1, Multiply = 2, Alpha = 3 };
        enum class IterationMode : std::int32_t { Default = 0, PerLight = 1 };
        enum class DepthFunc : std::int32_t
        {
            Less = 0, LessEqual = 1, Equal = 2, GreaterEqual = 3, Greater = 4, NotEqual = 5, Never = 6, Always = 7, Off = 8
        };
        enum class StencilFunc : std::int32_t
        {
            None = 0, Less = 1, LessEqual = 2, Equal = 3, GreaterEqual = 4, Greater = 5, NotEqual = 6, Never = 7, Always = 8
        };
        enum class StencilOp : std::int32_t
        {
            None = 0, Replace = 1, Keep = 2, Incr = 3, IncrSat = 4, Decr = 5, DecrSat = 6, Invert = 7, Zero = 8
        };

        struct Parameter
        {
            bool isDefine = false;
            std::string type;
            std::string label;
            std::string uniformName;
            std::string defaultValue = "0";
            float minimum = std::numeric_limits<float>::min();
            float maximum = std::numeric_limits<float>::max();
            bool hidden = false;
            BackBufferSource backBuffer = BackBufferSource::None;
        };

        struct Tag
        {
            std::string key;
            std::uint64_t keyHash = 0;
            std::string condition;
            std::uint64_t conditionHash = 0;
            std::vector<std::string> values;
            std::vector<std::string> valuesIfDefined;
            std::vector<std::string> valuesIfNotDefined;
        };

        struct TagLine
        {
            std::string key;
            std::vector<std::string> values;
        };

        struct ParsedPass
        {
            std::string varying;
            std::string vertex;
            std::string fragment;
            std::vector<TagLine> tags;
        };

        struct ParsedShader
        {
            std::string declaredName;
            std::string renderModeWord = "forward";
            std::vector<Parameter> parameters;
            std::vector<ParsedPass> passes;
        };

        struct PassProgram
        {
            std::vector<ShaderParameter> uniforms;
            // The renderer-layer uniforms the stages use, parameters or not; known
            // only for programs this shader compiled.
            std::vector<std::uint16_t> stageUniforms;
            bool stageUniformsKnown = false;
            bool usesEnvironmentCache = false;
            bool usesTerrainEnvironmentCache = false;
            std::uint16_t program = 0xFFFF;
            std::string defines;
            std::uint64_t definesHash = 0;
            std::int32_t stencilReadMask = 2147483647;
            std::int32_t stencilReference = 2147483647;
            bool depthWrite = true;
            CullMode cull = CullMode::Clockwise;
            DepthFunc depthFunc = DepthFunc::LessEqual;
            BlendMode blend = BlendMode::Replace;
            IterationMode iteration = IterationMode::Default;
            StencilFunc stencilFunc = StencilFunc::None;
            StencilOp stencilFail = StencilOp::None;
            StencilOp stencilDepthFail = StencilOp::None;
            StencilOp stencilPass = StencilOp::None;
        };

        class Pass
        {
        public:
            Pass() = default;
            Pass(const Pass&) = delete;
            Pass& operator=(const Pass&) = delete;
            // Destroys the renderer program of every compiled define set.
            ~Pass();

            std::string varyingText;
            std::string vertexText;
            std::string fragmentText;
            std::vector<PassProgram> programs;
            std::vector<Tag> tags;

            static ShaderParameter* findUniform(PassProgram* program, const std::string& uniformName);
            static void applyTag(PassProgram* program, const std::string& key, const std::vector<std::string>& values);
            static std::uint64_t getRenderState(const PassProgram* program, std::uint64_t baseState);
        };

        Shader(std::string location, std::string name);
        virtual ~Shader();
        Shader(const Shader&) = delete;
        Shader& operator=(const Shader&) = delete;

        // Asset operations.
        using Asset::load;
        void unload() override;
        std::string getAssetType() override { return "Shader"; }
        void reload() override;

        static Shader* create(const std::string& location, const std::string& name);
        static Shader* load(const std::string& location, const std::string& name);
        void loadFromFile(const std::string& location, const std::string& name);
        void loadFromSource(const std::string& text);

        static ParsedShader parse(const std::string& text);
        static std::vector<Parameter> parseParameters(const std::string& text);
        static std::vector<TagLine> parseTags(const std::string& text);

        Parameter* findParameter(const std::string& uniformName);

        // Whether a pass has a program for the define string already.
        bool isCompiled(const std::string& defines) const;
        // Compiles every pass for a define string, once per define string.
        void compile(const std::string& defines);
        // compile() from stages compiled before, in the order of stageRequests(defines).
        void compile(const std::string& defines, std::vector<std::vector<std::uint8_t>> stages);
        // The two stages of every pass that compile() runs for a define string,
        // pass by pass (the texts point into the passes); empty when compiled.
        std::vector<ShaderCompiler::StageRequest> stageRequests(const std::string& defines) const;

        // The compiled program of each pass for a define string (null where a
        // pass has none) and whether one of them blends with alpha.
        struct Variants
        {
            std::vector<PassProgram*> programs;
            bool alphaBlended = false;
        };
        // Variants for `defines`, kept until a shader's passes or programs change.
        const Variants& variantsFor(const std::string& defines);
        // Changes whenever a shader's passes or compiled programs change.
        static std::uint64_t programsRevision();

        static std::uint32_t getStencilState(const PassProgram* program);

        bool isLoaded() const { return loaded; }
        bool isPersistent() const { return persistent; }
        void setPersistent(bool value) { persistent = value; }

        // The shader registered in the asset cache under location + name, or null.
        static Shader* getLoadedShader(const std::string& location, const std::string& name);
        // Deletes every registered shader that is not persistent.
        static void unloadAll();

        static ShaderProgramBackend backend;
        // Define strings of the materials that use a shader, in registry order;
        // reload recompiles these. Without it the shader's own compiled define
        // sets are used.
        static std::function<std::vector<std::string>(const Shader*)> materialDefines;

        RenderMode renderMode = RenderMode::Forward;
        std::vector<Pass*> passes;
        std::vector<Parameter> parameters;
        std::string declaredName;

    private:
        struct VariantEntry
        {
            std::string defines;
            Variants variants;
        };
        std::vector<VariantEntry> variantCache;
        // The passes and program lists the cache was made from, and the revision then.
        std::vector<const void*> variantCacheShape;
        std::uint64_t variantCacheRevision = 0;

    };
}
