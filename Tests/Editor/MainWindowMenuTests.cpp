// The main menu, the toolbar with its popups, the create-object and
// add-component menus and play mode (standalone and in the Editor), driven
// through the interface harness's frames and a stand-in Player program.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "CapturedLog.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/InputManager.h"
#include "Core/Time.h"
#include "Layout/PanelLayout.h"
#include "EditorUiHarness.h"
#include "MainWindowScratch.h"
#include "Renderer/Camera.h"
#include "Renderer/RenderTexture.h"
#include "ScratchProject.h"
#include "Serialization/Scene.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Windows/GameWindow.h"
#include "Shell/MenuTables.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

using NorvaEditorTest::Rect;
using NorvaEditorTest::UiHarness;
using E = GX::MenuTableEntry;
using W = GX::MainWindow;

namespace
{
    // Runs menus, toolbar and play mode in a scratch project and checks what a click leaves in the
    // settings, the scene, the undo history or the Player's arguments. Drawn items report to an
    // observer, which files rectangle, check mark and disabled state by label; click() aims at
    // that rectangle, so an item must have been drawn first. A chosen create or add entry waits
    // until its frame has ended and then reaches a second observer. The table tests compare tables
    // without drawing. onPlay() queues a change of play state for the frame's end, while
    // runPlayMode() makes it at once.
    std::vector<std::string> readLines(const std::string& path)
    {
        std::vector<std::string> lines;
        // Binary mode keeps the bytes as written; a file that is missing gives an empty list, and
        // a last line without a newline still counts.
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // A menu item as the last frame drew it.
    struct Seen
    {
        Rect rect;
        bool checked = false;
        bool disabled = false;
    };

    // The scratch base supplies the window, the project folders and the recorded questions, errors
    // and log; this fixture replaces the file dialog, toasts and console with members a test can
    // read. It draws just the menu bar and the toolbar unless a test passes its own drawing.
    // Observers, play flag and action queue are static, so what SetUp and the test leave there
    // must be undone in TearDown.
    class MenuTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        void SetUp() override
        {
            openWindow("norva_menus_", true);
            GX::MainWindow& w = *window;
            // The dialog answers at once with choice; an empty text counts as a cancelled dialog.
            w.hooks.sceneFileDialog = [this](bool, const std::string&) { return choice; };
            w.hooks.toast = [this](const std::string& text, int) { toasts.push_back(text); };
            w.hooks.showProgress = [](const std::string&) {};
            // The type goes in front of the text, so type 3 with "first line" is recorded as
            // "3|first line".
            w.consoleLog = [this](const std::string& text, int type) {
                console.push_back(std::to_string(type) + "|" + text);
            };
            w.hooks.consoleClear = [this] { console.push_back("cleared"); };
            ui.emplace(1280, 720);
            // Reads the item ImGui handled last, so the window has to call it directly after
            // drawing one. Two items with one label share an entry, and the later one wins.
            GX::menuItemObserver = [this](const char* label, bool checked) {
                const ImGuiContext& g = *GImGui;
                Seen item;
                item.rect = {g.LastItemData.Rect.Min.x, g.LastItemData.Rect.Min.y, g.LastItemData.Rect.Max.x,
                             g.LastItemData.Rect.Max.y};
                item.checked = checked;
                // The disabled state comes from ImGui itself, not from the caller, so it covers an
                // item greyed out by a surrounding disabled block too.
                item.disabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
                seen[label] = item;
            };
            GX::menuEntryObserver = [this](const E& entry, bool asChild) {
                // The address is kept, not a copy, so a test can tell that two menus ran the same
                // table entry.
                ran.push_back({&entry, asChild});
                // ImGui's flag is set between the start and the end of a frame; its opposite shows
                // the entry ran after the interface was finished.
                ranOutsideFrame.push_back(!GImGui->WithinFrameScope);
            };
        }
        void TearDown() override
        {
            // Both observers capture this fixture and would outlive it, as they are globals.
            GX::menuItemObserver = nullptr;
            GX::menuEntryObserver = nullptr;
            // Two tests point this at a scene window on their own stack, which is gone by now.
            GX::currentSceneView = nullptr;
            ui.reset();
            window.reset();
            GX::MainWindow::isPlaying = false;
            GX::MainWindow::playerFolder.clear();
            GX::Undo::clearUndo();
            // A play or menu action still queued would otherwise run in the next test's first
            // frame.
            GX::MainWindow::clearDeferredActions();
            closeWindow();
            std::filesystem::remove_all(root);
        }
        void afterSceneCleared() override
        {
            // The created objects' materials and shaders.
            GX::Asset::unloadAll();
            GX::Time::timeScale = 1.0f;
        }

        // The menu bar and the toolbar, as the frame draws them.
        void draw()
        {
            window->updateMainMenu();
            if (withToolbar)
                window->updateMainToolbar();
        }
        NorvaEditorTest::Draw drawing()
        {
            return [this] { draw(); };
        }
        const Seen& item(const std::string& label)
        {
            // Static, as a reference to it is returned. A label not seen gives an invalid
            // rectangle with both flags false.
            static const Seen none;
            const auto it = seen.find(label);
            return it == seen.end() ? none : it->second;
        }
        // Clicks the item drawn last frame under that label (it must have been drawn).
        void click(const std::string& label, const NorvaEditorTest::Draw& with = {})
        {
            const Seen& target = item(label);
            ASSERT_TRUE(target.rect.valid()) << label << " was not drawn";
            // The centre is worked out before the click's frames run, since those frames overwrite
            // the entry target refers to. An empty with falls back to the menu bar and toolbar.
            ui->click(target.rect.center(), with ? with : drawing());
        }
        // A first frame, then a click on the menu title; its entries are drawn in that frame.
        void openMenu(const std::string& title)
        {
            // Forgets what earlier menus drew, so an entry found afterwards belongs to this
            // opening.
            seen.clear();
            ui->frame(drawing());
            click(title);
            ui->frame(drawing());
        }
        // Moves the mouse away and lets the menus close.
        void closeMenus()
        {
            ui->moveMouse(ImVec2(640.0f, 700.0f));
            ui->pressKey(SDL_SCANCODE_ESCAPE, drawing());
            ui->frames(2, drawing());
        }
        void change(const std::string& name = "Change") { GX::Undo::addUndo(name); }
        // Create > Primitives > Cube in a hierarchy node's context menu (drawn in a menu bar of its own).
        void chooseCubeFromNodeMenu()
        {
            auto nodeMenu = [this] {
                ImGui::Begin("Node", nullptr, ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoSavedSettings);
                if (ImGui::BeginMenuBar())
                {
                    // Entries chosen in this menu reach the observer with asChild true, which puts
                    // the object under the selection.
                    window->updateObjectsMenu(false, true);
                    ImGui::EndMenuBar();
                }
                ImGui::End();
            };
            seen.clear();
            ui->frame(nodeMenu);
            // A label is drawn only after the one before it was clicked, hence a frame after every
            // click.
            for (const char* label : {"Create", "Primitives", "Cube"})
            {
                click(label, nodeMenu);
                ui->frame(nodeMenu);
            }
        }
        // The settings file as a restart reads it.
        GX::EditorSettings storedSettings() const
        {
            GX::EditorSettings stored;
            GX::EditorSettings* current = GX::EditorSettings::singleton;
            // load() fills whatever the singleton points at, so a local copy takes its place for
            // the call and the window's settings stay untouched.
            GX::EditorSettings::singleton = &stored;
            GX::EditorSettings::load(window->settings->filePath);
            GX::EditorSettings::singleton = current;
            stored.filePath.clear();
            return stored;
        }

        // A saved scene "Scenes/Main.scene" with a "Box" and a "Camera" object (it holds a camera).
        void saveSampleScene()
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            // Box is made before Camera, and tests rely on it: index 0 is the box, index 1 the
            // camera.
            engine.createGameObject()->setName("Box");
            GX::GameObject* camera = engine.createGameObject();
            camera->setName("Camera");
            camera->addComponent(new GX::Camera());
            ASSERT_TRUE(window->saveScene("Scenes/Main.scene"));
            // Saving shows a toast; it is dropped so that a test counts just its own.
            toasts.clear();
        }
        std::vector<std::string> objectNames() const
        {
            std::vector<std::string> names;
            for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
                names.push_back(object->getName());
            return names;
        }

