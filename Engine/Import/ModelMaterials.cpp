/*
 * Gives the sub-meshes of an imported model their material files and finds the colour texture for
 * a material made for the first time. assignModelMaterial drives it: a material that loads is used
 * untouched, otherwise one is created, findModelTexture looks for its texture, setFirstTexture
 * plugs that in, and the result is saved unless a file was there. The search goes from embedded
 * textures over the path the model names to a walk of the image files below the location. Those
 * walks share a per-thread list kept by TextureSearchScope, which extractEmbeddedTexture must keep
 * up to date.
 */
#include "Import/ModelMaterials.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <FreeImage.h>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/texture.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/EngineTables.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"

namespace GX
{
    namespace
    {
        // The search goes on behind the inserted text, so a replacement is not itself replaced
        // again. `from` must not be empty: it would match at every position and the loop would not
        // end.
        std::string replaceAll(std::string text, const std::string& from, const std::string& to)
        {
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
            return text;
        }

        // A texture object that exists but did not load counts as not found, so that callers can
        // go on to their next guess.
        Texture* loadedOrNull(Texture* texture) { return texture && texture->loaded ? texture : nullptr; }

        // The define switch that gates the shader's texture slot: the bool define declared right before it
        // (as "Albedo Map" HAS_ALBEDO_MAP before albedoMap); empty when the slot has none.
        std::string slotSwitch(const Shader* shader, const std::string& slot)
        {
            if (!shader)
                return {};
            const std::vector<Shader::Parameter>& declared = shader->parameters;
            // Starts at 1 because the switch is read from the entry before the slot; a slot
            // declared first has none.
            for (std::size_t i = 1; i < declared.size(); ++i)
                if (declared[i].uniformName == slot)
                {
                    const Shader::Parameter& before = declared[i - 1];
                    return before.isDefine && before.type == "bool" ? before.uniformName : std::string();
                }
            return {};
        }

        bool sameIgnoringCase(const std::string& a, const std::string& b)
        {
            if (a.size() != b.size())
                return false;
            // std::tolower is defined for unsigned char values and EOF; where char is signed, a
            // byte above 127 would be negative without the cast.
            for (std::size_t i = 0; i < a.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                    return false;
            return true;
        }

        // The files of path's folder whose names equal its file name without regard to case.
        std::vector<std::string> filesMatchingIgnoringCase(const std::string& path)
        {
            namespace fs = std::filesystem;
            std::vector<std::string> found;
            std::error_code ec;
            const fs::path wanted(path);
            const std::string name = wanted.filename().string();
            if (name.empty())
                return found;
            // Errors end the loop instead of throwing: a folder that is missing or cannot be read
            // gives an empty list, which the caller takes as no match.
            for (fs::directory_iterator it(wanted.parent_path(), ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec) && sameIgnoringCase(it->path().filename().string(), name))
                    found.push_back(it->path().string());
            return found;
        }

        Texture* loadTexture(const std::string& location, const std::string& name)
        {
            return loadedOrNull(Texture::load(location, name, true, 0, false, true, {}));
        }

        // The innermost scope alive on this thread, null when there is none. Being per thread, it
        // needs no lock, but a scope is of no use to work done on other threads.
        thread_local TextureSearchScope* currentSearch = nullptr;

        // The image files below `location`: listed now, or once per search scope.
        TextureSearchScope::Listing imageFilesBelow(const std::string& location)
        {
            // Locations are compared as text, so two spellings of one folder are listed
            // separately.
            if (currentSearch)
                for (const auto& [listed, files] : currentSearch->listings)
                    if (listed == location)
                        return files;
            TextureSearchScope::Listing files;
            IO::listFiles(location, true, nullptr, [&](std::string folder, std::string file) {
                if (tableContains(imageFileExtensions, IO::getFileExtension(file)))
                    files.emplace_back(std::move(folder), std::move(file));
                return true;
            });
            // Kept even when empty, so that a location without images is not walked again for each
            // later material.
            if (currentSearch)
                currentSearch->listings.emplace_back(location, files);
            return files;
        }

        // A file written at `path` joins the kept listings of the locations it lies below.
        void noteWrittenFile(const std::string& path)
        {
            if (!currentSearch)
                return;
            const auto slash = path.rfind('/');
            if (slash == std::string::npos)
                return;
            // The folder keeps its closing slash, so that folder + file gives the path again, as
            // findModelTexture joins them: "A/Textures/x.png" becomes "A/Textures/" and "x.png".
            std::string folder = path.substr(0, slash + 1), file = path.substr(slash + 1);
            if (!tableContains(imageFileExtensions, IO::getFileExtension(file)))
                return;
            // The prefix test is textual and relies on locations ending in a slash, as `location +
            // name` does elsewhere. The duplicate test matters: an image listed twice would make
            // two candidates in findModelTexture and be refused as ambiguous.
            for (auto& [location, files] : currentSearch->listings)
                if (folder.compare(0, location.size(), location) == 0 &&
                    std::find(files.begin(), files.end(), std::make_pair(folder, file)) == files.end())
                    files.emplace_back(folder, file);
        }
    }

