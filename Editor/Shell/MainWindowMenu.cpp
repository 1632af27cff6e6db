/*
 * Builds and draws the editor's menus: the main menu bar, the object creation tree and the
 * component tree. Two tables, built once, describe the trees; drawTable turns a table into nested
 * ImGui menus, and a chosen entry is queued through addDeferredAction, which ends in runMenuEntry
 * calling the window's method. The File, Edit, Assets, View, Window and Help menus are written out
 * by hand on the same small drawing helpers. Icons come from the window's menuIcons map, which
 * loadMenuIcons fills; until it has run, entries show a blank square instead.
 */
#include "Shell/MenuTables.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Inspectors/InspectorWindow.h"
#include "Shell/EditorPacing.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Scripting/APIManager.h"
#include "Shell/HookCalls.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

#include <mono/metadata/class.h>

namespace GX
{
    // Called by runMenuEntry before it acts, with the entry and its asChild value. An empty
    // function is allowed and simply skipped, so nothing has to be installed for the menus to
    // work.
    std::function<void(const MenuTableEntry&, bool)> menuEntryObserver;
    std::function<void(const char*, bool)> menuItemObserver;

    namespace
    {
        using E = MenuTableEntry;
        using W = MainWindow;

        // The neutral tint: an image multiplied by it keeps its own colours. It is the default
        // argument of the icon helpers below, so it has to be declared ahead of them.
        const ImVec4 white(1.0f, 1.0f, 1.0f, 1.0f);

        using O = MainWindow::ObjectEntry;

        // A Create Object entry.
        E object(const char* submenu, const char* submenuIcon, const char* label, const char* icon, O entry)
        {
            // Fields left out keep their defaults, so of the four things runMenuEntry looks for,
            // this entry carries the create value alone.
            return E{.submenu = submenu, .submenuIcon = submenuIcon, .label = label, .icon = icon, .create = entry};
        }

        // A separator inside the submenu (null: at the menu's own level).
        E separator(const char* submenu, const char* submenuIcon)
        {
            // The missing label is what marks a separator for drawTable. The submenu still has to
            // be named: a null one between two "UI" entries would close that submenu and open a
            // second "UI" after the line.
            return E{.submenu = submenu, .submenuIcon = submenuIcon};
        }

        // An add-component entry whose handler takes the undo switch.
        E addWithFlag(const char* submenu, const char* submenuIcon, const char* label, const char* icon,
                      void (W::*handler)(bool), bool undo = true)
        {
            // The switch is stored here and turned into the handler's bool when the entry runs:
            // WithUndo arrives as true, WithoutUndo as false.
            return E{.submenu = submenu, .submenuIcon = submenuIcon, .label = label, .icon = icon,
                     .flagHandler = handler, .flag = undo ? E::Flag::WithUndo : E::Flag::WithoutUndo};
        }

        // An entry whose handler takes nothing.
        E addPlain(const char* submenu, const char* submenuIcon, const char* label, const char* icon,
                   void (W::*handler)())
        {
            // The flag field keeps its default here; runMenuEntry reads it only when flagHandler
            // is set.
            return E{.submenu = submenu, .submenuIcon = submenuIcon, .label = label, .icon = icon,
                     .plainHandler = handler};
        }

