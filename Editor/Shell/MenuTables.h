#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Shell/MainWindow.h"
#include "Widgets/UiReport.h"

namespace GX
{
    // One entry of the Create Object or Add Component menu: where it is
    // drawn, its icon, and the handler its deferred action calls.
    struct MenuTableEntry
    {
        // The bool the handler gets.
        enum class Flag
        {
            None,
            WithUndo,
            WithoutUndo,
        };

        const char* submenu = nullptr;  // null: the menu's own level
        const char* submenuIcon = nullptr;
        const char* label = nullptr;    // null: a separator
        const char* icon = nullptr;
        // A Create Object entry: what createObject makes (with the menu's asChild).
        std::optional<MainWindow::ObjectEntry> create;
        // An Add Component entry: its handler on the selection.
        void (MainWindow::*flagHandler)(bool recordUndo) = nullptr;
        Flag flag = Flag::None;
        void (MainWindow::*plainHandler)() = nullptr;
        // onAddTerrain(false, false): a terrain on the selection.
        void (MainWindow::*terrainHandler)(bool createObject, bool asChild) = nullptr;
    };

    // The Create Object tree in menu order.
    const std::vector<MenuTableEntry>& objectMenuTable();
    // The Add Component tree in menu order (the script classes follow under "Scripts").
    const std::vector<MenuTableEntry>& componentMenuTable();
    // The Scripts submenu's title icon and its entries' icon.
    inline constexpr const char* scriptsMenuIcon = "Inspector/scripts.png";
    inline constexpr const char* scriptEntryIcon = "Assets/cs.png";

    // Runs the entry's handler on the window (as its deferred action does).
    void runMenuEntry(MainWindow& window, const MenuTableEntry& entry, bool asChild);
    // Told of every menu entry, submenu title and toolbar button right after it is drawn, by its label
    // (toolbar buttons by tooltip or identifier) and check mark, so tests find its rectangle and state.
    extern std::function<void(const char* label, bool checked)> menuItemObserver;
    // The interface report has them as "Menu/<label>".
    inline void noteMenuItem(const char* label, bool checked = false)
    {
        if (menuItemObserver)
            menuItemObserver(label, checked);
        if (UiReport::enabled())
            UiReport::markItem(std::string("Menu/") + label);
    }
    // Told of every entry that runMenuEntry runs, before its handler (for tests).
    extern std::function<void(const MenuTableEntry&, bool asChild)> menuEntryObserver;
}
