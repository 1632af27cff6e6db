/*
 * Keeps the process-wide map from key to asset and ties each asset's life to it: load() registers,
 * the destructor unregisters, and the bulk unload functions delete from a copied list because
 * destructors change the map. One counter follows changes to the map and another follows changes
 * to asset content; contentRevision() adds them, so a reader compares a single number. The
 * constructor and destructor also make and release the managed twin through the scripting service.
 * The remaining functions check names, locate files and read records from disk or from an archive.
 */
#include "Assets/Asset.h"

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ServiceRegistry.h"
#include "Core/Services.h"
#include "Serialization/BinarySerializer.h"

#include <atomic>
#include <cassert>
#include <unordered_set>

namespace GX
{
    namespace
    {
        std::map<std::string, Asset*>& cache()
        {
            static std::map<std::string, Asset*> assets;
            return assets;
        }

        // Both counters start at 1, so a reader that begins with a remembered 0 sees a change at
        // its first check.
        std::uint64_t cacheChanges = 1;
        // Import and decoding threads build meshes too.
        std::atomic<std::uint64_t> contentChanges{1};
    }

    std::uint64_t Asset::cacheRevision() { return GX::cacheChanges; }

    std::uint64_t Asset::contentRevision()
    {
        // Neither counter is ever lowered, so a step in either one changes the sum: 5 + 3 becomes
        // 9 after one more registration. Relaxed order is enough to notice a change, but it does
        // not order the asset data another thread wrote.
        return GX::contentChanges.load(std::memory_order_relaxed) + GX::cacheChanges;
    }

    void Asset::noteContentChanged() { GX::contentChanges.fetch_add(1, std::memory_order_relaxed); }

    AssetTwinWriter& AssetTwinWriter::get() { return ServiceRegistry<AssetTwinWriter>::get(); }

    void AssetTwinWriter::set(AssetTwinWriter* writer) { ServiceRegistry<AssetTwinWriter>::set(writer); }

    Asset::Asset(MonoClass* managedClass_) : managedClass(managedClass_)
    {
        ScriptingService& scripting = Services::scripting();
        if (managedClass && scripting.isRunning())
        {
            managedObject = scripting.newObject(managedClass);
            if (managedObject)
            {
                gcHandle = scripting.pin(managedObject);
                // Only the base part of the asset exists at this point, so a writer may store the
                // address but must not rely on virtual calls through it.
                AssetTwinWriter::get().setAssetPointer(managedObject, this);
            }
        }
    }

    Asset::~Asset()
    {
        releaseManagedObject();
        persistent = false;
        loaded = false;
        noteContentChanged();
        // Only this asset's own entry: a stray object of the same key must not
        // take the registered one out of the cache.
        auto& assets = cache();
        // The key is rebuilt from location and alias or name, so these must not change while the
        // asset is registered; an entry under an older key would not be found.
        auto it = assets.find(getKey());
        if (it != assets.end() && it->second == this)
        {
            assets.erase(it);
            ++GX::cacheChanges;
        }
    }

    void Asset::load()
    {
        if (loaded)
            return;
        // The asserts stop a debug build. Without them, the checks that follow log the error and
        // return with `loaded` still false and the cache untouched.
        assert(!name.empty() && "Name is not specified");
        assert(!location.empty() && "Location is not specified");
        if (name.empty() || location.empty())
        {
            Debug::logError(name.empty() ? "Name is not specified" : "Location is not specified");
            return;
        }
        const std::string key = getKey();
        auto& assets = cache();
        auto it = assets.find(key);
        assert((it == assets.end() || it->second == this) && "Asset is already loaded by this path");
        if (it != assets.end() && it->second != this)
        {
            Debug::logError("[" + key + "] Asset is already loaded by this path");
            return;
        }
        // An unloaded asset keeps its entry, so loading it again finds itself in the map, passes
        // the check above and just sets the flag.
        loaded = true;
        assets[key] = this;
        ++GX::cacheChanges;
    }

    void Asset::unload()
    {
        if (loaded && !persistent)
            loaded = false;
        // Counted even when a persistent asset kept its flag, so a new revision number does not
        // prove that anything differs.
        noteContentChanged();
    }

    std::string Asset::getAssetType() { return "Asset"; }

    void Asset::reload() {}

    void Asset::releaseManagedObject()
    {
        ScriptingService& scripting = Services::scripting();
        if (!scripting.isRunning() || !managedObject)
            return;
        // The twin's back pointer is cleared while the pin still holds; once unpinned, the raw
        // managedObject address can no longer be relied on.
        AssetTwinWriter::get().setAssetPointer(managedObject, nullptr);
        if (gcHandle != 0)
        {
            scripting.unpin(gcHandle);
            gcHandle = 0;
        }
        managedObject = nullptr;
    }

    void Asset::setManagedObject(MonoObject* object)
    {
        releaseManagedObject();
        managedObject = object;
        if (object)
        {
            gcHandle = Services::scripting().pin(object);
            AssetTwinWriter::get().setAssetPointer(object, this);
        }
    }

