/*
 * Moves items to the trash and shows them in the file manager, through GIO and the session's
 * D-Bus. Both operations first look in a table of replacement calls, which setDesktopCalls
 * installs, and turn to the desktop only when the table has no entry for them. A mutex guards the
 * table, so it can be set on one thread while another reads it.
 */
#include "platform/Desktop.h"

#include <gio/gio.h>

#include <mutex>
#include <utility>

namespace platform
{
    namespace
    {
        std::mutex callsMutex;
        DesktopCalls installed;

        DesktopCalls current()
        {
            // Returned by value, so a replacement runs after the lock is released and may itself
            // call setDesktopCalls.
            std::lock_guard<std::mutex> lock(callsMutex);
            return installed;
        }
    }

    void setDesktopCalls(DesktopCalls calls)
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        installed = std::move(calls);
    }

    bool moveToTrash(const std::string& path, std::string* error)
    {
        if (const DesktopCalls calls = current(); calls.moveToTrash)
            return calls.moveToTrash(path, error);
        GFile* file = g_file_new_for_path(path.c_str());
        GError* failure = nullptr;
        const bool trashed = g_file_trash(file, nullptr, &failure) != FALSE;
        if (!trashed && error)
            *error = failure && failure->message ? failure->message : "the trash refused the item";
        if (failure)
            g_error_free(failure);
        g_object_unref(file);
        return trashed;
    }

    bool showItemInFileManager(const std::string& path)
    {
        if (const DesktopCalls calls = current(); calls.showItemInFileManager)
            return calls.showItemInFileManager(path);
        GError* failure = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
        if (!bus)
        {
            if (failure)
                g_error_free(failure);
            return false;
        }
        // Null for a relative path, which then counts as not shown.
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        bool shown = false;
        if (uri)
        {
            const gchar* uris[] = {uri, nullptr};
            // Without auto start the call fails when nobody owns the name, instead of launching a
            // file manager. "^as" reads the array up to its null entry.
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr,
                &failure);
            shown = reply != nullptr;
            if (reply)
                g_variant_unref(reply);
            if (failure)
                g_error_free(failure);
            g_free(uri);
        }
        g_object_unref(bus);
        return shown;
    }
}