        std::optional<UiHarness> ui;
        std::string choice;
        std::vector<std::string> toasts, console;
        std::map<std::string, Seen> seen;
        // Chosen entries in the order they ran, with their asChild flag; ranOutsideFrame has one
        // value for each of them.
        std::vector<std::pair<const E*, bool>> ran;
        std::vector<bool> ranOutsideFrame;
        // Off: the toolbar's "Undo" and "Redo" tooltips would hide the menu's entries of that name.
        bool withToolbar = true;
    };

    // ---- The Part's trees, written out entry by entry
    struct Expected
    {
        // Null puts the entry at the menu's top level; a null label marks a row without a handler.
        const char* submenu;
        const char* submenuIcon;
        const char* label;
        const char* icon;
        // A row sets at most one of create, flagHandler, plainHandler and terrain; the others keep
        // their empty defaults, and expectTable compares those too.
        std::optional<W::ObjectEntry> create;
        void (W::*flagHandler)(bool) = nullptr;
        E::Flag flag = E::Flag::None;
        void (W::*plainHandler)() = nullptr;
        bool terrain = false;
    };

    void expectTable(const std::vector<E>& table, const std::vector<Expected>& expected)
    {
        // Ends the comparison on a length mismatch, as the loop below reads both lists with one
        // index.
        ASSERT_EQ(table.size(), expected.size());
        // A std::string may not be built from a null pointer, and comparing the raw pointers would
        // compare addresses, not letters.
        auto text = [](const char* s) { return std::string(s ? s : "(none)"); };
        for (std::size_t i = 0; i < table.size(); ++i)
        {
            const E& e = table[i];
            const Expected& x = expected[i];
            SCOPED_TRACE(text(x.submenu) + " > " + text(x.label));
            EXPECT_EQ(text(e.submenu), text(x.submenu));
            // A top-level row has no submenu, so its submenu icon is left out of the comparison.
            if (x.submenu)
            {
                EXPECT_EQ(text(e.submenuIcon), text(x.submenuIcon));
            }
            EXPECT_EQ(text(e.label), text(x.label));
            EXPECT_EQ(text(e.icon), text(x.icon));
            EXPECT_EQ(e.create, x.create);
            EXPECT_TRUE(e.flagHandler == x.flagHandler);
            EXPECT_EQ(e.flag, x.flag);
            EXPECT_TRUE(e.plainHandler == x.plainHandler);
            // terrainHandler is a field of its own, so a row states only whether it is
            // onAddTerrain; false requires that it is not.
            EXPECT_EQ(e.terrainHandler == &W::onAddTerrain, x.terrain);
        }
    }
}

// The entries' objects themselves (names, components, undo steps) are the
// object work's: its tests run each ObjectEntry.
TEST(MenuTables, CreateObjectTreeIsThePartsTree)
{
    using O = W::ObjectEntry;
    // Each pair below is a submenu's title and its icon. Physics and Effects are written out in
    // their rows, as they hold one entry each.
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
    // The order counts: rows are compared by index, so swapping two entries fails at both places.
    const std::vector<Expected> expected = {
        {nullptr, nullptr, "Empty", "Hierarchy/empty.png", O::Empty},
        {nullptr, nullptr, nullptr, nullptr},
        {r, ri, "Decal", "Hierarchy/decal_renderer.png", O::Decal},
        {r, ri, "Camera", "Hierarchy/camera.png", O::Camera},
        {r, ri, "Terrain", "Inspector/terrain.png", O::Terrain},
        {r, ri, "Water", "Inspector/water.png", O::Water},
        {r, ri, "Clouds", "Inspector/clouds.png", O::Clouds},
        {a, ai, "Audio Source", "Inspector/audio_source.png", O::AudioSource},
        {a, ai, "Audio Listener", "Inspector/audio_listener.png", O::AudioListener},
        {l, li, "Point Light", "Menu/point_light.png", O::PointLight},
        {l, li, "Spot Light", "Menu/spot_light.png", O::SpotLight},
        {l, li, "Directional Light", "Menu/dir_light.png", O::DirectionalLight},
        {"Physics", "Menu/ragdoll.png", "Ragdoll", "Menu/ragdoll.png", O::Ragdoll},
        {"Effects", "Inspector/particle_system.png", "Particle System", "Inspector/particle_system.png",
         O::ParticleSystem},
        {p, pi, "Cube", "Menu/cube.png", O::Cube},
        {p, pi, "Sphere", "Menu/sphere.png", O::Sphere},
        {p, pi, "Plane", "Menu/plane.png", O::Plane},
        {p, pi, "Capsule", "Menu/capsule.png", O::Capsule},
        {p, pi, "Cylinder", "Menu/cylinder.png", O::Cylinder},
        {p, pi, "Pyramid", "Menu/pyramid.png", O::Pyramid},
        {p, pi, "Cone", "Menu/cone.png", O::Cone},
        {p, pi, "Tube", "Menu/cylinder.png", O::Tube},
        {p, pi, "Torus", "Menu/torus.png", O::Torus},
        {p, pi, "Teapot", "Menu/teapot.png", O::Teapot},
        {u, ui, "Canvas", "Hierarchy/canvas.png", O::Canvas},
        {u, ui, nullptr, nullptr},
        {u, ui, "Image", "Hierarchy/image.png", O::Image},
        {u, ui, "Text", "Hierarchy/text.png", O::Text},
        {u, ui, "Button", "Hierarchy/button.png", O::Button},
        {u, ui, "Text Input", "Hierarchy/text_input.png", O::TextInput},
        {u, ui, nullptr, nullptr},
        {u, ui, "Mask", "Hierarchy/mask.png", O::Mask},
        {c, ci, "Model", "CSG/csg_model.png", O::CSGModel},
        {c, ci, nullptr, nullptr},
        {c, ci, "Cube Brush", "CSG/brush_cube.png", O::CubeBrush},
        {c, ci, "Sphere Brush", "CSG/brush_sphere.png", O::SphereBrush},
        {c, ci, "Cone Brush", "CSG/brush_cone.png", O::ConeBrush},
        {c, ci, "Cylinder Brush", "CSG/brush_cylinder.png", O::CylinderBrush},
        {c, ci, "Stair", "CSG/stair.png", O::Stair},
        {m, mi, "Spline", "Inspector/spline.png", O::Spline},
        {m, mi, "Video Player", "Inspector/video_player.png", O::VideoPlayer},
    };
    expectTable(GX::objectMenuTable(), expected);
}