        // The Create Object tree in menu order.
        std::vector<MenuTableEntry> makeObjectTable()
        {
            // Every entry repeats its submenu's name and icon, since drawTable learns of a submenu
            // from the entries alone. Entries of one submenu must stay next to each other: a
            // "Light" entry placed after the primitives would produce a second "Light" submenu
            // there. The icon shown beside the submenu is taken from its first entry.
            const char* r = "Rendering";
            const char* ri = "Hierarchy/mesh_renderer.png";
            const char* a = "Audio";
            const char* ai = "Inspector/audio_source.png";
            const char* l = "Light";
            const char* li = "Menu/point_light.png";
            const char* p = "Primitives";
            const char* pi = "Menu/cube.png";
            const char* u = "UI";
            const char* ui = "Hierarchy/canvas.png";
            const char* c = "CSG";
            const char* ci = "CSG/csg.png";
            const char* m = "Misc";
            const char* mi = "Inspector/spline.png";
            return {
                object(nullptr, nullptr, "Empty", "Hierarchy/empty.png", O::Empty),
                separator(nullptr, nullptr),
                object(r, ri, "Decal", "Hierarchy/decal_renderer.png", O::Decal),
                object(r, ri, "Camera", "Hierarchy/camera.png", O::Camera),
                object(r, ri, "Terrain", "Inspector/terrain.png", O::Terrain),
                object(r, ri, "Water", "Inspector/water.png", O::Water),
                object(r, ri, "Clouds", "Inspector/clouds.png", O::Clouds),
                object(a, ai, "Audio Source", "Inspector/audio_source.png", O::AudioSource),
                object(a, ai, "Audio Listener", "Inspector/audio_listener.png", O::AudioListener),
                object(l, li, "Point Light", "Menu/point_light.png", O::PointLight),
                object(l, li, "Spot Light", "Menu/spot_light.png", O::SpotLight),
                object(l, li, "Directional Light", "Menu/dir_light.png", O::DirectionalLight),
                object("Physics", "Menu/ragdoll.png", "Ragdoll", "Menu/ragdoll.png", O::Ragdoll),
                object("Effects", "Inspector/particle_system.png", "Particle System", "Inspector/particle_system.png",
                       O::ParticleSystem),
                object(p, pi, "Cube", "Menu/cube.png", O::Cube),
                object(p, pi, "Sphere", "Menu/sphere.png", O::Sphere),
                object(p, pi, "Plane", "Menu/plane.png", O::Plane),
                object(p, pi, "Capsule", "Menu/capsule.png", O::Capsule),
                object(p, pi, "Cylinder", "Menu/cylinder.png", O::Cylinder),
                object(p, pi, "Pyramid", "Menu/pyramid.png", O::Pyramid),
                object(p, pi, "Cone", "Menu/cone.png", O::Cone),
                object(p, pi, "Tube", "Menu/cylinder.png", O::Tube),
                object(p, pi, "Torus", "Menu/torus.png", O::Torus),
                object(p, pi, "Teapot", "Menu/teapot.png", O::Teapot),
                object(u, ui, "Canvas", "Hierarchy/canvas.png", O::Canvas),
                separator(u, ui),
                object(u, ui, "Image", "Hierarchy/image.png", O::Image),
                object(u, ui, "Text", "Hierarchy/text.png", O::Text),
                object(u, ui, "Button", "Hierarchy/button.png", O::Button),
                object(u, ui, "Text Input", "Hierarchy/text_input.png", O::TextInput),
                separator(u, ui),
                object(u, ui, "Mask", "Hierarchy/mask.png", O::Mask),
                object(c, ci, "Model", "CSG/csg_model.png", O::CSGModel),
                separator(c, ci),
                object(c, ci, "Cube Brush", "CSG/brush_cube.png", O::CubeBrush),
                object(c, ci, "Sphere Brush", "CSG/brush_sphere.png", O::SphereBrush),
                object(c, ci, "Cone Brush", "CSG/brush_cone.png", O::ConeBrush),
                object(c, ci, "Cylinder Brush", "CSG/brush_cylinder.png", O::CylinderBrush),
                object(c, ci, "Stair", "CSG/stair.png", O::Stair),
                object(m, mi, "Spline", "Inspector/spline.png", O::Spline),
                object(m, mi, "Video Player", "Inspector/video_player.png", O::VideoPlayer),
            };
        }

