// Handlers of Material, Shader and Texture: loading by path, run-time
// materials and textures, a material's shader and its uniforms by name.

#include "InternalCallTable.g.h"

#include <mono/metadata/object.h>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Scripting/CallSupport.h"

namespace GX::InternalCalls
{
    namespace
    {
        Material* materialOf(MonoObject* self) { return assetAs<Material>(self); }
        const std::string& assetsPath() { return Engine::getSingleton()->assetsPath; }

        // A typed setter that keeps an existing entry's define flag.
        template <class Set>
        void setKeepingDefine(MonoObject* self, MonoString* name, Set set)
        {
            // Reads the current define flag by name and hands it back with the new value, so a
            // script that changes a value does not also change whether the uniform acts as a
            // define. The name is converted once and used for both the query and the setter.
            Material* material = materialOf(self);
            if (!material)
                return;
            const std::string uniform = textOf(name);
            set(*material, uniform, material->isDefineUniform(uniform));
        }
    }

    // A registered material "Runtime/<uuid>/<name>" under the assets path, bound to the new twin.
    void materialCreate(MonoObject* self, MonoString* name)
    {
        auto* material = new Material();
        // The location and name must be set before load, which takes no arguments and can only
        // work from the fields. The UUID keeps two materials created with the same name apart.
        material->location = assetsPath();
        material->name = "Runtime/" + generateUUID() + "/" + textOf(name);
        material->load();
        // Binds the twin last, once the material is loaded. Nothing here deletes the material, so
        // it outlives this call.
        material->setManagedObject(self);
    }

    // A null path returns null without trying to load. Paths are relative to the assets path, as
    // they are for shaders and textures below.
    MonoObject* materialLoad(MonoString* path)
    {
        return path ? twinOf(Material::load(assetsPath(), textOf(path))) : nullptr;
    }

    MonoObject* materialGetShader(MonoObject* self)
    {
        Material* material = materialOf(self);
        return material ? twinOf(material->getShader()) : nullptr;
    }

    // A null shader leaves the material without one, uniforms and defines kept.
    void materialSetShader(MonoObject* self, MonoObject* shader)
    {
        if (Material* material = materialOf(self))
            material->setShader(assetAs<Shader>(shader));
    }

    // Matrices go straight to the material, without the define flag that the scalar, vector and
    // colour setters pass on.
    void materialSetMat3(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
            material->setUniformMat3(textOf(name), readMatrix<3>(value));
    }

    void materialSetMat4(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
            material->setUniformMat4(textOf(name), readMatrix<4>(value));
    }

    void materialSetVec2(MonoObject* self, MonoString* name, float* value)
    {
        // The lambda may capture by reference because setKeepingDefine calls it before returning.
        // The array is read inside it, so it is not touched when there is no material. The other
        // setters of this form rely on the same.
        setKeepingDefine(self, name, [&](Material& m, const std::string& n, bool d) { m.setUniformVec2(n, readVec2(value), d); });
    }

    void materialSetVec3(MonoObject* self, MonoString* name, float* value)
    {
        setKeepingDefine(self, name, [&](Material& m, const std::string& n, bool d) { m.setUniformVec3(n, readVec3(value), d); });
    }

    void materialSetVec4(MonoObject* self, MonoString* name, float* value)
    {
        setKeepingDefine(self, name, [&](Material& m, const std::string& n, bool d) { m.setUniformVec4(n, readVec4(value), d); });
    }

    void materialSetFloat(MonoObject* self, MonoString* name, float value)
    {
        setKeepingDefine(self, name, [&](Material& m, const std::string& n, bool d) { m.setUniformFloat(n, value, d); });
    }

    void materialSetInt(MonoObject* self, MonoString* name, std::int32_t value)
    {
        setKeepingDefine(self, name, [&](Material& m, const std::string& n, bool d) { m.setUniformInt(n, value, d); });
    }

    void materialSetBool(MonoObject* self, MonoString* name, MonoBoolean value)
    {
        // A MonoBoolean is a byte, so it is compared with zero to give a real bool.
        setKeepingDefine(self, name, [&](Material& m, const std::string& n, bool d) { m.setUniformBool(n, value != 0, d); });
    }

    void materialSetColor(MonoObject* self, MonoString* name, float* value)
    {
        // Read before the material is looked up, unlike in the vector setters. The value is then
        // passed as a Color, which has its own setter and is distinct from a plain four-component
        // uniform.
        const glm::vec4 c = readVec4(value);
        setKeepingDefine(self, name,
                         [&](Material& m, const std::string& n, bool d) { m.setUniformColor(n, Color(c.r, c.g, c.b, c.a), d); });
    }