    // Scopes nest like a stack: a new one starts with no listings and hides the outer one until it
    // ends. They must therefore end in reverse order, on the thread that made them.
    TextureSearchScope::TextureSearchScope() : previous(currentSearch) { currentSearch = this; }

    TextureSearchScope::~TextureSearchScope() { currentSearch = previous; }

    std::string cleanMaterialName(const std::string& name)
    {
        // "//" has to go before "/": "a//b" becomes "a_b", while the other order would give "a__b"
        // and miss material files already saved. Different names can meet in one: "a/b" and "a_b"
        // share a file.
        std::string cleaned = replaceAll(name, "\\", "_");
        cleaned = replaceAll(cleaned, "//", "_");
        return replaceAll(cleaned, "/", "_");
    }

    std::string modelMaterialName(const std::string& modelName, const std::string& materialName)
    {
        // For model "Props/Chair.fbx" and material "Wood/Dark" this is
        // "Props/Materials/Wood_Dark.material". Materials with an empty name all share
        // "Props/Materials/.material".
        return IO::getFilePath(modelName) + "Materials/" + cleanMaterialName(materialName) + ".material";
    }

    std::string embeddedTextureExtension(const aiTexture* texture)
    {
        // In Assimp a height of 0 marks a compressed image file held in memory, mWidth being its
        // size in bytes; any other height means raw texels, which extractEmbeddedTexture encodes
        // as PNG.
        if (texture->mHeight != 0)
            return "png";
        const std::string hint(texture->achFormatHint);
        if (hint.empty())
            return "bin";
        // The hint comes from the model and becomes part of a file name, so one character outside
        // ASCII letters and digits rejects it whole: "jpg" is kept, "a/b" gives "bin".
        for (char c : hint)
        {
            const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alphanumeric)
                return "bin";
        }
        return hint;
    }

    std::string embeddedTextureName(const std::string& modelName, const std::string& texturePath,
                                    const std::string& extension)
    {
        // The model name is hashed in because paths such as "*0" recur in many models, whose files
        // would otherwise collide in one folder. The same input gives the same name on every
        // import, which is how an earlier extraction is found again; slashes are unified first so
        // that both spellings agree.
        return IO::getFilePath(modelName) + "Textures/embedded_" +
               Hash::md5(modelName + "#" + IO::replaceSlashes(texturePath)) + "." + extension;
    }

    const aiTexture* findEmbeddedTexture(const aiScene* scene, const std::string& texturePath)
    {
        if (!scene || texturePath.empty())
            return nullptr;
        if (texturePath[0] == '*')
        {
            const std::string digits = texturePath.substr(1);
            // Nine digits at most keep the number below 1000000000, which fits even a 32-bit
            // unsigned long. "*" alone or "*1a" selects nothing.
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
                return nullptr;
            const unsigned long index = std::strtoul(digits.c_str(), nullptr, 10);
            return index < scene->mNumTextures ? scene->mTextures[index] : nullptr;
        }
        // Folders are ignored on both sides, since the stored path may come from another machine.
        // Case counts here.
        const std::string fileName = IO::getFileName(texturePath);
        for (unsigned i = 0; i < scene->mNumTextures; ++i)
            if (IO::getFileName(scene->mTextures[i]->mFilename.C_Str()) == fileName)
                return scene->mTextures[i];
        return nullptr;
    }