        // The Add Component tree in menu order.
        std::vector<MenuTableEntry> makeComponentTable()
        {
            // The grouping rule of the object table holds here too: one unbroken run of entries
            // per submenu name. The names need not match those of the other table, because each
            // table is drawn on its own.
            const char* rendering = "Rendering";
            const char* renderingIcon = "Hierarchy/mesh_renderer.png";
            const char* audio = "Audio";
            const char* audioIcon = "Inspector/audio_source.png";
            const char* physics = "Physics";
            const char* physicsIcon = "Inspector/rigidbody.png";
            const char* navigation = "Navigation";
            const char* navigationIcon = "Inspector/navmesh_agent.png";
            const char* ui = "UI";
            const char* uiIcon = "Hierarchy/canvas.png";
            const char* csg = "CSG";
            const char* csgIcon = "CSG/csg.png";
            const char* misc = "Misc";
            const char* miscIcon = "Inspector/animation.png";
            // The helper has to fit the signature of the window's method: addWithFlag for one that
            // takes a bool, addPlain for one that takes nothing. Terrain takes two bools, so its
            // entry is written out with the field made for that shape.
            return {
                addWithFlag(rendering, renderingIcon, "Camera", "Hierarchy/camera.png", &W::onAddCamera),
                addPlain(rendering, renderingIcon, "Mesh Renderer", "Hierarchy/mesh_renderer.png", &W::onAddMeshRenderer),
                addWithFlag(rendering, renderingIcon, "Decal Renderer", "Hierarchy/decal_renderer.png",
                            &W::onAddDecalRenderer),
                addWithFlag(rendering, renderingIcon, "Light", "Menu/point_light.png", &W::onAddLight),
                E{.submenu = rendering, .submenuIcon = renderingIcon, .label = "Terrain", .icon = "Inspector/terrain.png",
                  .terrainHandler = &W::onAddTerrain},
                addWithFlag(rendering, renderingIcon, "Water", "Inspector/water.png", &W::onAddWater),
                addPlain(rendering, renderingIcon, "Clouds", "Inspector/clouds.png", &W::onCreateClouds),
                addWithFlag(audio, audioIcon, "Audio Source", "Inspector/audio_source.png", &W::onAddAudioSource),
                addWithFlag(audio, audioIcon, "Audio Listener", "Inspector/audio_listener.png", &W::onAddAudioListener),
                addPlain(physics, physicsIcon, "Rigidbody", "Inspector/rigidbody.png", &W::onAddRigidBody),
                addPlain(physics, physicsIcon, "Vehicle", "Inspector/vehicle.png", &W::onAddVehicle),
                addPlain(physics, physicsIcon, "Box Collider", "Inspector/box_collider.png", &W::onAddBoxCollider),
                addPlain(physics, physicsIcon, "Sphere Collider", "Inspector/sphere_collider.png",
                         &W::onAddSphereCollider),
                addPlain(physics, physicsIcon, "Capsule Collider", "Inspector/capsule_collider.png",
                         &W::onAddCapsuleCollider),
                addPlain(physics, physicsIcon, "Mesh Collider", "Inspector/mesh_collider.png", &W::onAddMeshCollider),
                addPlain(physics, physicsIcon, "Terrain Collider", "Inspector/terrain_collider.png",
                         &W::onAddTerrainCollider),
                addPlain(physics, physicsIcon, "Fixed Joint", "Inspector/fixed_joint.png", &W::onAddFixedJoint),
                addPlain(physics, physicsIcon, "Hinge Joint", "Inspector/hinge_joint.png", &W::onAddHingeJoint),
                addPlain(physics, physicsIcon, "Cone Twist Joint", "Inspector/fixed_joint.png", &W::onAddConeTwistJoint),
                addPlain(physics, physicsIcon, "Free Joint", "Inspector/free_joint.png", &W::onAddFreeJoint),
                addPlain(navigation, navigationIcon, "NavMesh Agent", "Inspector/navmesh_agent.png",
                         &W::onAddNavMeshAgent),
                addPlain(navigation, navigationIcon, "NavMesh Obstacle", "Inspector/navmesh_obstacle.png",
                         &W::onAddNavMeshObstacle),
                addWithFlag(ui, uiIcon, "Canvas", "Hierarchy/canvas.png", &W::onAddCanvas),
                addWithFlag(ui, uiIcon, "Image", "Hierarchy/image.png", &W::onAddImage),
                addWithFlag(ui, uiIcon, "Text", "Hierarchy/text.png", &W::onAddText),
                addWithFlag(ui, uiIcon, "Button", "Hierarchy/button.png", &W::onAddButton),
                addWithFlag(ui, uiIcon, "Text Input", "Hierarchy/text_input.png", &W::onAddTextInput),
                addWithFlag(ui, uiIcon, "Mask", "Hierarchy/mask.png", &W::onAddMask),
                addWithFlag("Effects", "Inspector/particle_system.png", "Particle System",
                            "Inspector/particle_system.png", &W::onAddParticleSystem),
                addWithFlag(csg, csgIcon, "Model", "CSG/csg_model.png", &W::onAddCSGModel),
                addWithFlag(csg, csgIcon, "Cube Brush", "CSG/brush_cube.png", &W::onAddCSGBrush, false),
                addWithFlag(csg, csgIcon, "Sphere Brush", "CSG/brush_sphere.png", &W::onAddCSGBrush),
                addWithFlag(csg, csgIcon, "Cone Brush", "CSG/brush_cone.png", &W::onAddCSGBrush),
                addWithFlag(csg, csgIcon, "Cylinder Brush", "CSG/brush_cylinder.png", &W::onAddCSGBrush),
                addPlain(misc, miscIcon, "Animation", "Inspector/animation.png", &W::onAddAnimation),
                addWithFlag(misc, miscIcon, "Spline", "Inspector/spline.png", &W::onAddSpline),
                addWithFlag(misc, miscIcon, "Video Player", "Inspector/video_player.png", &W::onAddVideoPlayer),
            };
        }

        // The icon paths of the main menu's own entries.
        const char* const mainMenuIconPaths[] = {
            "Toolbar/new.png", "Toolbar/open.png", "Toolbar/save.png", "Menu/build_project.png", "Menu/export.png",
            "Menu/exit.png", "Toolbar/undo.png", "Toolbar/redo.png", "Menu/delete_object.png",
            "Menu/duplicate_object.png", "Menu/align_with_view.png", "Menu/copy_render_image.png", "Menu/import.png",
            "Toolbar/grid.png", "Toolbar/navmesh.png", "Menu/scene.png", "Toolbar/view.png", "Menu/inspector.png",
            "Menu/hierarchy.png", "Menu/point_light.png", "Menu/project_settings.png", "Menu/ui_editor.png",
            "Inspector/animation.png", "Menu/console.png", "Menu/about.png",
        };

        // Equal texts, null equal only to null.
        bool same(const char* a, const char* b)
        {
            // The pointer test settles null against null and the same literal passed twice. strcmp
            // is reached only when both are non-null, and it is needed because equal literals may
            // lie at different addresses. So null against "Audio" is false, and two separate
            // "Physics" literals are equal.
            return a == b || (a && b && std::strcmp(a, b) == 0);
        }

    }

    const std::vector<MenuTableEntry>& objectMenuTable()
    {
        // Built on the first call and kept until the program ends. The vector must never be
        // changed afterwards: queued menu actions hold pointers to its entries, and a reallocation
        // would leave them dangling.
        static const std::vector<MenuTableEntry> table = makeObjectTable();
        return table;
    }