TEST(MenuTables, AddComponentTreeIsThePartsTree)
{
    using F = E::Flag;
    // For handlers that take a bool. The flag defaults to WithUndo; Cube Brush alone passes
    // WithoutUndo, although the other three brushes use the same handler.
    auto undo = [](const char* s, const char* si, const char* label, const char* icon, void (W::*h)(bool),
                   F flag = F::WithUndo) { return Expected{s, si, label, icon, std::nullopt, h, flag}; };
    // For handlers without an argument; the flag is None there, so such a row never pairs a flag
    // with a handler that could not take it.
    auto plain = [](const char* s, const char* si, const char* label, const char* icon, void (W::*h)()) {
        return Expected{s, si, label, icon, std::nullopt, nullptr, F::None, h};
    };
    const char* r = "Rendering";
    const char* ri = "Hierarchy/mesh_renderer.png";
    const char* a = "Audio";
    const char* ai = "Inspector/audio_source.png";
    const char* p = "Physics";
    const char* pi = "Inspector/rigidbody.png";
    const char* n = "Navigation";
    const char* ni = "Inspector/navmesh_agent.png";
    const char* u = "UI";
    const char* ui = "Hierarchy/canvas.png";
    const char* c = "CSG";
    const char* ci = "CSG/csg.png";
    const char* m = "Misc";
    const char* mi = "Inspector/animation.png";
    // Terrain is spelled out because neither helper sets its terrain mark.
    const std::vector<Expected> expected = {
        undo(r, ri, "Camera", "Hierarchy/camera.png", &W::onAddCamera),
        plain(r, ri, "Mesh Renderer", "Hierarchy/mesh_renderer.png", &W::onAddMeshRenderer),
        undo(r, ri, "Decal Renderer", "Hierarchy/decal_renderer.png", &W::onAddDecalRenderer),
        undo(r, ri, "Light", "Menu/point_light.png", &W::onAddLight),
        {r, ri, "Terrain", "Inspector/terrain.png", std::nullopt, nullptr, F::None, nullptr, true},
        undo(r, ri, "Water", "Inspector/water.png", &W::onAddWater),
        plain(r, ri, "Clouds", "Inspector/clouds.png", &W::onCreateClouds),
        undo(a, ai, "Audio Source", "Inspector/audio_source.png", &W::onAddAudioSource),
        undo(a, ai, "Audio Listener", "Inspector/audio_listener.png", &W::onAddAudioListener),
        plain(p, pi, "Rigidbody", "Inspector/rigidbody.png", &W::onAddRigidBody),
        plain(p, pi, "Vehicle", "Inspector/vehicle.png", &W::onAddVehicle),
        plain(p, pi, "Box Collider", "Inspector/box_collider.png", &W::onAddBoxCollider),
        plain(p, pi, "Sphere Collider", "Inspector/sphere_collider.png", &W::onAddSphereCollider),
        plain(p, pi, "Capsule Collider", "Inspector/capsule_collider.png", &W::onAddCapsuleCollider),
        plain(p, pi, "Mesh Collider", "Inspector/mesh_collider.png", &W::onAddMeshCollider),
        plain(p, pi, "Terrain Collider", "Inspector/terrain_collider.png", &W::onAddTerrainCollider),
        plain(p, pi, "Fixed Joint", "Inspector/fixed_joint.png", &W::onAddFixedJoint),
        plain(p, pi, "Hinge Joint", "Inspector/hinge_joint.png", &W::onAddHingeJoint),
        plain(p, pi, "Cone Twist Joint", "Inspector/fixed_joint.png", &W::onAddConeTwistJoint),
        plain(p, pi, "Free Joint", "Inspector/free_joint.png", &W::onAddFreeJoint),
        plain(n, ni, "NavMesh Agent", "Inspector/navmesh_agent.png", &W::onAddNavMeshAgent),
        plain(n, ni, "NavMesh Obstacle", "Inspector/navmesh_obstacle.png", &W::onAddNavMeshObstacle),
        undo(u, ui, "Canvas", "Hierarchy/canvas.png", &W::onAddCanvas),
        undo(u, ui, "Image", "Hierarchy/image.png", &W::onAddImage),
        undo(u, ui, "Text", "Hierarchy/text.png", &W::onAddText),
        undo(u, ui, "Button", "Hierarchy/button.png", &W::onAddButton),
        undo(u, ui, "Text Input", "Hierarchy/text_input.png", &W::onAddTextInput),
        undo(u, ui, "Mask", "Hierarchy/mask.png", &W::onAddMask),
        undo("Effects", "Inspector/particle_system.png", "Particle System", "Inspector/particle_system.png",
             &W::onAddParticleSystem),
        undo(c, ci, "Model", "CSG/csg_model.png", &W::onAddCSGModel),
        undo(c, ci, "Cube Brush", "CSG/brush_cube.png", &W::onAddCSGBrush, F::WithoutUndo),
        undo(c, ci, "Sphere Brush", "CSG/brush_sphere.png", &W::onAddCSGBrush),
        undo(c, ci, "Cone Brush", "CSG/brush_cone.png", &W::onAddCSGBrush),
        undo(c, ci, "Cylinder Brush", "CSG/brush_cylinder.png", &W::onAddCSGBrush),
        plain(m, mi, "Animation", "Inspector/animation.png", &W::onAddAnimation),
        undo(m, mi, "Spline", "Inspector/spline.png", &W::onAddSpline),
        undo(m, mi, "Video Player", "Inspector/video_player.png", &W::onAddVideoPlayer),
    };
    expectTable(GX::componentMenuTable(), expected);
    // Script entries come from a hook at run time, so their icons are constants beside the table.
    // STREQ compares letters, not pointers.
    EXPECT_STREQ(GX::scriptsMenuIcon, "Inspector/scripts.png");
    EXPECT_STREQ(GX::scriptEntryIcon, "Assets/cs.png");
}

// Every icon the tables name ships with the Editor.
TEST(MenuTables, EveryNamedIconShips)
{
    const std::string icons = std::string(NORVA_TEST_BIN_DIR) + "/Editor/Icons/";
    for (const auto* table : {&GX::objectMenuTable(), &GX::componentMenuTable()})
        for (const E& entry : *table)
            for (const char* path : {entry.icon, entry.submenuIcon})
                if (path)
                {
                    EXPECT_TRUE(GX::IO::fileExists(icons + path)) << path;
                }
    for (const char* path : GX::MainWindow::toolbarIconPaths)
        EXPECT_TRUE(GX::IO::fileExists(icons + path)) << path;
}