    void extractEmbeddedTexture(const aiTexture* texture, const std::string& path)
    {
        if (IO::fileExists(path))
            return;
        std::error_code ec;
        // The error is not looked at here: without the folder the write below fails, and that is
        // logged.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);

        if (texture->mHeight != 0)
        {
            // Assimp's texels are four bytes in the order b, g, r, a, which is what the masks
            // describe on a little-endian machine. A row is mWidth * 4 bytes, 1024 for a width of
            // 256, and the last argument says that the first row is the top one. The bitmap is a
            // copy and has to be unloaded below.
            FIBITMAP* image = FreeImage_ConvertFromRawBits(
                reinterpret_cast<BYTE*>(texture->pcData), static_cast<int>(texture->mWidth),
                static_cast<int>(texture->mHeight), static_cast<int>(texture->mWidth * 4), 32, 0x00FF0000, 0x0000FF00,
                0x000000FF, TRUE);
            if (!image)
                return;
            bool saved = false;
            if (FIMEMORY* memory = FreeImage_OpenMemory())
            {
                BYTE* bytes = nullptr;
                DWORD size = 0;
                // `bytes` points into the memory stream, so the file must be written before
                // FreeImage_CloseMemory.
                if (FreeImage_SaveToMemory(FIF_PNG, image, memory, 0) && FreeImage_AcquireMemory(memory, &bytes, &size))
                    saved = IO::writeFileAtomic(path, bytes, size);
                if (saved)
                    noteWrittenFile(path);
                FreeImage_CloseMemory(memory);
            }
            if (!saved)
                Debug::logError("Unable to save embedded texture: " + path, true);
            FreeImage_Unload(image);
            return;
        }
        // The bytes are an image file already and are written unchanged; mWidth is their count.
        if (!IO::writeFileAtomic(path, texture->pcData, texture->mWidth))
            Debug::logError("Unable to extract embedded texture: " + path, true);
        else
            noteWrittenFile(path);
    }

