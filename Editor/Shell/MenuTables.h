#pragma once

#include <functional>
#include <vector>

#include "Shell/MainWindow.h"

namespace GX
{
    // One entry of the Create Object or Add Component menu: where it is
    // drawn, its icon, and the handler its deferred action calls.
    struct MenuTableEntry
    {
        // What is made before the handler runs.
        enum class Object
        {
            None,
            Empty,              // createEmptyObject(argument, asChild, true)
            EmptyWithoutUndo,   // createEmptyObject(argument, asChild, false)
            Primitive,          // createPrimitive(argument, asChild)
            ClearSelection,     // the gizmo selection is emptied
        };
        // The bool the handler gets.
        enum class Flag
        {
            None,
            AsChild,
            WithUndo,
            WithoutUndo,
        };
        // What follows the handler on the new object.
        enum class Finish
        {
            None,
            PointLight,
            SpotLight,
            DirectionalLight,
            SphereBrush,
            ConeBrush,
            CylinderBrush,
            Stair,
            Ragdoll,
        };

        const char* submenu = nullptr;  // null: the menu's own level
        const char* submenuIcon = nullptr;
        const char* label = nullptr;    // null: a separator
        const char* icon = nullptr;
        Object object = Object::None;
        const char* argument = nullptr;  // the object's name or the primitive's mesh path
        void (MainWindow::*flagHandler)(bool) = nullptr;
        Flag flag = Flag::None;
        void (MainWindow::*plainHandler)() = nullptr;
        void (MainWindow::*terrainHandler)(bool createObject, bool asChild) = nullptr;
        bool terrainCreatesObject = false;
        Finish finish = Finish::None;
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
    inline void noteMenuItem(const char* label, bool checked = false)
    {
        if (menuItemObserver)
            menuItemObserver(label, checked);
    }
    // Told of every entry that runMenuEntry runs, before its handler (for tests).
    extern std::function<void(const MenuTableEntry&, bool asChild)> menuEntryObserver;
}