    const std::vector<MenuTableEntry>& componentMenuTable()
    {
        // Has the same lifetime as the object table, for the same reason: a chosen component entry
        // is remembered by its address until its action runs.
        static const std::vector<MenuTableEntry> table = makeComponentTable();
        return table;
    }

    // Carries out one entry. The tests are independent of each other, but the table helpers set
    // just one target per entry, so one call is made; a separator has none and does nothing.
    // asChild reaches only createObject, as the component handlers have no parameter for it.
    void runMenuEntry(MainWindow& window, const MenuTableEntry& entry, bool asChild)
    {
        if (menuEntryObserver)
            menuEntryObserver(entry, asChild);
        // The test asks whether a value is present, not which one, so the first enumerator works
        // like the others.
        if (entry.create)
            window.createObject(*entry.create, asChild);
        if (entry.flagHandler)
            (window.*entry.flagHandler)(entry.flag == E::Flag::WithUndo);
        if (entry.plainHandler)
            (window.*entry.plainHandler)();
        // Both arguments are fixed here; the entry's flag field plays no part for terrain.
        if (entry.terrainHandler)
            (window.*entry.terrainHandler)(false, false);
    }

    namespace
    {
        // The 16 x 16 icon before an entry (an empty square when it did not load), then the same line.
        // The whole texture, upright: its rows are stored bottom up.
        void drawIcon(Texture* icon, const ImVec4& tint = white)
        {
            // A null icon and one whose handle is not valid are treated alike. The placeholder has
            // the image's exact size, so labels stay in one column whether or not their icons
            // loaded.
            if (icon && gfx::isValid(icon->handle))
                ImGui::Image(ImGui_ImplGfx_TextureId(icon->handle), ImVec2(16.0f, 16.0f), ImVec2(0.0f, 1.0f),
                             ImVec2(1.0f, 0.0f), tint, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
            else
                ImGui::Dummy(ImVec2(16.0f, 16.0f));
            // Leaves the cursor on the same row, so the caller must draw the entry straight after;
            // otherwise whatever comes next lands beside the icon.
            ImGui::SameLine();
        }

        // An icon font glyph in place of the image, in the image's 16 pixels.
        void drawGlyph(const char* glyph)
        {
            // Taken before the glyph is drawn, because drawing text moves the cursor.
            const ImVec2 start = ImGui::GetCursorPos();
            ImGui::TextUnformatted(glyph);
            ImGui::SameLine();
            // Overrides the position SameLine chose, which depends on the glyph's width. With a
            // start of 8 and a spacing of 8 the label begins at 8 + 16 + 8 = 32, just where it
            // would after a 16 pixel image, so glyph and image entries line up.
            ImGui::SetCursorPosX(start.x + 16.0f + ImGui::GetStyle().ItemSpacing.x);
        }

        // The loaded menu icon of that path, or null.
        Texture* iconOf(const MainWindow& window, const char* path)
        {
            // Entries without an icon, such as separators, carry a null path, which must not be
            // used as a key.
            if (!path)
                return nullptr;
            // A lookup that never inserts, so drawing does not load or register anything. A path
            // that was not loaded gives null, which drawIcon shows as the blank square.
            const auto it = window.menuIcons.find(path);
            return it == window.menuIcons.end() ? nullptr : it->second;
        }

        // An entry with its icon; true when chosen.
        bool iconItem(const MainWindow& window, const char* icon, const char* label, const char* shortcut = nullptr,
                      bool selected = false, bool enabled = true, const ImVec4& tint = white)
        {
            // Draws the icon and then the item on one row; the icon is a separate widget, so only
            // the item itself reacts to a click. The state passed to noteMenuItem is the one drawn
            // this frame, before the caller reacts to the choice.
            drawIcon(iconOf(window, icon), tint);
            const bool chosen = ImGui::MenuItem(label, shortcut, selected, enabled);
            noteMenuItem(label, selected);
            return chosen;
        }

        // A check mark of a visible flag, inverted at once.
        void flagItem(const MainWindow& window, const char* icon, const char* label, bool& flag,
                      const ImVec4& tint = white)
        {
            // The flag is changed while the menu is being drawn, not queued, so windows drawn
            // later in the same frame already see the new value. The check mark follows on the
            // next frame.
            if (iconItem(window, icon, label, nullptr, flag, true, tint))
                flag = !flag;
        }

        // The entries of a table, each submenu opened where its first entry stands.
        void drawTable(MainWindow& window, const std::vector<MenuTableEntry>& table, bool asChild)
        {
            // The submenu currently open, null at the menu's own level. The table is flat, so a
            // submenu begins and ends where the name changes from one entry to the next. In the
            // object table "Empty" and the separator are drawn at the top level, then "Camera" and
            // its neighbours fall under "Rendering" until "Audio" replaces it.
            const char* submenu = nullptr;
            // Whether the current submenu is open on screen. It starts true because the top level
            // is always drawn.
            bool shown = true;
            for (const MenuTableEntry& entry : table)
            {
                if (!same(entry.submenu, submenu))
                {
                    // ImGui wants EndMenu only after a BeginMenu that returned true. A closed
                    // submenu must therefore not be ended, and the top level has nothing to end
                    // here.
                    if (submenu && shown)
                        ImGui::EndMenu();
                    submenu = entry.submenu;
                    // Reset for entries that return to the top level; without it they would stay
                    // hidden after a closed submenu.
                    shown = true;
                    if (submenu)
                    {
                        drawIcon(iconOf(window, entry.submenuIcon));
                        // While the submenu is closed this returns false, and the loop passes over
                        // its entries until the name changes.
                        shown = ImGui::BeginMenu(submenu);
                        noteMenuItem(submenu);
                    }
                }
                if (!shown)
                    continue;
                // Comes after the test for a closed submenu, so a separator inside one is not
                // drawn into the parent menu.
                if (!entry.label)
                {
                    ImGui::Separator();
                    continue;
                }
                drawIcon(iconOf(window, entry.icon));
                const bool chosen = ImGui::MenuItem(entry.label);
                // Follows the item directly, before any other widget is drawn, as everywhere in
                // these helpers. Keep the two together when adding an entry.
                noteMenuItem(entry.label);
                if (chosen)
                {
                    // The lambda captures pointers and a bool by value. The entry stays valid
                    // because the tables live until the program ends; a table built on the stack
                    // could not be passed here. The window must outlive the queued action as well.
                    MainWindow* target = &window;
                    const MenuTableEntry* chosen = &entry;
                    MainWindow::addDeferredAction([target, chosen, asChild] { runMenuEntry(*target, *chosen, asChild); });
                }
            }
            // The loop closes a submenu only when the name changes, so the last one is still open
            // here if it was shown.
            if (submenu && shown)
                ImGui::EndMenu();
        }

        // A menu or submenu title, noted for tests.
        bool beginMenu(const char* label, bool enabled = true)
        {
            // The title is noted whether or not the menu is open. The caller must call
            // ImGui::EndMenu exactly when this returns true.
            const bool open = ImGui::BeginMenu(label, enabled);
            noteMenuItem(label);
            return open;
        }

        // A plain entry, noted for tests.
        bool menuItem(const char* label, bool selected = false, bool enabled = true)
        {
            // Unlike iconItem it draws no icon, so a caller that wants one calls drawIcon or
            // drawGlyph first.
            const bool chosen = ImGui::MenuItem(label, nullptr, selected, enabled);
            noteMenuItem(label, selected);
            return chosen;
        }

        // The script class names: the hook's, else the script host's list.
        std::vector<std::string> scriptClassNames(const MainWindow& window)
        {
            // A hook that is set replaces the list entirely; the two are not merged, and an empty
            // result from the hook leaves the submenu empty.
            if (window.hooks.scriptClassNames)
                return window.hooks.scriptClassNames();
            std::vector<std::string> names;
            // Null classes are passed over. The names are copied into strings, so the result does
            // not depend on the classes staying loaded. They come without their namespace, which
            // means two entries can read the same.
            for (MonoClass* type : APIManager::scriptClasses)
                if (type)
                    names.emplace_back(mono_class_get_name(type));
            return names;
        }

        // The texture "Editor/" + name beside the program, loaded like an editor icon.
        Texture* loadEditorImage(const std::string& name)
        {
            // "Editor/" is appended directly, so either root has to end with a path separator. The
            // icon root wins whenever it is not empty.
            const std::string root = MainWindow::editorIconRoot.empty() ? IO::getExecutableDir() : MainWindow::editorIconRoot;
            // A missing file gives null without a load being tried, so callers must accept null.
            if (!IO::fileExists(root + "Editor/" + name))
                return nullptr;
            return Texture::load(root + "Editor/", name, false, Texture::CompressionNone, true, false);
        }
    }