    std::string textureNameInside(const std::string& location, const std::string& path)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Both paths are made absolute and freed of "." and ".." first, so that a path climbing
        // out of the location cannot pass as one inside it.
        const fs::path base = fs::absolute(fs::path(location), ec).lexically_normal();
        if (ec)
            return {};
        const fs::path full = fs::absolute(fs::path(path), ec).lexically_normal();
        if (ec)
            return {};
        // With location "/p/Assets/", "/p/Assets/Models/../Tex/a.png" gives "Tex/a.png" and
        // "/p/b.png" gives "../b.png", which is refused. The result is empty when the roots
        // differ, as on two drives, and "." when the path is the location itself.
        const std::string relative = full.lexically_relative(base).generic_string();
        // Textures outside the model's location are never loaded.
        if (relative.empty() || relative == ".." || relative.rfind("../", 0) == 0 || relative == ".")
            return {};
        if (!IO::fileExists(full.string()))
            return {};
        return relative;
    }

    Texture* loadTextureInside(const std::string& location, const std::string& path)
    {
        // Loading by the normalised relative name gives a texture one name, however the model
        // spelt the path.
        const std::string relative = textureNameInside(location, path);
        return relative.empty() ? nullptr : loadTexture(location, relative);
    }

    std::string materialTexturePath(const aiMaterial* material)
    {
        aiString path;
        // The diffuse texture is asked for only when there is no base colour one. When both fail
        // the path is cleared, so that the result is surely empty.
        if (aiGetMaterialTexture(material, aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS &&
            aiGetMaterialTexture(material, aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS)
            path = aiString();
        return IO::replaceSlashes(path.C_Str());
    }

    // Tries the guesses from the most to the least certain and returns the first texture that
    // loads. An embedded texture or an ambiguous name ends the search at once, with null if need
    // be, rather than falling through to a weaker guess.
    Texture* findModelTexture(const aiScene* scene, const aiMaterial* material, const std::string& location,
                              const std::string& modelName)
    {
        const std::string modelFolder = IO::getFilePath(modelName);
        const std::string cleanedName = cleanMaterialName(material->GetName().C_Str());

        const std::string p = materialTexturePath(material);

        if (!p.empty())
        {
            if (const aiTexture* embedded = findEmbeddedTexture(scene, p))
            {
                const std::string name = embeddedTextureName(modelName, p, embeddedTextureExtension(embedded));
                extractEmbeddedTexture(embedded, location + name);
                // extractEmbeddedTexture reports nothing back, so the file itself is the test; one
                // left by an earlier import passes too.
                return IO::fileExists(location + name) ? loadTexture(location, name) : nullptr;
            }
            // The path is tried below the model's folder, then below the location. An absolute
            // path from another machine, such as "D:/art/wood.png", normally fails both and is
            // left to the search by file name.
            if (Texture* texture = loadTextureInside(location, location + modelFolder + p))
                return texture;
            if (Texture* texture = loadTextureInside(location, location + p))
                return texture;
            // Models made on case-blind systems name "IMAGE1.JPG" for "IMAGE1.jpg": one file
            // of that name in another case is it; several are ambiguous.
            for (const std::string& tried : {location + modelFolder + p, location + p})
            {
                // A path with ".." can lead to a folder outside the location, so a match still
                // goes through loadTextureInside.
                const std::vector<std::string> matches = filesMatchingIgnoringCase(tried);
                if (matches.size() == 1)
                {
                    if (Texture* texture = loadTextureInside(location, matches[0]))
                        return texture;
                }
                else if (matches.size() > 1)
                {
                    Debug::log("Ambiguous texture for material " + cleanedName + "; assign it manually.",
                               Debug::Warning, true);
                    return nullptr;
                }
            }
        }

        // With a path the whole file name must match; without one the cleaned material name is
        // compared with file names less their extension. So "Wood" finds "Wood.png", but
        // "Wood.jpg" beside it makes two candidates and the slot stays empty.
        const std::string searched = p.empty() ? cleanedName : IO::getFileName(p);
        if (searched.empty())
            return nullptr;
        std::vector<std::string> candidates;
        for (const auto& [folder, file] : imageFilesBelow(location))
            if ((p.empty() ? IO::getFileNameWithoutExtension(file) : file) == searched)
                candidates.push_back(folder + file);
        if (candidates.size() == 1)
        {
            Texture* texture = loadTextureInside(location, candidates[0]);
            if (texture && p.empty())
                Debug::log("Texture inferred from material name: " + cleanedName + " -> " + candidates[0],
                           Debug::Info, true);
            return texture;
        }
        if (candidates.size() > 1)
            Debug::log("Ambiguous texture for material " + cleanedName + "; assign it manually.", Debug::Warning,
                       true);
        return nullptr;
    }

    void setFirstTexture(Material& material, Texture* texture)
    {
        // Only the first 2D sampler in the order of the uniforms is filled; a material without one
        // stays as it is.
        for (Uniform& uniform : material.uniforms)
        {
            if (uniform.type != Uniform::Sampler2D)
                continue;
            uniform.sampler2DValue.texture = texture;
            // Without its switch the shader never samples the slot: the surface would stay plain.
            const std::string name = slotSwitch(material.getShader(), uniform.name);
            if (!name.empty())
                material.setUniformBool(name, true, true);
            return;
        }
    }

    void assignModelMaterial(const aiScene* scene, const aiMesh* mesh, const std::string& location,
                             const std::string& modelName, SubMesh& subMesh)
    {
        // A mesh whose material index is out of range has no source: it gets the material with the
        // empty name and no texture search.
        const aiMaterial* source =
            scene && mesh->mMaterialIndex < scene->mNumMaterials ? scene->mMaterials[mesh->mMaterialIndex] : nullptr;
        const std::string materialName =
            modelMaterialName(modelName, source ? std::string(source->GetName().C_Str()) : std::string());
        // Set before anything can fail, so the sub-mesh names its material even when none can be
        // made.
        subMesh.materialName = materialName;

        if (Material::load(location, materialName))
            return;
        // A file that exists but does not load is the user's: it is not replaced.
        const bool fileThere = IO::fileExists(location + materialName);

        // `fileThere` is taken before this call, so that it tells what was on disk before the new
        // material. If that file did not load, the new material serves in memory only.
        Material* material = Material::create(location, materialName);
        if (!material)
            return;
        material->load();
        if (source)
        {
            if (Texture* texture = findModelTexture(scene, source, location, modelName))
                setFirstTexture(*material, texture);
        }
        // Saved last, so that the file holds the texture and its switch; later imports load it and
        // skip the search.
        if (!fileThere)
            saveModelMaterial(*material, modelName);
    }
}
