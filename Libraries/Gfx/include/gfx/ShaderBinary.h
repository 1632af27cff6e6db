#pragma once

// The compiled shader stage file: written by the shader compiler tool
// ("shadercRelease"), read by gfx::createShader. Little-endian throughout.
//
//   char[4]  magic "NSB1"
//   u8       stage (ShaderStage)
//   u16      uniform count, then per uniform:
//              u8 name length, name bytes, u8 UniformKind, u16 array count,
//              u16 register (texture unit for samplers, 0 otherwise)
//   u16      vertex attribute count, then per attribute (vertex stage only):
//              u8 name length, name bytes, u8 attribute id (gfx::Attrib order)
//   u32      source length, then GLSL 4.50 core source text of the stage
//
// The same input always gives the same bytes.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace gfx
{
    enum class ShaderStage : std::uint8_t { Vertex = 0, Fragment = 1, Compute = 2 };
    enum class UniformKind : std::uint8_t { Sampler = 0, Vec4 = 1, Mat3 = 2, Mat4 = 3 };

    struct ShaderBinaryUniform
    {
        std::string name;
        UniformKind kind = UniformKind::Vec4;
        std::uint16_t count = 1;
        std::uint16_t reg = 0;
    };

    struct ShaderBinaryAttribute
    {
        std::string name;
        std::uint8_t attrib = 0;
    };

    struct ShaderBinary
    {
        ShaderStage stage = ShaderStage::Vertex;
        std::vector<ShaderBinaryUniform> uniforms;
        std::vector<ShaderBinaryAttribute> attributes;
        std::string source;
    };

    inline std::vector<std::uint8_t> encodeShaderBinary(const ShaderBinary& b)
    {
        std::vector<std::uint8_t> out;
        auto u8 = [&](std::uint8_t v) { out.push_back(v); };
        auto u16 = [&](std::uint16_t v) { u8(std::uint8_t(v & 0xff)); u8(std::uint8_t(v >> 8)); };
        auto u32 = [&](std::uint32_t v) { u16(std::uint16_t(v & 0xffff)); u16(std::uint16_t(v >> 16)); };
        auto str8 = [&](const std::string& s) {
            std::size_t n = s.size() > 255 ? 255 : s.size();
            u8(std::uint8_t(n));
            out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        };
        for (char c : {'N', 'S', 'B', '1'})
            out.push_back(std::uint8_t(c));
        u8(std::uint8_t(b.stage));
        u16(std::uint16_t(b.uniforms.size()));
        for (const auto& u : b.uniforms)
        {
            str8(u.name);
            u8(std::uint8_t(u.kind));
            u16(u.count);
            u16(u.reg);
        }
        u16(std::uint16_t(b.attributes.size()));
        for (const auto& a : b.attributes)
        {
            str8(a.name);
            u8(a.attrib);
        }
        u32(std::uint32_t(b.source.size()));
        out.insert(out.end(), b.source.begin(), b.source.end());
        return out;
    }

    // Returns nothing for truncated or foreign data.
    inline std::optional<ShaderBinary> decodeShaderBinary(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::size_t pos = 0;
        bool ok = true;
        auto need = [&](std::size_t n) { if (size - pos < n || pos > size) ok = false; return ok; };
        auto u8 = [&]() -> std::uint8_t { return need(1) ? p[pos++] : 0; };
        auto u16 = [&]() -> std::uint16_t { std::uint16_t lo = u8(); return std::uint16_t(lo | (u8() << 8)); };
        auto u32 = [&]() -> std::uint32_t { std::uint32_t lo = u16(); return lo | (std::uint32_t(u16()) << 16); };
        auto bytes = [&](std::size_t n) -> std::string {
            if (!need(n)) return {};
            std::string s(reinterpret_cast<const char*>(p + pos), n);
            pos += n;
            return s;
        };
        if (size < 4 || std::memcmp(p, "NSB1", 4) != 0)
            return std::nullopt;
        pos = 4;
        ShaderBinary b;
        std::uint8_t stage = u8();
        if (stage > 2)
            return std::nullopt;
        b.stage = ShaderStage(stage);
        std::uint16_t uniformCount = u16();
        for (std::uint16_t i = 0; ok && i < uniformCount; ++i)
        {
            ShaderBinaryUniform u;
            u.name = bytes(u8());
            std::uint8_t kind = u8();
            if (kind > 3)
                return std::nullopt;
            u.kind = UniformKind(kind);
            u.count = u16();
            u.reg = u16();
            b.uniforms.push_back(std::move(u));
        }
        std::uint16_t attributeCount = u16();
        for (std::uint16_t i = 0; ok && i < attributeCount; ++i)
        {
            ShaderBinaryAttribute a;
            a.name = bytes(u8());
            a.attrib = u8();
            b.attributes.push_back(std::move(a));
        }
        std::uint32_t sourceSize = u32();
        b.source = bytes(sourceSize);
        if (!ok)
            return std::nullopt;
        return b;
    }
}