    // Fills menuIcons with what the menus draw. The paths come from the same tables that are
    // drawn, so a new table entry gets its icon without further work, while an icon used only by
    // hand-written menu code must be added to mainMenuIconPaths or loaded by name below.
    void MainWindow::loadMenuIcons()
    {
        auto load = [this](const char* path) {
            // Many paths recur; "Hierarchy/camera.png", for one, is in both tables. The test loads
            // each only once, also when this method is called again. The key is stored whatever
            // the loader returned, so a failed load is not tried again either.
            if (path && !menuIcons.count(path))
                menuIcons[path] = loadEditorIcon(path);
        };
        for (const char* path : mainMenuIconPaths)
            load(path);
        // Holds pointers because a braced list cannot hold references. Separators have a null icon
        // and top-level entries a null submenu icon; the lambda passes over both.
        for (const auto* table : {&objectMenuTable(), &componentMenuTable()})
            for (const MenuTableEntry& entry : *table)
            {
                load(entry.submenuIcon);
                load(entry.icon);
            }
        // Drawn by updateObjectsMenu and updateComponentsMenu outside the tables, so the loops
        // above do not reach these.
        load("Toolbar/add.png");
        load(scriptsMenuIcon);
        load(scriptEntryIcon);
    }

    // Shows text under the mouse after the last item has been hovered for half a second. It reads
    // ImGui's last item, so it must be called directly after the widget it explains, and on every
    // frame. The hover state is shared by all callers, which is enough because a change of item
    // restarts the clock.
    void MainWindow::showItemTooltip(const std::string& text)
    {
        // The hovered item and when its hover began; a frame without the hover starts again.
        static ImGuiID hoveredItem = 0;
        // Low enough that the first hover counts as new on any frame: even frame 0 is greater than
        // -2 + 1.
        static int hoverFrame = -2;
        static double hoverStart = 0.0;
        if (!ImGui::IsItemHovered())
            return;
        const ImGuiContext& g = *GImGui;
        const ImRect& rect = g.LastItemData.Rect;
        // Widgets such as plain text have no ID of their own. A hash of their rectangle, seeded
        // with the window's ID, stands in for it, so neighbouring texts are told apart; if such an
        // item moves or changes size, its delay starts again.
        const ImGuiID item = g.LastItemData.ID ? g.LastItemData.ID
                                               : ImHashData(&rect, sizeof(rect), ImGui::GetCurrentWindow()->ID);
        const int frame = ImGui::GetFrameCount();
        // A hover continues only if this item was also seen on this frame or the one before. Last
        // seen on frame 10, it continues on 11 and starts anew on 12.
        if (item != hoveredItem || frame > hoverFrame + 1)
        {
            hoveredItem = item;
            hoverStart = ImGui::GetTime();
        }
        // Updated after the comparison above, which needs the previous value.
        hoverFrame = frame;
        // Stays at about zero on the frame that starts a hover. After 0.2 seconds the branch below
        // asks for another frame within 0.5 - 0.2 + 0.01 = 0.31 seconds; the extra hundredth
        // carries that frame past the limit, which itself still counts as too early.
        const double hovered = ImGui::GetTime() - hoverStart;
        if (hovered <= 0.5)
        {
            // The frame that shows the tip is drawn even when nothing else moves.
            EditorPacing::drawAgainWithin(0.5 - hovered + 0.01);
            return;
        }
        ImGui::BeginTooltip();
        // Wraps long texts at 35 font sizes, so 455 pixels for a 13 pixel font. The push needs its
        // pop before the tooltip ends.
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
        // Printed as it stands, so a percent sign in the text is not taken for a format.
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }

    // Names the record that undo would take back, the one at Undo::position; a position of -1
    // means there is none. The size is cast to int because a comparison with the unsigned size
    // would turn -1 into a huge number. A null record gives the bare word.
    std::string MainWindow::undoLabel()
    {
        if (Undo::position >= 0 && Undo::position < int(Undo::records.size()) && Undo::records[Undo::position])
            return "Undo \"" + Undo::records[Undo::position]->name + "\"";
        return "Undo";
    }

    std::string MainWindow::redoLabel()
    {
        // The record after the current position. At -1 this is 0, the first record; with three
        // records and position 2 it is 3, which fails the bounds test, so the label is plain
        // "Redo".
        const std::size_t next = std::size_t(Undo::position + 1);
        if (next < Undo::records.size() && Undo::records[next])
            return "Redo \"" + Undo::records[next]->name + "\"";
        return "Redo";
    }

    void MainWindow::saveCurrent()
    {
        // A focused prefab editor takes the save over completely: without an open draft nothing is
        // saved, and the scene is left alone.
        if (HookCalls::says(hooks.prefabEditorFocused))
        {
            if (HookCalls::says(hooks.prefabDraftOpen) && hooks.saveDraft)
                hooks.saveDraft();
        }
        else if (!isPlaying)
        {
            // A scene that has no path yet goes through the save-as route instead.
            if (!scenePath.empty())
                saveScene(scenePath);
            else
                onSceneSaveAs();
        }
    }

    // Draws the object tree into the menu that is already open, or, when drawDirectly is false,
    // under a "Create" submenu of its own. asChild is handed through to createObject when an entry
    // is chosen. The style push is matched by one pop after both branches, so do not return early
    // between them.
    void MainWindow::updateObjectsMenu(bool drawDirectly, bool asChild)
    {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
        if (drawDirectly)
            drawTable(*this, objectMenuTable(), asChild);
        else
        {
            drawIcon(iconOf(*this, "Toolbar/add.png"));
            if (beginMenu("Create"))
            {
                drawTable(*this, objectMenuTable(), asChild);
                ImGui::EndMenu();
            }
        }
        ImGui::PopStyleVar();
    }

    // Draws the component table and then a "Scripts" submenu, whose entries cannot be in the
    // static table because the class list is read anew while that submenu is open. It must be
    // called inside an open menu.
    void MainWindow::updateComponentsMenu()
    {
        drawTable(*this, componentMenuTable(), false);
        drawIcon(iconOf(*this, scriptsMenuIcon));
        if (beginMenu("Scripts"))
        {
            int index = 0;
            for (const std::string& name : scriptClassNames(*this))
            {
                // ImGui derives an item's ID from its label, so two scripts with equal names would
                // clash. The running index keeps them apart; each push is matched by the pop at
                // the end of the loop body.
                ImGui::PushID(index++);
                drawIcon(iconOf(*this, scriptEntryIcon));
                // The name is captured by value: the list it comes from is gone once this loop
                // ends, before the queued action needs it.
                if (menuItem(name.c_str()))
                    addDeferredAction([this, name] { onAddScript(name); });
                ImGui::PopID();
            }
            ImGui::EndMenu();
        }
    }