    // Keeps the sampler's stage and replaces its texture (null clears it).
    void materialSetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
    {
        Material* material = materialOf(self);
        if (!material)
            return;
        const std::string uniform = textOf(name);
        // The whole sampler is read, changed and written back, since the material takes a sampler
        // and not a bare texture. Building a new one here would lose the stage.
        Sampler2D sampler = material->getUniformSampler2D(uniform);
        sampler.texture = assetAs<Texture>(texture);
        material->setUniformSampler2D(uniform, sampler);
    }

    // The matrix, vector and colour getters write through the pointer, so without a material the
    // caller's array keeps its old contents. The scalar getters below return 0 or false instead.
    void materialGetMat3(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
            writeMatrix<3>(value, material->getUniformMat3(textOf(name)));
    }

    void materialGetMat4(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
            writeMatrix<4>(value, material->getUniformMat4(textOf(name)));
    }

    void materialGetVec2(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
            writeVec2(value, material->getUniformVec2(textOf(name)));
    }

    void materialGetVec3(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
            writeVec3(value, material->getUniformVec3(textOf(name)));
    }

    void materialGetVec4(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
            writeVec4(value, material->getUniformVec4(textOf(name)));
    }

    float materialGetFloat(MonoObject* self, MonoString* name)
    {
        Material* material = materialOf(self);
        return material ? material->getUniformFloat(textOf(name)) : 0.0f;
    }

    std::int32_t materialGetInt(MonoObject* self, MonoString* name)
    {
        Material* material = materialOf(self);
        return material ? material->getUniformInt(textOf(name)) : 0;
    }

    MonoBoolean materialGetBool(MonoObject* self, MonoString* name)
    {
        Material* material = materialOf(self);
        return material && material->getUniformBool(textOf(name));
    }

    // (1, 1, 1, 1) for a name the material lacks.
    void materialGetColor(MonoObject* self, MonoString* name, float* value)
    {
        if (Material* material = materialOf(self))
        {
            // Copied out by component, in the order r, g, b, a that materialSetColor reads.
            const Color c = material->getUniformColor(textOf(name));
            writeVec4(value, glm::vec4(c.r, c.g, c.b, c.a));
        }
    }

    MonoObject* materialGetTexture(MonoObject* self, MonoString* name)
    {
        Material* material = materialOf(self);
        // Only the texture of the sampler is given to the script; its stage stays on the native
        // side.
        return material ? twinOf(material->getUniformSampler2D(textOf(name)).texture) : nullptr;
    }

    MonoObject* shaderLoad(MonoString* path)
    {
        return path ? twinOf(Shader::load(assetsPath(), textOf(path))) : nullptr;
    }

    // Loaded as a material's textures are: mipmaps, the project's compression, a warning when missing.
    MonoObject* textureLoad(MonoString* path)
    {
        // Checked before the path is converted, so a null path ends here and gives no missing-file
        // warning.
        if (!path)
            return nullptr;
        return twinOf(Texture::load(assetsPath(), textOf(path), true, Texture::CompressionDefault, false, true, {}));
    }

    std::int32_t textureGetWidth(MonoObject* self)
    {
        Texture* texture = assetAs<Texture>(self);
        // A size of 0 tells a script that the twin has no native texture.
        return texture ? texture->width : 0;
    }

    std::int32_t textureGetHeight(MonoObject* self)
    {
        Texture* texture = assetAs<Texture>(self);
        return texture ? texture->height : 0;
    }

    // An RGBA8 texture of the bytes in "runtime/textures/"; null unless
    // width and height are positive and the bytes are exactly width * height * 4.
    MonoObject* textureFromBytes(MonoArray* data, std::int32_t width, std::int32_t height)
    {
        // The signs are checked first because the casts below would turn a negative size into a
        // huge unsigned one.
        if (!data || width <= 0 || height <= 0)
            return nullptr;
        const std::uint64_t length = mono_array_length(data);
        // The factors are widened before multiplying: 65536 by 65536 would overflow 32 bits, while
        // the largest possible product here still fits in 64. A 2 by 2 texture needs exactly 16
        // bytes. The upper limit is there because the length is passed on as a signed 32-bit
        // number.
        if (length != std::uint64_t(width) * std::uint64_t(height) * 4u || length > std::uint64_t(INT32_MAX))
            return nullptr;
        std::vector<std::uint8_t> bytes(length);
        // Copies the bytes out of the managed array, so that the texture is created from native
        // memory the garbage collector does not control.
        std::memcpy(bytes.data(), mono_array_addr(data, std::uint8_t, 0), length);
        // The fresh UUID gives each call its own name, so equal bytes passed twice do not share a
        // name.
        Texture* texture = Texture::create("runtime/textures/", generateUUID(), width, height, Texture::FormatRGBA8,
                                           bytes.data(), std::int32_t(length), false);
        return twinOf(texture);
    }
}