TEST_F(MenuTest, EditEntriesNameTheRecordsAndFollowTheHistory)
{
    withToolbar = false;
    openMenu("Edit");
    EXPECT_TRUE(item("Undo").disabled);
    EXPECT_TRUE(item("Redo").disabled);
    EXPECT_FALSE(item("Delete Object(s)").disabled);
    closeMenus();

    // A record's name becomes part of the label, so the same entry is now found as Undo "Rename
    // object" and no longer as Undo.
    change("Rename object");
    openMenu("Edit");
    EXPECT_FALSE(item("Undo \"Rename object\"").disabled);
    EXPECT_TRUE(item("Redo").disabled);
    click("Undo \"Rename object\"");
    EXPECT_EQ(GX::Undo::position, -1) << "chosen, it undoes after the frame";

    // With its one record undone the history stands at -1: nothing is left to undo, and Redo takes
    // over the name.
    openMenu("Edit");
    EXPECT_TRUE(item("Undo").disabled);
    EXPECT_FALSE(item("Redo \"Rename object\"").disabled);
    // The toolbar's tooltips carry the same descriptions.
    const auto buttons = window->toolbarButtons();
    // Buttons are addressed by position: 3 is undo, 4 is redo. A button that is not white is drawn
    // grey.
    EXPECT_EQ(buttons[3].tooltip, "Undo");
    EXPECT_FALSE(buttons[3].white);
    EXPECT_EQ(buttons[4].tooltip, "Redo \"Rename object\"");
    EXPECT_TRUE(buttons[4].white);
}

TEST_F(MenuTest, DuringPlayTheFileMenuKeepsOnlyExitAndExport)
{
    // Sets the flag alone; no scene is rebuilt, so the test covers what the menus read from it.
    GX::MainWindow::isPlaying = true;
    openMenu("File");
    for (const char* label : {"New Scene", "Open Scene...", "Save Scene", "Save Scene As...", "New Project",
                              "Open Project...", "Build Project"})
        EXPECT_TRUE(item(label).disabled) << label;
    EXPECT_FALSE(item("Exit").disabled);
    EXPECT_FALSE(item("Export...").disabled);
    // Export itself stays enabled because it only opens a submenu; its two entries are greyed out
    // and need a frame of their own to be drawn.
    click("Export...");
    ui->frame(drawing());
    EXPECT_TRUE(item("Export scene...").disabled);
    EXPECT_TRUE(item("Export selected...").disabled);
    closeMenus();

    // The toolbar's scene buttons turn grey and do nothing.
    GX::Engine::getSingleton()->createGameObject()->setName("Kept");
    ui->frame(drawing());
    const auto buttons = window->toolbarButtons();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(buttons[std::size_t(i)].white);
    // The toolbar says "New scene" and the menu "New Scene"; labels are matched by case, so this
    // click goes to the toolbar.
    click("New scene");
    click("Save scene");
    // The object is still there and no question was asked, so neither click got as far as its
    // action.
    EXPECT_EQ(objectNames(), std::vector<std::string>{"Kept"});
    EXPECT_TRUE(questions.empty());
    // buttons is a snapshot taken during play; the calls after the flag is cleared build a new
    // list, where icon 12 replaces 16.
    EXPECT_EQ(buttons[15].icon, 16);
    EXPECT_EQ(buttons[15].tooltip, "Stop");

    GX::MainWindow::isPlaying = false;
    EXPECT_EQ(window->toolbarButtons()[15].icon, 12);
    EXPECT_EQ(window->toolbarButtons()[15].tooltip, "Play");
}

TEST_F(MenuTest, ExitAsksAndEndsTheLoop)
{
    // An undo record counts as an unsaved change, which is what makes Exit ask.
    change();
    answer = GX::DialogAnswer::Cancel;
    openMenu("File");
    click("Exit");
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(GX::Engine::getSingleton()->quitRequested);

    answer = GX::DialogAnswer::No;
    openMenu("File");
    click("Exit");
    EXPECT_TRUE(GX::Engine::getSingleton()->quitRequested);
    EXPECT_FALSE(GX::IO::fileExists(GX::MainWindow::layoutFilePath)) << "no layout file on this path";
    // The engine is shared by the tests, so the request to quit is withdrawn.
    GX::Engine::getSingleton()->quitRequested = false;
}

TEST_F(MenuTest, SecondSceneViewOpensNextFrameThenToggles)
{
    openMenu("Window");
    EXPECT_FALSE(item("Scene 2").checked);
    EXPECT_TRUE(item("Scene").checked);
    click("Scene 2");
    // The view is created on first opening; slot 0 belongs to Scene 2, and slot 1 still has no
    // camera at the end.
    ASSERT_TRUE(window->extraViews[0].camera);
    EXPECT_TRUE(window->extraViews[0].open);
    // Kept to show later that closing merely hides the view: reopening brings back the same
    // camera, not a new one.
    GX::Transform* view = window->extraViews[0].camera;

    openMenu("Window");
    EXPECT_TRUE(item("Scene 2").checked);
    click("Scene 2");
    EXPECT_FALSE(window->extraViews[0].open);
    openMenu("Window");
    EXPECT_FALSE(item("Scene 2").checked);
    click("Scene 2");
    EXPECT_TRUE(window->extraViews[0].open);
    EXPECT_EQ(window->extraViews[0].camera, view) << "the same view comes back";
    EXPECT_FALSE(window->extraViews[1].camera);

    // The visibility switches act at once.
    openMenu("Window");
    EXPECT_TRUE(item("Console").checked);
    click("Console");
    EXPECT_FALSE(window->panels.console);
}

TEST_F(MenuTest, OperationButtonsTintTheChoiceAndAreStored)
{
    GX::SceneWindow view("Scene", -1, false);
    GX::currentSceneView = &view;
    ui->frame(drawing());
    click("Operation: Rotate (E)");
    const auto buttons = window->toolbarButtons();
    // Operation 2 is the third of the four buttons from 5 to 8, hence 5 + 2 = 7 is white and the
    // other three are grey.
    EXPECT_FALSE(buttons[5].white);
    EXPECT_FALSE(buttons[6].white);
    EXPECT_TRUE(buttons[7].white);
    EXPECT_FALSE(buttons[8].white);
    EXPECT_EQ(view.gizmo->operation, 2);

    click("Pivot: Local pivot");
    click("Transform space: Local");
    click("Snap to grid");
    // Local is 1 for the pivot but 0 for the transform space.
    EXPECT_EQ(view.gizmo->centerMode, 1);
    EXPECT_EQ(view.gizmo->space, 0);
    EXPECT_TRUE(view.gizmo->snapEnabled);

    // A restart reads them back from the file.
    const GX::EditorSettings stored = storedSettings();
    EXPECT_EQ(stored.gizmoOperation, 2);
    EXPECT_EQ(stored.gizmoCenterMode, 1);
    EXPECT_EQ(stored.gizmoSpace, 0);
    EXPECT_TRUE(stored.snapToGrid);
}

TEST_F(MenuTest, TooltipWaitsHalfASecond)
{
    ui->frame(drawing());
    const ImVec2 at = item("Open scene").rect.center();
    // At 0.1 s a frame the first of the five frames starts the hover, which leaves 0.4 s; two more
    // make 0.6 s, past the limit of 0.5 s.
    ui->setFrameDelta(0.1f);
    ui->moveMouse(at);
    auto tooltipShown = [] {
        // ImGui's own name for its first tooltip window. The window stays known after it was
        // hidden, so Active decides whether it is shown.
        ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        return tip && tip->Active;
    };
    ui->frames(5, drawing());
    EXPECT_FALSE(tooltipShown()) << "0.4 s of hover";
    ui->frames(2, drawing());
    EXPECT_TRUE(tooltipShown()) << "past 0.5 s";
    ui->moveMouse(ImVec2(640.0f, 400.0f));
    ui->frames(2, drawing());
    EXPECT_FALSE(tooltipShown());
}

