#pragma once

#include <string>
#include <utility>
#include <vector>

struct aiMaterial;
struct aiMesh;
struct aiScene;
struct aiTexture;

namespace GX
{
    class Material;
    class SubMesh;
    class Texture;

    // Materials of imported models live beside the model, in model's folder +
    // "Materials/" + cleaned material name + ".material"; they are made once
    // and never rewritten by a later import, so that edits survive. Textures
    // embedded in a model are extracted once to model's folder +
    // "Textures/embedded_" + MD5(model name + "#" + texture path) + "." + extension.

    // Backslashes, then "//", then "/" become "_".
    std::string cleanMaterialName(const std::string& name);
    // The material of a model material, relative to the model's location.
    std::string modelMaterialName(const std::string& modelName, const std::string& materialName);

    // "png" for raw texels, else the format hint when it is alphanumeric, else "bin".
    std::string embeddedTextureExtension(const aiTexture* texture);
    std::string embeddedTextureName(const std::string& modelName, const std::string& texturePath,
                                    const std::string& extension);
    // "*N" selects embedded texture N; another path the first embedded texture
    // with the same file name. Null when none matches.
    const aiTexture* findEmbeddedTexture(const aiScene* scene, const std::string& texturePath);
    // Writes the texture to `path` unless a file is there already; logs failures.
    void extractEmbeddedTexture(const aiTexture* texture, const std::string& path);

    // The name relative to the location of texture `path` (a full path) when
    // it lies inside the location and exists; empty otherwise.
    std::string textureNameInside(const std::string& location, const std::string& path);
    // Loads location-relative texture `path` (a full path) when it lies inside
    // the location and exists; null otherwise.
    Texture* loadTextureInside(const std::string& location, const std::string& path);
    // The material's base colour texture path, else its diffuse one, with
    // backslashes turned into "/"; empty when it names none.
    std::string materialTexturePath(const aiMaterial* material);
    // The colour texture of a new material: embedded, named by the material,
    // or the single image below the location named after it.
    Texture* findModelTexture(const aiScene* scene, const aiMaterial* material, const std::string& location,
                              const std::string& modelName);

    // While one lives on this thread, the texture search by name lists the
    // image files below a location once and keeps the list, with the textures
    // extracted meanwhile, for the later materials (an import walk's).
    class TextureSearchScope
    {
    public:
        TextureSearchScope();
        ~TextureSearchScope();
        TextureSearchScope(const TextureSearchScope&) = delete;
        TextureSearchScope& operator=(const TextureSearchScope&) = delete;

        // (folder, file name) of each image file below a location, as IO::listFiles gives them.
        using Listing = std::vector<std::pair<std::string, std::string>>;
        std::vector<std::pair<std::string, Listing>> listings;
        TextureSearchScope* const previous;
    };

    // Puts the texture into the material's first texture slot and switches on the define that gates that slot in
    // its shader (the bool define declared right before it), so that the surface shows the texture.
    void setFirstTexture(Material& material, Texture* texture);

    // Gives the sub-mesh the material of the Assimp mesh, creating the
    // material file when it does not exist.
    void assignModelMaterial(const aiScene* scene, const aiMesh* mesh, const std::string& location,
                             const std::string& modelName, SubMesh& subMesh);
}
