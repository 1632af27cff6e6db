#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Serialization/Archive.h"

namespace GX
{
    // One preference: a string, an integer and a float side by side.
    class PlayerPrefsData : public Archive
    {
    public:
        void serialize(Serializer* serializer) override;

        std::string key;
        std::string stringValue;
        int32_t intValue = 0;
        float floatValue = 0.0f;
    };

    // The game's persistent key-value store, "PlayerPrefs.bin" (data type
    // "Player Prefs"). Keys are compared byte for byte; entries keep the order
    // in which keys were first set. One process-wide store.
    class PlayerPrefs : public Archive
    {
    public:
        static constexpr const char* fileName = "PlayerPrefs.bin";
        static constexpr const char* typeName = "Player Prefs";

        static PlayerPrefs& getSingleton();

        // The file in the engine's library folder when that is a directory,
        // else in the project root.
        static std::string getFilePath();

        void serialize(Serializer* serializer) override;

        // Replaces the store with the file's entries when the file exists.
        // A file that cannot be read throws std::invalid_argument and leaves
        // the store as it was.
        void load(const std::string& path);
        // Writes the store through a temporary file; throws
        // std::invalid_argument when it cannot be written.
        void save(const std::string& path);

        void setInt(const std::string& key, int32_t value);
        void setFloat(const std::string& key, float value);
        void setString(const std::string& key, const std::string& value);

        // Null when the key is absent.
        const PlayerPrefsData* find(const std::string& key) const;
        bool hasKey(const std::string& key) const { return find(key) != nullptr; }
        int32_t getInt(const std::string& key, int32_t defaultValue = 0) const;
        float getFloat(const std::string& key, float defaultValue = 0.0f) const;
        std::string getString(const std::string& key, const std::string& defaultValue = std::string()) const;

        void deleteKey(const std::string& key);
        void deleteAll() { entries.clear(); }

        std::vector<PlayerPrefsData> entries;

    private:
        PlayerPrefsData& entry(const std::string& key);
    };
}
