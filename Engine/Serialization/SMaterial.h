#pragma once

#include "Serialization/SBasic.h"

#include <string>
#include <vector>

namespace GX
{
    class SSampler2D : public Archive
    {
    public:
        bool operator==(const SSampler2D&) const;

        void serialize(Serializer* s) override;

        int32_t stage = 0;
        std::string path;
    };

    class SSamplerCube : public Archive
    {
    public:
        bool operator==(const SSamplerCube&) const;

        void serialize(Serializer* s) override;

        int32_t stage = 0;
        std::string path;
    };

    // One uniform entry of a material. Every value slot is stored; the one of
    // the uniform's kind carries its value.
    class SUniform : public Archive
    {
    public:
        bool operator==(const SUniform&) const;

        void serialize(Serializer* s) override;

        std::string name;
        // 0 int, 1 float, 2 bool, 3 2D texture, 4 cubemap, 5 vec2, 6 vec3, 7 vec4, 8 colour.
        int32_t type = 0;
        int32_t intValue = 0;
        float floatValue = 0;
        bool boolValue = false;
        SVector2 vec2Value;
        SVector3 vec3Value;
        SVector4 vec4Value;
        SColor colorValue = SColor(1, 1, 1, 1);
        SSampler2D sampler2DValue;
        SSamplerCube samplerCubeValue;
    };

    class SMaterial : public Archive
    {
    public:
        bool operator==(const SMaterial&) const;

        void serialize(Serializer* s) override;

        std::string shader;
        std::vector<SUniform> uniforms;
    };
}