    Asset* Asset::getLoadedAsset(std::string location, std::string name)
    {
        auto& assets = cache();
        // An asset with an alias is found only if the caller passes the alias as the name, since
        // load() registered it that way.
        auto it = assets.find(location + name);
        return it == assets.end() ? nullptr : it->second;
    }

    void Asset::setLoadedAsset(std::string location, std::string name, Asset* asset)
    {
        // Neither branch deletes an asset or touches its loaded flag; one that is replaced or
        // removed here stays alive.
        if (asset)
            cache()[location + name] = asset;
        else
            cache().erase(location + name);
        ++GX::cacheChanges;
    }

    namespace
    {
        // Deletes the listed assets in order. An asset that another one's
        // destructor already deleted (its entry is gone or taken over) is
        // skipped, and one listed under several keys is deleted once.
        void deleteListed(const std::vector<std::pair<std::string, Asset*>>& listed)
        {
            auto& assets = cache();
            std::unordered_set<Asset*> deleted;
            for (const auto& [key, asset] : listed)
            {
                auto it = assets.find(key);
                // `asset` may already have been freed by an earlier destructor, so it is compared
                // as an address and not dereferenced before this test passes.
                if (it == assets.end() || it->second != asset)
                    continue;
                if (deleted.count(asset))
                {
                    assets.erase(it);
                    ++GX::cacheChanges;
                    continue;
                }
                deleted.insert(asset);
                delete asset;
                // The destructor erases only the entry under getKey(). If this key is a different
                // one, its entry still holds the freed address and has to go as well.
                it = assets.find(key);
                if (it != assets.end() && it->second == asset)
                    assets.erase(it);
                ++GX::cacheChanges;
            }
        }
    }

    void Asset::unloadAll()
    {
        std::vector<std::pair<std::string, Asset*>> all(cache().begin(), cache().end());
        deleteListed(all);
        cache().clear();
        ++GX::cacheChanges;
    }

    void Asset::unloadAllOfType(const std::string& assetType)
    {
        std::vector<std::pair<std::string, Asset*>> doomed;
        // Collected first, because deleting inside this loop would invalidate its iterator. The
        // type name must match exactly, so a subclass that reports its own name is left out.
        for (auto& entry : cache())
            if (!entry.second->persistent && entry.second->getAssetType() == assetType)
                doomed.push_back(entry);
        deleteListed(doomed);
    }

    const std::map<std::string, Asset*>& Asset::getLoadedAssets() { return cache(); }

    bool Asset::checkName(const std::string& location, const std::string& name)
    {
        if (name.empty())
            return false;
        bool ok = name[0] != '/' && name[0] != '\\' &&
                  !(name.size() >= 2 && name[1] == ':');
        // Counts folders below the location: "a/../b" runs 1, 0, 1 and passes, while "a/../../b"
        // reaches -1 and fails. Empty parts and "." do not count.
        int depth = 0;
        size_t start = 0;
        while (ok && start <= name.size())
        {
            size_t end = name.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = name.size();
            const std::string part = name.substr(start, end - start);
            if (part == "..")
                ok = --depth >= 0;
            else if (!part.empty() && part != ".")
                ++depth;
            start = end + 1;
        }
        if (!ok)
            Debug::logError("[" + location + name + "] Asset name must be relative to its location");
        return ok;
    }

    bool Asset::isOnDisk(const std::string& location, const std::string& name)
    {
        // An existing folder is enough for true, even if the file itself is absent.
        return IO::isDirectory(location) || IO::fileExists(location + name);
    }

    bool Asset::fileExists(const std::string& location, const std::string& name)
    {
        if (IO::fileExists(location + name))
            return true;
        if (IO::isDirectory(location))
            return false;
        zip_t* archive = Engine::getSingleton()->getArchive(location);
        return archive && zipFileExists(archive, name);
    }

    void Asset::readRecord(const std::string& location, const std::string& name, Archive& record,
                           const std::string& typeName)
    {
        // A file on disk is read in place from its mapping; an archive entry is copied out.
        const std::string path = location + name;
        // When withMappedFile returns false, control falls through to the copying read; the read
        // failure is thrown only if that yields nothing either.
        if ((IO::isDirectory(location) || IO::fileExists(path)) &&
            IO::withMappedFile(path, [&](std::string_view bytes) { BinarySerializer::fromBytes(bytes, record, typeName); }))
            return;
        std::optional<std::vector<unsigned char>> bytes = IO::readDataFile(location, name);
        if (!bytes)
            throw std::invalid_argument(Serializer::readFailed);
        BinarySerializer::fromBytes(*bytes, record, typeName);
    }

    std::string Asset::describe(const std::exception& e)
    {
        const char* text = e.what();
        return text && *text ? std::string(text) : std::string("Unknown exception");
    }
}