TEST_F(MenuTest, MagnetPopupWritesStepsToSettingsAndGizmo)
{
    GX::SceneWindow view("Scene", -1, false);
    GX::currentSceneView = &view;
    // Starting steps of the gizmo. One plain step takes 0.25 to 0.375 and 0.1 to 0.2, one fast
    // step takes 5 to 20.
    view.gizmo->translateSnap = 0.25f;
    view.gizmo->rotateSnap = 5.0f;
    view.gizmo->scaleSnap = 0.1f;
    ui->frame(drawing());
    click("magnetValues");
    ui->frame(drawing());
    // The "+" button at the right end of a field; Ctrl gives the fast step.
    auto plus = [this](const char* id, bool fast) {
        const Rect r = item(id).rect;
        ASSERT_TRUE(r.valid()) << id;
        ui->holdCtrl(fast);
        // Six pixels in from the right edge lies inside the plus button, as the rectangle covers
        // the whole field.
        ui->click(ImVec2(r.maxX - 6.0f, r.center().y), drawing());
        // Released again, or the next plain step would be a fast one.
        ui->holdCtrl(false);
    };
    plus("##position_step", false);
    plus("##rotation_step", true);
    plus("##scale_step", false);
    plus("##ui_position_step", false);
    plus("##ui_rotation_step", true);
    const GX::EditorSettings& s = *window->settings;
    EXPECT_FLOAT_EQ(s.snapPositionStep, 0.375f);
    EXPECT_FLOAT_EQ(view.gizmo->translateSnap, 0.375f);
    EXPECT_FLOAT_EQ(s.snapRotationStep, 20.0f);
    EXPECT_FLOAT_EQ(view.gizmo->rotateSnap, 20.0f);
    EXPECT_FLOAT_EQ(s.snapScaleStep, 0.2f);
    EXPECT_FLOAT_EQ(view.gizmo->scaleSnap, 0.2f);
    EXPECT_FLOAT_EQ(s.snapUIPositionStep, 17.0f);
    EXPECT_FLOAT_EQ(s.snapUIRotationStep, 7.0f);

    const GX::EditorSettings stored = storedSettings();
    EXPECT_FLOAT_EQ(stored.snapPositionStep, 0.375f);
    EXPECT_FLOAT_EQ(stored.snapUIRotationStep, 7.0f);
}

TEST_F(MenuTest, ScreenPopupFollowsTheStandaloneSwitchAndPlay)
{
    // A fixed list, so the entries do not depend on the displays of the machine.
    window->displayModes = {{1280, 720}, {1920, 1080}};
    window->settings->playerWidth = 1920;
    window->settings->playerHeight = 1080;
    ui->frame(drawing());
    click("screenSizes");
    ui->frame(drawing());
    EXPECT_FALSE(item("Standalone").checked);
    EXPECT_TRUE(item("Save on play").checked);
    EXPECT_TRUE(item("Screen size").disabled) << "standalone off";
    click("Standalone");
    EXPECT_TRUE(window->settings->standalonePlayer);

    click("screenSizes");
    ui->frame(drawing());
    EXPECT_FALSE(item("Screen size").disabled);
    click("Screen size");
    ui->frame(drawing());
    EXPECT_TRUE(item("1920x1080").checked);
    EXPECT_FALSE(item("1280x720").checked);
    click("1280x720");
    EXPECT_EQ(window->settings->playerWidth, 1280);
    EXPECT_EQ(window->settings->playerHeight, 720);
    const GX::EditorSettings stored = storedSettings();
    EXPECT_TRUE(stored.standalonePlayer);
    EXPECT_EQ(stored.playerWidth, 1280);
    EXPECT_EQ(stored.playerHeight, 720);

    // Standalone is still on, which alone would enable Screen size; play greys it out all the
    // same.
    GX::MainWindow::isPlaying = true;
    closeMenus();
    click("screenSizes");
    ui->frame(drawing());
    for (const char* label : {"Standalone", "Save on play", "Screen size"})
        EXPECT_TRUE(item(label).disabled) << label;
}

TEST_F(MenuTest, CreateEntriesRunAfterTheirFrameWithTheirPlace)
{
    // From the main menu: top level.
    openMenu("Create Object");
    click("Primitives");
    ui->frame(drawing());
    click("Cube");
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(std::string(ran[0].first->label), "Cube");
    EXPECT_FALSE(ran[0].second);
    EXPECT_TRUE(ranOutsideFrame[0]) << "the entry runs after the frame's interface";

    // From a hierarchy node's menu: under the selection.
    chooseCubeFromNodeMenu();
    ASSERT_EQ(ran.size(), 2u);
    // Both menus are drawn from one table, so the entry is the same object and the flag alone
    // differs.
    EXPECT_EQ(ran[1].first, ran[0].first);
    EXPECT_TRUE(ran[1].second);

    // Two entries in consecutive frames run in two frames.
    const int before = ui->frameCount();
    std::vector<int> frames;
    // Takes the place of the fixture's observer and captures locals, so no entry may run once this
    // body has ended.
    GX::menuEntryObserver = [&](const E&, bool) { frames.push_back(ui->frameCount()); };
    openMenu("Create Object");
    click("Empty");
    openMenu("Create Object");
    click("Empty");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GT(frames[0], before);
    EXPECT_GT(frames[1], frames[0]);
}

TEST_F(MenuTest, ScriptsSubmenuListsTheAssemblysClasses)
{
    window->hooks.scriptClassNames = [] { return std::vector<std::string>{"Player", "Enemy", "Door"}; };
    openMenu("Add Component");
    click("Scripts");
    ui->frame(drawing());
    for (const char* name : {"Player", "Enemy", "Door"})
        EXPECT_TRUE(item(name).rect.valid()) << name;
    // One x and rising y mean a single column in the hook's order; sorted by name, Door would come
    // first.
    const float x = item("Player").rect.minX;
    EXPECT_EQ(item("Door").rect.minX, x);
    EXPECT_LT(item("Player").rect.minY, item("Enemy").rect.minY);
    EXPECT_LT(item("Enemy").rect.minY, item("Door").rect.minY);

    // Add Component > Clouds calls the handler that makes a new "Clouds" object.
    openMenu("Add Component");
    click("Rendering");
    ui->frame(drawing());
    click("Clouds");
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_TRUE(ran[0].first->plainHandler == &GX::MainWindow::onCreateClouds);
}

// ---- Play mode

TEST_F(MenuTest, PlayNeedsASavedScene)
{
    // An empty choice cancels the dialog, and play is given up with an error before anything is
    // queued.
    choice.clear();
    window->onPlay();
    EXPECT_EQ(errors, std::vector<std::string>{"Error|Save scene first!"});
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);

    // The Save As dialog saves it: play is queued.
    choice = assets + "Scenes/First.scene";
    window->onPlay();
    // The dialog gave a full path; the window keeps it relative to the assets folder.
    EXPECT_EQ(window->scenePath, "Scenes/First.scene");
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u);
    GX::MainWindow::clearDeferredActions();
}

