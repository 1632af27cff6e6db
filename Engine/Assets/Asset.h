#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

typedef struct _MonoObject MonoObject;
typedef struct _MonoClass MonoClass;

namespace GX
{
    class Archive;

    // Base of every file-backed resource. An asset is named by a location (a
    // data folder ending in "/", an opened resource archive or a virtual folder
    // such as "system/") and a name relative to it; its file is the plain
    // concatenation location + name, and so is its key in the asset cache.
    //
    // The cache is one process-wide map from key to asset, in key order. It
    // owns every registered asset: assets are made only through the static
    // load and create operations of their classes, and deleted by the kinds'
    // unloadAll, by Asset::unloadAll at exit, or by an owner that deletes one
    // directly (its destructor takes it out of the cache). Main thread only.
    class Asset
    {
    public:
        explicit Asset(MonoClass* managedClass = nullptr);
        virtual ~Asset();

        Asset(const Asset&) = delete;
        Asset& operator=(const Asset&) = delete;

        // Registers the asset under location + (alias or name) and marks it loaded.
        virtual void load();
        // Clears the loaded flag unless the asset is persistent; it stays registered.
        virtual void unload();
        virtual std::string getAssetType();
        virtual void reload();

        std::string getName() const { return name; }
        std::string getLocation() const { return location; }
        // The key under which load() registers the asset.
        std::string getKey() const { return location + (alias.empty() ? name : alias); }

        // The C# twin. It is made by the constructor only while the script
        // runtime is running; releasing does nothing otherwise.
        void releaseManagedObject();
        // Binds a twin made on the C# side (no runtime check).
        void setManagedObject(MonoObject* object);
        MonoObject* getManagedObject() const { return managedObject; }

        // ---- The asset cache

        // The asset registered under location + name, loaded or not, or null.
        static Asset* getLoadedAsset(std::string location, std::string name);
        // Registers `asset` under location + name; null removes the key.
        static void setLoadedAsset(std::string location, std::string name, Asset* asset);
        // Deletes every registered asset (persistent ones too) and empties the cache.
        static void unloadAll();
        // Deletes every registered asset of one type name that is not persistent.
        static void unloadAllOfType(const std::string& assetType);
        // The cache itself, in key order. Do not keep iterators across loads.
        static const std::map<std::string, Asset*>& getLoadedAssets();
        // Changes whenever an entry of the cache is added, replaced or removed.
        static std::uint64_t cacheRevision();
        // Changes whenever some asset changed what draws kept from frame to frame
        // read of it: loaded state, geometry, buffers, shader, defines, textures,
        // or the cache itself.
        static std::uint64_t contentRevision();
        // Moves contentRevision on; every funnel that changes such state calls it.
        static void noteContentChanged();

        // ---- Helpers of the kinds' static loaders

        // True when a name read from a file or given by a caller stays inside
        // its location: not empty, not absolute, and no ".." that climbs above
        // it. A bad name that is not empty is logged as an error naming
        // location + name.
        static bool checkName(const std::string& location, const std::string& name);
        // True when location + name is a file on disk, or, for a location that
        // is not a folder, when the location's opened archive holds `name`.
        static bool fileExists(const std::string& location, const std::string& name);
        // Whether location + name lives on disk (otherwise in an archive).
        static bool isOnDisk(const std::string& location, const std::string& name);
        // Reads a record of `typeName` from location + name or from the archive
        // entry `name`. Throws std::exception (the serializer's texts) on failure.
        static void readRecord(const std::string& location, const std::string& name, Archive& record,
                               const std::string& typeName);
        // The text of a caught exception for the logs ("Unknown exception" when empty).
        static std::string describe(const std::exception& e);

        bool loaded = false;
        bool persistent = false;
        // When not empty, it replaces the name in the cache key.
        std::string alias;
        std::string name;
        std::string location;
        MonoClass* managedClass = nullptr;
        MonoObject* managedObject = nullptr;
        std::uint32_t gcHandle = 0;
    };

    // Writes the asset's address into the twin's "asset_ptr" field; installed
    // by the script host (the default does nothing).
    class AssetTwinWriter
    {
    public:
        virtual ~AssetTwinWriter() = default;
        virtual void setAssetPointer(MonoObject* twin, Asset* asset) {}

        static AssetTwinWriter& get();
        // Not owned; null restores the default.
        static void set(AssetTwinWriter* writer);
    };
}
