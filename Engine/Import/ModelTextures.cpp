/*
 * Reads the bytes of textures that a model's new materials are expected to load and hands them to
 * the prefetch queue. It follows the first steps of findModelTexture with the same helpers,
 * because an entry helps only under the location and name the later load will use. Whatever cannot
 * be read is passed over silently, since the real search comes later and reports its own problems.
 */
#include "Import/ModelTextures.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Assets/Texture.h"
#include "Core/IO.h"
#include "Import/ModelMaterials.h"

namespace GX
{
    void prefetchModelTextures(const aiScene* scene, const std::string& location, const std::string& modelName,
                               TexturePrefetch& prefetch)
    {
        if (!scene)
            return;
        const std::string modelFolder = IO::getFilePath(modelName);
        for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        {
            const aiMaterial* material = scene->mMaterials[i];
            // An existing material file is used without a texture search, so decoding for it would
            // be wasted.
            if (!material || IO::fileExists(location + modelMaterialName(modelName, material->GetName().C_Str())))
                continue;
            const std::string p = materialTexturePath(material);
            if (p.empty())
                continue;
            if (const aiTexture* embedded = findEmbeddedTexture(scene, p))
            {
                // With height 0, pcData holds mWidth bytes of an image file; the copy below relies
                // on both being set.
                if (embedded->mHeight != 0 || !embedded->pcData || embedded->mWidth == 0)
                    continue;
                const std::string name = embeddedTextureName(modelName, p, embeddedTextureExtension(embedded));
                std::vector<std::uint8_t> bytes;
                // extractEmbeddedTexture keeps an existing file, so its bytes, perhaps edited, are
                // the ones that will be loaded.
                if (IO::fileExists(location + name))
                {
                    std::optional<std::vector<unsigned char>> file = IO::readFile(location + name);
                    if (!file)
                        continue;
                    bytes = std::move(*file);
                }
                else
                {
                    const auto* data = reinterpret_cast<const std::uint8_t*>(embedded->pcData);
                    bytes.assign(data, data + embedded->mWidth);
                }
                prefetch.add(location, name, std::move(bytes));
                continue;
            }
            const std::string name = textureNameInside(location, location + modelFolder + p);
            if (name.empty())
                continue;
            if (std::optional<std::vector<unsigned char>> file = IO::readFile(location + name))
                prefetch.add(location, name, std::move(*file));
        }
    }
}