namespace
{
    // The stand-in as "Player" in a folder of its own, recording into a file.
    class StandalonePlayTest : public MenuTest
    {
    protected:
        void SetUp() override
        {
            // Comes first, since root, window and settings used below are made there.
            MenuTest::SetUp();
            folder = root / "bin";
            std::filesystem::create_directories(folder);
            GX::MainWindow::playerFolder = folder.string() + "/";
            record = (root / "arguments.txt").string();
            setenv("NORVA_PLAYER_RECORD", record.c_str(), 1);
            window->settings->standalonePlayer = true;
            // A path is enough for the scene to count as saved; no file is written here.
            window->scenePath = "Scenes/Main.scene";
        }
        void TearDown() override
        {
            // The variable belongs to the process and would reach programs started by later tests.
            unsetenv("NORVA_PLAYER_RECORD");
            MenuTest::TearDown();
        }
        void placeStandIn(const std::filesystem::path& at)
        {
            std::filesystem::create_directories(at.parent_path());
            // Copies the permissions along with the bytes, so the copy can be started. It throws
            // if the target exists, hence one call for each place.
            std::filesystem::copy_file(NORVA_PLAYER_STAND_IN, at);
        }
        std::filesystem::path folder;
        std::string record;
    };
}

TEST_F(StandalonePlayTest, PlayerGetsTheArgumentVectorAndItsOutputReachesTheConsole)
{
    GX::Engine::getSingleton()->rootPath = "/g/Demo/";
    placeStandIn(folder / "Player");
    window->runPlayMode();
    // The record can be read at once because runPlayMode() returns after the program has ended.
    // The arguments are the root, the binaries folder, the scene, the word useLibrary, width,
    // height and full screen.
    EXPECT_EQ(readLines(record), (std::vector<std::string>{"/g/Demo/", "Project/bin/Debug/", "Scenes/Main.scene",
                                                           "useLibrary", "1280", "800", "false"}));
    // The last letter of the second text stands in a literal of its own: a hexadecimal escape
    // takes in any hex digit that follows, and e is one. The three bytes EF BF BD are the Unicode
    // replacement character.
    EXPECT_EQ(console, (std::vector<std::string>{"cleared", "3|first line", "3|Gr\xC3\xBC\xC3\x9F" "e",
                                                 "3|bad \xEF\xBF\xBD byte"}))
        << "no empty line, no standard error, invalid bytes replaced";

    // A root with a blank and a quote arrives unchanged; full screen and the size follow the settings.
    GX::Engine::getSingleton()->rootPath = "/g/My \"Demo\"/";
    window->settings->playerFullScreen = true;
    window->settings->playerWidth = 1920;
    window->settings->playerHeight = 1080;
    window->settings->consoleClearOnPlay = false;
    // Emptied by hand, so the first entry shows whether the second run cleared the console: with
    // the setting off there is no "cleared".
    console.clear();
    window->runPlayMode();
    EXPECT_EQ(readLines(record), (std::vector<std::string>{"/g/My \"Demo\"/", "Project/bin/Debug/",
                                                           "Scenes/Main.scene", "useLibrary", "1920", "1080", "true"}));
    EXPECT_EQ(console.front(), "3|first line") << "clear on play off";
}