    // Draws the whole menu bar for one frame. Inside each open menu, entries are drawn and tested
    // in the same call, and work on the scene or project is queued with lambdas that capture this,
    // so the window must still exist when they run.
    void MainWindow::updateMainMenu()
    {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
        // EndMainMenuBar may be called only when this returned true, so the early way out undoes
        // just the style push.
        if (!ImGui::BeginMainMenuBar())
        {
            ImGui::PopStyleVar();
            return;
        }
        // Passed as the enabled argument of the scene, project, build and export entries, which
        // are greyed out during play. Exit does not use it and stays available.
        const bool idle = !isPlaying;
        if (beginMenu("File"))
        {
            if (iconItem(*this, "Toolbar/new.png", "New Scene", "Ctrl+N", false, idle))
                addDeferredAction([this] { onSceneNew(); });
            if (iconItem(*this, "Toolbar/open.png", "Open Scene...", "Ctrl+O", false, idle))
                addDeferredAction([this] { onSceneOpen(); });
            if (iconItem(*this, "Toolbar/save.png", "Save Scene", "Ctrl+S", false, idle))
                addDeferredAction([this] { saveCurrent(); });
            if (iconItem(*this, "Toolbar/save.png", "Save Scene As...", "Ctrl+Shift+S", false, idle))
                addDeferredAction([this] { onSceneSaveAs(); });
            ImGui::Separator();
            if (iconItem(*this, "Toolbar/new.png", "New Project", nullptr, false, idle))
                addDeferredAction([this] { onProjectOpen(); });
            if (iconItem(*this, "Toolbar/open.png", "Open Project...", nullptr, false, idle))
                addDeferredAction([this] { onProjectOpen(); });
            ImGui::Separator();
            if (iconItem(*this, "Menu/build_project.png", "Build Project", nullptr, false, idle))
                HookCalls::call(hooks.showBuildDialog);
            ImGui::Separator();
            drawIcon(iconOf(*this, "Menu/export.png"));
            if (beginMenu("Export..."))
            {
                if (menuItem("Export scene...", false, idle))
                    addDeferredAction([this] { onExportScene(); });
                if (menuItem("Export selected...", false, idle))
                    addDeferredAction([this] { onExportSelected(); });
                ImGui::EndMenu();
            }
            ImGui::Separator();
            if (iconItem(*this, "Menu/exit.png", "Exit"))
                addDeferredAction([this] {
                    // True when there is no open draft, when no confirmation hook is set, or when
                    // the hook agrees. It is worked out first, and the && below then stops at a
                    // refusal: if the draft is to stay open, checkUnsavedChanges is not called and
                    // the editor keeps running.
                    const bool draftAgrees = !HookCalls::says(hooks.prefabDraftOpen) || !hooks.confirmCloseDraft ||
                                             hooks.confirmCloseDraft();
                    // The main loop ends on the quit request; the layout file is not written here.
                    if (draftAgrees && checkUnsavedChanges())
                        Engine::getSingleton()->quitRequested = true;
                });
            ImGui::EndMenu();
        }
        if (beginMenu("Edit"))
        {
            // The label is a temporary string that lives until the whole condition has been
            // evaluated, long enough for ImGui to draw it. The item is enabled from position 0
            // upwards, since 0 is already a record to undo.
            if (iconItem(*this, "Toolbar/undo.png", undoLabel().c_str(), "Ctrl+Z", false, Undo::position >= 0))
                addDeferredAction([this] { onUndo(); });
            // The same bound that redoLabel uses, so the entry is greyed out when no record
            // follows the current one.
            if (iconItem(*this, "Toolbar/redo.png", redoLabel().c_str(), "Ctrl+Shift+Z", false,
                         std::size_t(Undo::position + 1) < Undo::records.size()))
                addDeferredAction([this] { onRedo(); });
            ImGui::Separator();
            if (iconItem(*this, "Menu/delete_object.png", "Delete Object(s)", "Del"))
                addDeferredAction([this] { onDelete(); });
            if (iconItem(*this, "Menu/duplicate_object.png", "Duplicate Object(s)", "Ctrl+D"))
                addDeferredAction([this] { onDuplicate(); });
            if (iconItem(*this, "Menu/align_with_view.png", "Align With View", "Ctrl+Shift+A"))
                addDeferredAction([this] { onAlignWithView(); });
            ImGui::Separator();
            if (iconItem(*this, "Menu/copy_render_image.png", "Copy Render Image", "Ctrl+Shift+C"))
                addDeferredAction([this] { copyRenderImage(); });
            ImGui::EndMenu();
        }
        if (beginMenu("Create Object"))
        {
            // The "Create Object" menu is already open, so the table is drawn straight into it
            // rather than under a further "Create". New objects are not made children here.
            updateObjectsMenu(true, false);
            ImGui::EndMenu();
        }
        if (beginMenu("Add Component"))
        {
            updateComponentsMenu();
            ImGui::EndMenu();
        }
        if (beginMenu("Assets"))
        {
            // Export and import share one hook and differ only in its argument: true for export,
            // false for import.
            if (iconItem(*this, "Menu/export.png", "Export Package"))
                addDeferredAction([this] { HookCalls::call(hooks.showAssetExporter, true); });
            if (iconItem(*this, "Menu/import.png", "Import Package"))
                addDeferredAction([this] { HookCalls::call(hooks.showAssetExporter, false); });
            ImGui::EndMenu();
        }
        if (beginMenu("View"))
        {
            // Used only for the check marks of this frame; null is allowed and shows them off.
            SceneWindow* view = currentSceneView;
            if (iconItem(*this, "Toolbar/grid.png", "Show Grid", nullptr, view && view->showGrid))
                addDeferredAction([] {
                    // The current view is looked up again when the action runs, not captured,
                    // because it may have changed or gone since the click. Without a view the
                    // action does nothing. The setting is saved right after it changes.
                    if (SceneWindow* current = currentSceneView)
                    {
                        current->showGrid = !current->showGrid;
                        current->saveSettings();
                    }
                });
            // Works like the grid entry, with its own flag.
            if (iconItem(*this, "Toolbar/navmesh.png", "Show NavMesh", nullptr, view && view->showNavMesh))
                addDeferredAction([] {
                    if (SceneWindow* current = currentSceneView)
                    {
                        current->showNavMesh = !current->showNavMesh;
                        current->saveSettings();
                    }
                });
            ImGui::EndMenu();
        }
        if (beginMenu("Window"))
        {
            // These entries flip their panel's flag at once, since a bool needs no queued work.
            flagItem(*this, "Menu/scene.png", "Scene", panels.scene, ImVec4(0.0f, 0.67f, 0.0f, 1.0f));
            const ImVec4 extraTints[2] = {ImVec4(0.67f, 0.0f, 0.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.67f, 1.0f)};
            // Two additional scene views, titled from 2 because the main one is plain "Scene":
            // index 0 gives "Scene 2" and index 1 gives "Scene 3".
            for (int index = 0; index < 2; ++index)
            {
                SceneViewSlot& view = extraViews[index];
                const std::string label = "Scene " + std::to_string(index + 2);
                // The mark needs both a camera and the open flag, so a slot that was never set up
                // shows as closed whatever its flag holds.
                if (iconItem(*this, "Menu/scene.png", label.c_str(), nullptr, view.camera && view.open, true,
                             extraTints[index]))
                {
                    // A slot that has a camera is only shown or hidden. The first opening has to
                    // create the view and is queued, with the index captured by value because the
                    // loop variable is gone by then.
                    if (view.camera)
                        view.open = !view.open;
                    else
                        addDeferredAction([this, index] { openExtraSceneView(index); });
                }
            }
            flagItem(*this, "Toolbar/view.png", "Camera Viewport", panels.cameraViewport);
            flagItem(*this, "Toolbar/view.png", "Game", panels.game, ImVec4(0.0f, 0.67f, 0.0f, 1.0f));
            // inspectorWindow is used without a null test, so it has to exist before this menu can
            // be opened.
            flagItem(*this, "Menu/inspector.png", "Inspector", inspectorWindow->visible);
            flagItem(*this, "Menu/hierarchy.png", "Hierarchy", panels.hierarchy);
            // flagItem draws an image by path, which a font glyph does not have, so this entry and
            // "Tags" spell out the same steps: glyph, item, then the flag inverted at once.
            drawGlyph("\xEE\x80\x80");
            if (menuItem("Asset Browser", panels.assets))
                panels.assets = !panels.assets;
            flagItem(*this, "Menu/point_light.png", "Lighting", panels.lighting);
            flagItem(*this, "Menu/project_settings.png", "Project Settings", panels.projectSettings);
            drawGlyph("\xEE\x80\x81");
            if (menuItem("Tags", tagsWindowVisible))
                tagsWindowVisible = !tagsWindowVisible;
            flagItem(*this, "Toolbar/navmesh.png", "Navigation", panels.navigation);
            flagItem(*this, "Menu/ui_editor.png", "UI Editor", panels.uiEditor);
            flagItem(*this, "Inspector/animation.png", "Animation Editor", animationEditorVisible);
            ImGui::Separator();
            flagItem(*this, "Menu/console.png", "Console", panels.console);
            ImGui::EndMenu();
        }
        if (beginMenu("Help"))
        {
            // The logo is loaded on the click, not with the menu icons, and is null when its file
            // is missing; the hook receives it as it is.
            if (iconItem(*this, "Menu/about.png", "About Norva Engine"))
                HookCalls::call(hooks.showAbout, loadEditorImage("Logo.png"), IO::getExecutableVersion());
            ImGui::EndMenu();
        }
        // The bar is ended before the spacing is popped, the reverse of the order in which they
        // were begun.
        ImGui::EndMainMenuBar();
        ImGui::PopStyleVar();
    }
}
