#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    class Texture;
    class Cubemap;

    // The engine's colour value: four floats r, g, b, a.
    struct Color
    {
        float r = 1.0f;
        float g = 1.0f;
        float b = 1.0f;
        float a = 1.0f;

        Color() = default;
        Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

        bool operator==(const Color&) const = default;
    };

    // A 2D texture input: the renderer stage (only its low 8 bits are used)
    // and the texture, which belongs to the asset cache.
    struct Sampler2D
    {
        std::int32_t stage = 0;
        Texture* texture = nullptr;
    };

    struct SamplerCube
    {
        std::int32_t stage = 0;
        Cubemap* cubemap = nullptr;
    };

    // One named, typed input of a material. Every entry carries every value
    // slot; only the slot of `type` is drawn with, the others keep what was
    // last written to them.
    class Uniform
    {
    public:
        enum Type : std::int32_t
        {
            Int = 0,
            Float = 1,
            Bool = 2,
            Sampler2D = 3,
            SamplerCube = 4,
            Vec2 = 5,
            Vec3 = 6,
            Vec4 = 7,
            Color = 8,
            Mat3 = 9,
            Mat4 = 10
        };

        std::int32_t type = Int;
        std::string name;
        std::uint64_t nameHash = 0;
        bool isDefine = false;
        std::int32_t intValue = 0;
        float floatValue = 0.0f;
        bool boolValue = false;
        GX::Sampler2D sampler2DValue;
        GX::SamplerCube samplerCubeValue;
        glm::vec2 vec2Value = glm::vec2(0.0f);
        glm::vec3 vec3Value = glm::vec3(0.0f);
        glm::vec4 vec4Value = glm::vec4(0.0f);
        GX::Color colorValue;
        glm::mat3 mat3Value = glm::mat3(1.0f);
        glm::mat4 mat4Value = glm::mat4(1.0f);

        std::string getName() const { return name; }

        std::string vec2ToString() const;
        std::string vec3ToString() const;
        std::string vec4ToString() const;
        std::string colorToString() const;

        // The kind code of a shader parameter's type word, or -1 for none.
        static std::int32_t typeFromWord(const std::string& word);
    };

    // Value texts of define uniforms, with "." as the decimal point whatever
    // the process locale: integers in decimal, floats as "%f", bools "1"/"0",
    // vectors and colours as "vecN(a,b,...)".
    namespace UniformText
    {
        std::string ofInt(std::int32_t value);
        std::string ofFloat(float value);
        std::string ofBool(bool value);
        std::string ofVec2(const glm::vec2& value);
        std::string ofVec3(const glm::vec3& value);
        std::string ofVec4(const glm::vec4& value);
        std::string ofColor(const GX::Color& value);

        // Numbers read from the start of a text, as the C library's strtol and
        // strtod read them in the "C" locale: 0 when the text does not begin
        // with a number. Integers out of range saturate.
        std::int32_t leadingInt(const std::string& text);
        float leadingFloat(const std::string& text);
        // Components of a default text split at every "," (empty pieces kept);
        // `count` values, 0 for missing pieces.
        std::vector<float> components(const std::string& text, std::size_t count);
    }
}