TEST_F(StandalonePlayTest, PlayerBesideTheEditorWinsThenTheSiblingFolderThenAnError)
{
    // root/Player/Player is reached as ../Player/Player from root/bin, the folder set as the
    // Player's.
    placeStandIn(root / "Player" / "Player");
    window->runPlayMode();
    EXPECT_TRUE(GX::IO::fileExists(record)) << "../Player/Player";

    // Beside wins: a program there that cannot run shows it was the one started.
    std::ofstream(folder / "Player") << "not a program\n";
    // Replaces the mode by read and write for the owner; without the execute bit the launch fails
    // with EACCES.
    std::filesystem::permissions(folder / "Player", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    log.clear();
    window->runPlayMode();
    EXPECT_TRUE(logged("Standalone Player launch failed: " + std::string(std::strerror(EACCES)), GX::Debug::Error));

    std::filesystem::remove(folder / "Player");
    // With both places empty the search ends in an error that names the last path tried.
    std::filesystem::remove_all(root / "Player");
    log.clear();
    window->runPlayMode();
    EXPECT_TRUE(logged("Standalone Player executable not found: " + folder.string() + "/../Player/Player",
                       GX::Debug::Error));
}

TEST_F(StandalonePlayTest, SaveOnPlaySavesOnlyWhatChanged)
{
    placeStandIn(folder / "Player");
    GX::Engine::getSingleton()->createGameObject()->setName("Box");
    // Saving brings file and history into step, so the scene counts as unmodified in the first
    // run.
    ASSERT_TRUE(window->saveScene("Scenes/Main.scene"));
    toasts.clear();
    window->runPlayMode();
    EXPECT_TRUE(toasts.empty()) << "an unchanged scene is not saved again";

    // Adds a record without changing any object; that alone makes the scene count as modified.
    change();
    window->runPlayMode();
    EXPECT_EQ(toasts, std::vector<std::string>{"\"Scenes/Main.scene\" saved"});
    EXPECT_FALSE(window->isSceneModified());

    // With the prefab editor focused the draft is saved in place of the scene.
    int drafts = 0;
    window->hooks.prefabEditorFocused = [] { return true; };
    window->hooks.prefabDraftOpen = [] { return true; };
    // Returns true for a draft that was saved. The scene itself stays modified and shows no toast.
    window->hooks.saveDraft = [&] { ++drafts; return true; };
    change();
    toasts.clear();
    window->runPlayMode();
    EXPECT_EQ(drafts, 1);
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(window->isSceneModified());
}

TEST_F(MenuTest, InEditorPlayRebuildsTheSceneAndLeavingRestoresIt)
{
    saveSampleScene();
    // Kept for comparing addresses only; entering play makes new objects, so the pointer must not
    // be followed afterwards.
    GX::GameObject* edited = GX::Engine::getSingleton()->getGameObjects().front();
    window->onPlay();
    // onPlay() only queues; the deferred action runs at the end of this frame, though nothing is
    // drawn in it.
    ui->frame();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    EXPECT_TRUE(window->playMode);
    EXPECT_TRUE(GX::Engine::getSingleton()->isRuntime);
    EXPECT_TRUE(window->panels.game);
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera"}));
    EXPECT_NE(GX::Engine::getSingleton()->getGameObjects().front(), edited) << "made anew from the file";
    GX::GameObject* cameraObject = GX::Engine::getSingleton()->getGameObjects()[1];
    auto* camera = cameraObject->getComponent<GX::Camera>("Camera");
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(window->gameWindow->renderTexture);
    // The scene's camera draws into the Game panel's texture, not to the screen.
    EXPECT_EQ(GX::RenderTexture::targetOf(camera), window->gameWindow->renderTexture.get());

    // What a script changes while playing.
    GX::Time::timeScale = 0.5f;
    GX::InputManager::setCursorLocked(true);
    GX::InputManager::setCursorVisible(false);
    GX::Engine::getSingleton()->createGameObject()->setName("Spawned");

    // The same call leaves play when it is on.
    window->onPlay();
    ui->frame();
    EXPECT_FALSE(GX::MainWindow::isPlaying);
    EXPECT_FALSE(GX::Engine::getSingleton()->isRuntime);
    // Time scale and cursor, changed above as a script might, are back at their normal values, and
    // the object spawned during play is gone.
    EXPECT_EQ(GX::Time::timeScale, 1.0f);
    EXPECT_FALSE(GX::InputManager::cursorLocked);
    EXPECT_TRUE(GX::InputManager::cursorVisible);
    EXPECT_FALSE(window->panels.game);
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera"}));
}

// The scene's cameras make their targets at the Game panel's size as they
// load; one spawned while playing is left alone; the panel's texture is kept
// while its size stays and resized in place when it changes.
TEST_F(MenuTest, InEditorPlayCamerasStartAtTheGamePanelSize)
{
    saveSampleScene();
    window->gameWindow->areaSize = glm::vec2(320.0f, 200.0f);
    window->runPlayMode();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    // The address is compared after later plays: same address and new width mean resized in place.
    GX::RenderTexture* texture = window->gameWindow->renderTexture.get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(glm::ivec2(texture->width, texture->height), glm::ivec2(320, 200));
    auto* camera = GX::Engine::getSingleton()->getGameObjects()[1]->getComponent<GX::Camera>("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(GX::RenderTexture::targetOf(camera), texture);
    ASSERT_NE(camera->sceneTarget, nullptr);
    EXPECT_EQ(glm::ivec2(camera->sceneTarget->width, camera->sceneTarget->height), glm::ivec2(320, 200));
    // Empty again once the scene has loaded; the camera spawned below has no target either.
    EXPECT_EQ(GX::Camera::playTarget, nullptr);
    // The resize queued as play starts finds the texture at its size: it stays, the camera's target too.
    const int resizes = window->gameWindow->resizesApplied;
    GX::MainWindow::runDeferredActions();
    // The count rises even though the size already fits, so the equal address and size below show
    // the texture was left alone.
    EXPECT_EQ(window->gameWindow->resizesApplied, resizes + 1);
    EXPECT_EQ(window->gameWindow->renderTexture.get(), texture);
    EXPECT_EQ(glm::ivec2(texture->width, texture->height), glm::ivec2(320, 200));
    EXPECT_EQ(GX::RenderTexture::targetOf(camera), texture);

    GX::GameObject* spawned = GX::Engine::getSingleton()->createGameObject();
    auto* spawnedCamera = new GX::Camera();
    spawned->addComponent(spawnedCamera);
    EXPECT_EQ(GX::RenderTexture::targetOf(spawnedCamera), nullptr);

    window->runPlayMode();
    ASSERT_FALSE(GX::MainWindow::isPlaying);
    window->runPlayMode();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    EXPECT_EQ(window->gameWindow->renderTexture.get(), texture) << "same size: the texture is kept";
    EXPECT_EQ(glm::ivec2(texture->width, texture->height), glm::ivec2(320, 200));

    window->gameWindow->areaSize = glm::vec2(400.0f, 240.0f);
    window->runPlayMode();
    window->runPlayMode();
    // Entering play queues the resize to 400 by 240; it is run here, as no frame does it.
    GX::MainWindow::runDeferredActions();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    EXPECT_EQ(window->gameWindow->renderTexture.get(), texture);
    EXPECT_EQ(glm::ivec2(texture->width, texture->height), glm::ivec2(400, 240)) << "a new size: resized";
    camera = GX::Engine::getSingleton()->getGameObjects()[1]->getComponent<GX::Camera>("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(GX::RenderTexture::targetOf(camera), texture);
    window->runPlayMode();
}

// Entering and leaving play take the scene file as it is at that moment, also when something else
// rewrote it in place with as many bytes since the Editor read it.
TEST_F(MenuTest, InEditorPlayReadsTheSceneFileAsItIsThen)
{
    saveSampleScene();
    const std::string main = GX::Engine::getSingleton()->assetsPath + "Scenes/Main.scene";
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto rewrite = [](const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the new bytes are in the
        // file when the next call reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const std::string saved = bytesOf(main);
    // Box and Bix have the same length, so the two files differ in content but not in size, which
    // the assertion below confirms.
    GX::Engine::getSingleton()->getGameObjects().front()->setName("Bix");
    ASSERT_TRUE(GX::Scene::save(GX::Engine::getSingleton()->assetsPath, "Scenes/Other.scene"));
    const std::string renamed = bytesOf(GX::Engine::getSingleton()->assetsPath + "Scenes/Other.scene");
    ASSERT_EQ(renamed.size(), saved.size());
    // Brings Box back from the untouched file; the renamed object was saved under Other.scene.
    window->openScene("Scenes/Main.scene");
    ASSERT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera"}));

    rewrite(main, renamed);
    window->runPlayMode();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Bix", "Camera"}));

    // Exchanged while playing: leaving play has to read the file again rather than bring back what
    // it held on entry.
    rewrite(main, saved);
    window->runPlayMode();
    ASSERT_FALSE(GX::MainWindow::isPlaying);
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera"}));

    // Unchanged across a play: the same objects again, and the Game panel's camera set.
    window->runPlayMode();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera"}));
    auto* camera = GX::Engine::getSingleton()->getGameObjects()[1]->getComponent<GX::Camera>("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(GX::RenderTexture::targetOf(camera), window->gameWindow->renderTexture.get());
    window->runPlayMode();
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera"}));

    // A file gone since: play runs on an empty scene, as it did before.
    std::filesystem::remove(main);
    window->runPlayMode();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    EXPECT_TRUE(objectNames().empty());
    window->runPlayMode();
    EXPECT_TRUE(objectNames().empty());
}

TEST_F(MenuTest, InEditorPlayKeepsEditsThatWereNotSaved)
{
    saveSampleScene();
    // Save on play off, modified, Cancel: no play.
    window->settings->saveOnPlay = false;
    GX::Engine::getSingleton()->createGameObject()->setName("Unsaved");
    change();
    answer = GX::DialogAnswer::Cancel;
    window->runPlayMode();
    EXPECT_FALSE(GX::MainWindow::isPlaying);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera", "Unsaved"}));

    // Save on play whose save fails: the prompt asks, Cancel keeps the edits.
    window->settings->saveOnPlay = true;
    // A folder in the file's place makes the save fail, since a folder cannot be opened for
    // writing.
    std::filesystem::remove(assets + "Scenes/Main.scene");
    std::filesystem::create_directories(assets + "Scenes/Main.scene");
    window->runPlayMode();
    EXPECT_FALSE(GX::MainWindow::isPlaying);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(window->isSceneModified());
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Box", "Camera", "Unsaved"}));
    EXPECT_FALSE(GX::Engine::getSingleton()->isRuntime);
}

// Through the real frame: play brings the Game tab to the front of the scene view's leaf, and leaving
// play gives the Scene tab back.
TEST_F(MenuTest, PlayBringsTheGameTabForwardAndGivesTheSceneTabBack)
{
    saveSampleScene();
    // The process-wide layout is the default one for this test only.
    GX::PanelLayout& layout = GX::PanelLayout::main();
    // Puts the layout back when the test ends, also when an assertion returns early.
    struct Restore
    {
        GX::PanelLayout& layout;
        // An empty text stands for no layout; it is initialised after layout, which it reads, as
        // members follow their order of declaration.
        std::string before = layout.hasLayout() ? layout.serialize() : std::string();
        ~Restore()
        {
            // No earlier layout, or one that cannot be parsed again, ends as an empty one.
            if (before.empty() || !layout.parse(before))
                layout.clear();
        }
    } restore{layout};
    layout.clear();
    auto frame = [this] {
        window->onUI();
        window->update();
    };
    // Drawn in the last frame.
    auto drawn = [](const char* name) {
        // ImGui remembers windows it no longer draws, so being found is not enough.
        const ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->Active;
    };
    ui->frames(3, frame);
    ASSERT_NE(layout.findLeaf("Game"), nullptr);
    ASSERT_EQ(layout.findLeaf("Game"), layout.findLeaf("Scene"));
    EXPECT_EQ(layout.selectedTab("Scene"), "Scene");
    EXPECT_TRUE(drawn("Scene"));

    // The second round shows that the tab is remembered anew for each play.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // Play starts after the first frame; the Game panel shows in the next and comes forward after it.
        window->onPlay();
        ui->frames(3, frame);
        ASSERT_TRUE(GX::MainWindow::isPlaying);
        EXPECT_EQ(layout.selectedTab("Scene"), "Game");
        EXPECT_TRUE(drawn("Game"));
        EXPECT_FALSE(drawn("Scene"));

        window->onPlay();
        ui->frames(3, frame);
        ASSERT_FALSE(GX::MainWindow::isPlaying);
        EXPECT_EQ(layout.selectedTab("Scene"), "Scene");
        EXPECT_TRUE(drawn("Scene"));
        EXPECT_FALSE(drawn("Game"));
    }
}

TEST_F(MenuTest, ClosingTheGamePanelStopsPlay)
{
    saveSampleScene();
    window->runPlayMode();
    ASSERT_TRUE(GX::MainWindow::isPlaying);
    // The panel's close button.
    auto panel = [this] { window->drawGamePanel(); };
    // Draws the panel once, so that its position and size are known.
    ui->frame(panel);
    ImGuiWindow* game = ImGui::FindWindowByName("Game");
    ASSERT_NE(game, nullptr);
    // The close button sits in the title bar's right corner: 10 pixels in from the edge, 9 down.
    const ImVec2 close(game->Pos.x + game->Size.x - 10.0f, game->Pos.y + 9.0f);
    ui->click(close, panel);
    ui->frame(panel);
    EXPECT_FALSE(GX::MainWindow::isPlaying);
}

// Without hooks the frame draws these menus and this toolbar, and F5 reaches play.
TEST_F(MenuTest, TheFrameDrawsTheMenuBarAndTheToolbarAndF5Plays)
{
    auto frame = [this] {
        window->onUI();
        window->update();
    };
    ui->frames(2, frame);
    EXPECT_NE(ImGui::FindWindowByName("##MainMenuBar"), nullptr);
    ImGuiWindow* tools = ImGui::FindWindowByName("Tools");
    ASSERT_NE(tools, nullptr);
    // The toolbar lies directly under the menu bar over the full width, from y 20 to 20 + 38 = 58.
    EXPECT_EQ(tools->Pos.x, 0.0f);
    EXPECT_EQ(tools->Pos.y, 20.0f);
    EXPECT_EQ(tools->Size.x, 1280.0f);
    EXPECT_EQ(tools->Size.y, 38.0f);
    EXPECT_TRUE(item("Operation: Move (W)").rect.valid());

    choice.clear();
    // The error text is the one onPlay() gives without a scene path, so it proves that the key got
    // there.
    ui->pressKey(SDL_SCANCODE_F5, frame);
    EXPECT_EQ(errors, std::vector<std::string>{"Error|Save scene first!"}) << "a scene never saved";
}

TEST_F(MenuTest, TooltipsWrapAtThirtyFiveFontSizes)
{
    std::string text;
    // 80 words of five characters make 400, far more than one line of 35 font sizes holds.
    for (int i = 0; i < 80; ++i)
        text += "word ";
    auto button = [&] {
        ui->window([&] {
            ImGui::Button("Hover me");
            GX::MainWindow::showItemTooltip(text);
        });
    };
    ui->frame(button);
    ui->moveMouse(ImVec2(20.0f, 10.0f));
    // Five frames of 0.3 s are well past the tooltip's delay of half a second.
    ui->setFrameDelta(0.3f);
    ui->frames(5, button);
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(tip && tip->Active);
    const float wrap = ImGui::GetFontSize() * 35.0f;
    // The widest allowed window is the wrap width, the padding on both sides and one pixel for
    // rounding.
    EXPECT_LE(tip->Size.x, wrap + 2.0f * ImGui::GetStyle().WindowPadding.x + 1.0f);
    EXPECT_GT(tip->Size.y, 3.0f * ImGui::GetFontSize()) << "the text runs over several lines";
}

// With the object work's handlers: where the menu puts a cube, one object per chosen entry, Clouds.
TEST_F(MenuTest, ChosenEntriesMakeTheirObjectsAfterTheirFrames)
{
    GX::Application::installServices();
    GX::Application::services().initAssets();
    const auto savedCompile = GX::Material::compileShader;
    // Creating objects needs materials; a compile step that does nothing keeps shaders out of the
    // test.
    GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.builtinResourcesPath = std::string(NORVA_TEST_BIN_DIR) + "/BuiltinResources/";
    GX::GameObject* holder = engine.createGameObject();
    holder->setName("Holder");
    ASSERT_NE(window->sceneView, nullptr);
    // The selection decides the parent: the cube from the node menu becomes a child of Holder.
    window->sceneView->gizmo->selectObjects({holder->getTransform()}, nullptr, false);

    // A hierarchy node's menu: under the selection.
    chooseCubeFromNodeMenu();
    ASSERT_EQ(holder->getTransform()->getChildren().size(), 1u);
    EXPECT_EQ(holder->getTransform()->getChildren()[0]->getGameObject()->getName(), "Cube");

    // The main menu: at the top level, though the new cube is selected.
    openMenu("Create Object");
    click("Primitives");
    ui->frame(drawing());
    click("Cube");
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Holder", "Cube", "Cube"}));
    // The first cube is a child of Holder, so the roots are Holder and the second cube.
    EXPECT_EQ(engine.rootTransforms.size(), 2u);

    // Two entries in two frames: one object after each.
    openMenu("Create Object");
    click("Empty");
    EXPECT_EQ(engine.rootTransforms.size(), 3u);
    openMenu("Create Object");
    click("Empty");
    EXPECT_EQ(engine.rootTransforms.size(), 4u);

    // Add Component > Clouds makes a new object "Clouds" with its cloud system.
    openMenu("Add Component");
    click("Rendering");
    ui->frame(drawing());
    click("Clouds");
    GX::GameObject* clouds = engine.getGameObjects().back();
    EXPECT_EQ(clouds->getName(), "Clouds");
    EXPECT_NE(clouds->getComponent("CloudSystem"), nullptr);
    // Holder, the second cube, two empty objects and Clouds make five roots.
    EXPECT_EQ(engine.rootTransforms.size(), 5u);
    // The pointer is global, so the earlier function is put back for the tests that follow.
    GX::Material::compileShader = savedCompile;
}
