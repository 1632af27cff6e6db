/*
 * Builds one cube texture for the renderer out of six face textures and keeps it as an asset.
 * Loading reads the face names, fetches the face textures and hands over to the rebuild step,
 * which copies the pixels of each face, side after side, into one buffer and passes that to the
 * renderer. From then on the release callback frees the buffer, while the faces are only pointed
 * to and never deleted here. Setting a face changes only its slot, so a rebuild has to follow
 * before it shows.
 */
#include "Assets/Cubemap.h"

#include "Assets/AssetRecords.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Services.h"
#include "Serialization/BinarySerializer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace GX
{
    namespace
    {
        Cubemap* nullCubemap = nullptr;
        constexpr std::uint64_t kSamplerClamp = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP | GFX_SAMPLER_W_CLAMP;
    }

    std::function<void(const Cubemap&, const std::uint8_t*, std::uint32_t)> Cubemap::onSidesBuilt;

    Cubemap::Cubemap() : Asset(Services::scripting().getClass("Cubemap")) {}

    Cubemap::~Cubemap()
    {
        // unload() does nothing for a persistent cubemap, so its handle is left for the lines
        // below to destroy.
        if (loaded && !persistent)
            unload();
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        handle = {};
        if (nullCubemap == this)
            nullCubemap = nullptr;
    }

    // Called by the renderer once it is done with the buffer given to makeRef. A later build may
    // have stored a newer buffer in data by then, so the field is cleared only when it still
    // points to the bytes being freed.
    void Cubemap::releaseData(void* bytes, void* userData)
    {
        auto* cubemap = static_cast<Cubemap*>(userData);
        if (cubemap && cubemap->data == bytes)
            cubemap->data = nullptr;
        delete[] static_cast<std::uint8_t*>(bytes);
    }

    // Drops the cube texture and forgets the faces without unloading them. A cubemap that is
    // persistent or not loaded stays as it is.
    void Cubemap::unload()
    {
        if (!loaded || persistent)
            return;
        loaded = false;
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        handle = {};
        std::fill(std::begin(faces), std::end(faces), nullptr);
        Texture::submitFrame();
    }

    void Cubemap::reload()
    {
        if ((location + name).empty())
            return;
        if (loaded)
            unload();
        load(location, name);
    }

    void Cubemap::setFace(int index, Texture* texture)
    {
        assert(index >= 0 && index < 6 && "Out of bounds");
        if (index < 0 || index >= 6)
        {
            Debug::logError("[" + location + name + "] Cubemap face out of bounds: " + std::to_string(index));
            return;
        }
        faces[index] = texture;
    }

    // Gathers the bytes of each face in a buffer of its own and joins them afterwards, as the side
    // length and format are known only once every slot has a source. A slot without usable pixels
    // takes the null texture.
    void Cubemap::updateCubemap()
    {
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        handle = {};

        Texture* nullTexture = Texture::getNullTexture();
        if (!nullTexture || !nullTexture->loaded)
        {
            nullTexture = Texture::createNullTexture("system/", "NullTexture");
            nullTexture->persistent = true;
        }

        std::vector<std::uint8_t> buffers[6];
        Texture* sources[6] = {};
        int reference = 0;
        for (int i = 0; i < 6; ++i)
        {
            Texture* face = faces[i];
            if (face && face->loaded && face->pixels)
            {
                sources[i] = face;
                buffers[i].assign(face->pixels, face->pixels + face->size);
            }
            else if (face && face->loaded)
            {
                // The pixels went with the upload: read them back from the
                // texture's cache (or source) through a reload in place.
                face->unload();
                // The callback has to fill this buffer before load returns. If no bytes arrive it
                // stays empty, and the slot falls through to the null texture below.
                std::vector<std::uint8_t>& buffer = buffers[i];
                Texture* again = Texture::load(face->location, face->name, true, 0, false, true,
                                               [&buffer](const std::uint8_t* bytes, std::int32_t count) {
                                                   if (bytes && count > 0)
                                                       buffer.assign(bytes, bytes + count);
                                               });
                if (again && again->loaded && !buffer.empty())
                {
                    sources[i] = again;
                    if (reference == 0)
                        reference = i;
                }
            }
            if (!sources[i])
            {
                sources[i] = nullTexture;
                buffers[i].assign(nullTexture->pixels, nullTexture->pixels + nullTexture->size);
            }
        }

        const Texture* ref = sources[reference];
        side = std::max(sources[0]->width, ref->height);
        hasMips = ref->mipCount > 0;
        format = ref->format;
        // Every side takes the bytes the cube needs of it, so the sides stay
        // aligned when the faces differ: longer faces are cut, shorter padded.
        faceSize = Texture::dataSize(side, side, hasMips, format);
        if (faceSize == 0)
            faceSize = static_cast<std::uint32_t>(buffers[reference].size());

        // The trailing () zeroes the buffer, which is what pads a short face. With a faceSize of
        // 100, a face of 60 bytes leaves 40 zeros and one of 140 loses its last 40; side 2 starts
        // at byte 200 either way.
        const size_t total = static_cast<size_t>(faceSize) * 6;
        data = new std::uint8_t[total]();
        for (int i = 0; i < 6; ++i)
            std::memcpy(data + static_cast<size_t>(i) * faceSize, buffers[i].data(),
                        std::min<size_t>(buffers[i].size(), faceSize));

        if (onSidesBuilt)
            onSidesBuilt(*this, data, static_cast<std::uint32_t>(total));
        // The renderer works on this very buffer, so it must not be deleted here; releaseData does
        // that later.
        const gfx::Memory* memory =
            gfx::makeRef(data, static_cast<std::uint32_t>(total), &Cubemap::releaseData, this);
        // The side is passed as 16 bits, so it is clamped first: 70000 becomes 65535 instead of
        // wrapping to 4464.
        handle = gfx::createTextureCube(static_cast<std::uint16_t>(std::clamp(side, 0, 65535)), hasMips, 1,
                                        static_cast<gfx::TextureFormat::Enum>(format), kSamplerClamp, memory);
        Texture::submitFrame();
    }

    Cubemap* Cubemap::load(std::string location, std::string name)
    {
        if (location.empty() || name.empty())
            return nullptr;
        Cubemap* cubemap = static_cast<Cubemap*>(getLoadedAsset(location, name));
        if (cubemap && cubemap->loaded)
            return cubemap;
        if (!checkName(location, name))
            return nullptr;
        if (!fileExists(location, name))
        {
            Debug::log(Debug::loadingError(location + name, "cubemap") + "file does not exists", Debug::Error, true);
            return nullptr;
        }
        if (!cubemap)
        {
            cubemap = new Cubemap();
            cubemap->location = location;
            cubemap->name = name;
        }

        // A record that cannot be read is logged but does not stop the load: without exactly six
        // names the faces stay null and the cube is built from the null texture.
        SCubemap record;
        try
        {
            readRecord(location, name, record, "Cubemap");
        }
        catch (const std::exception& e)
        {
            Debug::log(Debug::loadingError(name, "cubemap") + describe(e), Debug::Error, true);
        }

        std::fill(std::begin(cubemap->faces), std::end(cubemap->faces), nullptr);
        if (record.faces.size() == 6)
        {
            // Faces are looked up in the assets folder, not in the cubemap's own location; save()
            // stores their names alone.
            const std::string assets = Engine::getSingleton()->assetsPath;
            for (int i = 0; i < 6; ++i)
                cubemap->faces[i] = Texture::load(assets, record.faces[static_cast<size_t>(i)], true, 0, false, true, {});
        }
        cubemap->updateCubemap();
        cubemap->Asset::load();
        return cubemap;
    }

    Cubemap* Cubemap::create(std::string location, std::string name)
    {
        Cubemap* cubemap = static_cast<Cubemap*>(getLoadedAsset(location, name));
        if (!cubemap)
        {
            cubemap = new Cubemap();
            cubemap->location = location;
            cubemap->name = name;
        }
        cubemap->updateCubemap();
        cubemap->Asset::load();
        return cubemap;
    }

    void Cubemap::createNullCubemap()
    {
        if (nullCubemap)
            return;
        if (Asset* registered = getLoadedAsset("system/", "NullCubemap"))
        {
            nullCubemap = static_cast<Cubemap*>(registered);
            return;
        }
        auto* cubemap = new Cubemap();
        cubemap->location = "system/";
        cubemap->name = "NullCubemap";
        cubemap->persistent = true;
        cubemap->updateCubemap();
        cubemap->Asset::load();
        nullCubemap = cubemap;
    }

    Cubemap* Cubemap::getNullCubemap() { return nullCubemap; }

    void Cubemap::unloadAll() { unloadAllOfType("Cubemap"); }

    bool Cubemap::save()
    {
        SCubemap record;
        // An empty slot is stored as an empty name, which keeps the list at the six entries load()
        // asks for.
        for (Texture* face : faces)
            record.faces.push_back(face ? face->name : std::string());
        std::string error;
        if (!BinarySerializer::saveFile(location + name, record, "Cubemap", &error))
        {
            Debug::logError(Debug::savingError(location + name, "cubemap") + error);
            return false;
        }
        return true;
    }
}
