// Handlers of PlayerPrefs over the process-wide store. Only Save writes
// "PlayerPrefs.bin": into the library folder when it is one, else the
// project root. A failed save is logged and keeps the previous file.

#include "InternalCallTable.g.h"

#include <exception>

#include "Core/Debug.h"
#include "Core/PlayerPrefs.h"
#include "Scripting/CallSupport.h"

namespace GX::InternalCalls
{
    namespace
    {
        PlayerPrefs& store() { return PlayerPrefs::getSingleton(); }
    }

    MonoBoolean prefsSetInt(MonoString* key, std::int32_t value)
    {
        store().setInt(textOf(key), value);
        return true;
    }

    MonoBoolean prefsSetFloat(MonoString* key, float value)
    {
        store().setFloat(textOf(key), value);
        return true;
    }

    MonoBoolean prefsSetString(MonoString* key, MonoString* value)
    {
        store().setString(textOf(key), textOf(value));
        return true;
    }

    // An entry set only through another setter reads its int as 0, not the default.
    std::int32_t prefsGetInt(MonoString* key, std::int32_t defaultValue)
    {
        return store().getInt(textOf(key), defaultValue);
    }

    float prefsGetFloat(MonoString* key, float defaultValue)
    {
        return store().getFloat(textOf(key), defaultValue);
    }

    MonoString* prefsGetString(MonoString* key, MonoString* defaultValue)
    {
        const PlayerPrefsData* entry = store().find(textOf(key));
        return APIManager::toManaged(entry ? entry->stringValue : textOf(defaultValue));
    }

    MonoBoolean prefsHasKey(MonoString* key) { return store().hasKey(textOf(key)); }

    void prefsDeleteKey(MonoString* key) { store().deleteKey(textOf(key)); }

    // In memory only; the file changes at the next Save.
    void prefsDeleteAll() { store().deleteAll(); }

    void prefsSave()
    {
        const std::string path = PlayerPrefs::getFilePath();
        try
        {
            store().save(path);
        }
        catch (const std::exception& error)
        {
            Debug::log("PlayerPrefs could not be saved to " + path + ": " + error.what(), Debug::Error, true);
        }
    }
}
