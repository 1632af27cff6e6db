/*
 * Keeps preferences as records in a vector, searched linearly, and reads or writes them as one
 * archive. Setters go through entry(), which adds a record for a new key; getters go through
 * find(), which adds nothing. Changes stay in memory until save() is called.
 */
#include "Core/PlayerPrefs.h"

#include <stdexcept>

#include "Core/Engine.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"

namespace GX
{
    void PlayerPrefsData::serialize(Serializer* s)
    {
        // The order of these calls is the record's layout in the file, the same for reading and
        // writing.
        Archive::serialize(s);
        data(key);
        data(stringValue);
        data(intValue);
        data(floatValue);
    }

    PlayerPrefs& PlayerPrefs::getSingleton()
    {
        static PlayerPrefs store;
        return store;
    }

    std::string PlayerPrefs::getFilePath()
    {
        Engine& engine = *Engine::getSingleton();
        if (!engine.libraryPath.empty() && IO::dirExists(engine.libraryPath))
            return engine.libraryPath + fileName;
        return engine.rootPath + fileName;
    }

    void PlayerPrefs::serialize(Serializer* s)
    {
        Archive::serialize(s);
        // Each entry takes at least its version, two string lengths, the int
        // and the float: a count the rest of the file cannot hold fails here.
        int32_t count = static_cast<int32_t>(entries.size());
        // Must come before the resize below, so that a damaged count cannot ask for a huge
        // allocation: 1000 entries need at least 20000 bytes.
        dataCount(count, 20);
        if (!isReading())
        {
            for (auto& e : entries)
                e.serialize(s);
            return;
        }
        entries.resize(static_cast<size_t>(count));
        for (auto& e : entries)
            e.serialize(s);
    }

    void PlayerPrefs::load(const std::string& path)
    {
        if (!IO::fileExists(path))
            return;
        // Reading goes into a separate store, so an exception part-way leaves the current entries
        // alone.
        PlayerPrefs loaded;
        BinarySerializer::loadFile(path, loaded, typeName);
        entries = std::move(loaded.entries);
        // The moved records may still point at the serializer of the finished load.
        for (auto& e : entries)
            e.serializer = nullptr;
    }

    void PlayerPrefs::save(const std::string& path)
    {
        std::string error;
        if (!BinarySerializer::saveFile(path, *this, typeName, &error))
            throw std::invalid_argument(Serializer::writeFailed);
    }

    // The reference points into the vector and is good only until a record is added or erased. A
    // new record starts with an empty string and zeros: after setInt("a", 5) on a new key,
    // getFloat("a", 1.5f) gives 0, because defaults apply only to absent keys.
    PlayerPrefsData& PlayerPrefs::entry(const std::string& key)
    {
        for (auto& e : entries)
        {
            if (e.key == key)
                return e;
        }
        PlayerPrefsData created;
        created.key = key;
        entries.push_back(created);
        return entries.back();
    }

    void PlayerPrefs::setInt(const std::string& key, int32_t value) { entry(key).intValue = value; }
    void PlayerPrefs::setFloat(const std::string& key, float value) { entry(key).floatValue = value; }
    void PlayerPrefs::setString(const std::string& key, const std::string& value) { entry(key).stringValue = value; }

    const PlayerPrefsData* PlayerPrefs::find(const std::string& key) const
    {
        for (const auto& e : entries)
        {
            if (e.key == key)
                return &e;
        }
        return nullptr;
    }

    int32_t PlayerPrefs::getInt(const std::string& key, int32_t defaultValue) const
    {
        const PlayerPrefsData* e = find(key);
        return e ? e->intValue : defaultValue;
    }

    float PlayerPrefs::getFloat(const std::string& key, float defaultValue) const
    {
        const PlayerPrefsData* e = find(key);
        return e ? e->floatValue : defaultValue;
    }

    std::string PlayerPrefs::getString(const std::string& key, const std::string& defaultValue) const
    {
        const PlayerPrefsData* e = find(key);
        return e ? e->stringValue : defaultValue;
    }

    void PlayerPrefs::deleteKey(const std::string& key)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
        {
            if (it->key == key)
            {
                // Erasing invalidates the iterator, so the loop must end here.
                entries.erase(it);
                return;
            }
        }
    }
}
