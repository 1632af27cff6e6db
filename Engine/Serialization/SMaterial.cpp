/*
 * Stores a material as a shader and a list of uniforms, each uniform running its own serialize
 * with its two sampler records nested inside. The same calls serve reading and writing, so the
 * order of the data calls is the stored layout.
 */
#include "Serialization/SMaterial.h"

namespace GX
{
    bool SSampler2D::operator==(const SSampler2D&) const = default;
    void SSampler2D::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(stage);
        data(path);
    }

    bool SSamplerCube::operator==(const SSamplerCube&) const = default;
    void SSamplerCube::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(stage);
        data(path);
    }

    bool SUniform::operator==(const SUniform&) const = default;
    void SUniform::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(name);
        // The type gates no slot: a float uniform, type 1, still stores its int, vectors and
        // samplers.
        data(type);
        data(intValue);
        data(floatValue);
        data(boolValue);
        data(vec2Value);
        data(vec3Value);
        data(vec4Value);
        data(colorValue);
        data(sampler2DValue);
        data(samplerCubeValue);
    }

    bool SMaterial::operator==(const SMaterial&) const = default;
    void SMaterial::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(shader);
        data(uniforms);
    }
}
