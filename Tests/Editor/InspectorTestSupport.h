#pragma once

// A main window over a scratch project with one inspector as the Inspector
// panel's current inspector, drawn through the interface harness, and the
// helpers inspector tests share: rows by label path, typing into a row's
// field, picking a combo item, undo and redo through the main window.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <memory>
#include <optional>
#include <string>

#include "Application/EngineServices.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "MainWindowScratch.h"
#include "Inspectors/InspectorWindow.h"
#include "Widgets/Property.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace TestSupport
{
    class InspectorTest : public ::testing::Test, public MainWindowScratch
    {
    protected:
        void SetUp() override
        {
            GX::Application::installServices();  // every component kind of scene files
            openWindow("norva_inspector_");
            ui.emplace(1000, 800);
        }

        void TearDown() override
        {
            window->inspectorWindow->editor.reset();
            ui.reset();
            closeWindow();
        }

        // Makes the inspector the panel's current one (the panel owns it) and draws one frame.
        template <class E>
        E* show(E* editor)
        {
            window->inspectorWindow->editor.reset(editor);
            frame();
            return editor;
        }
        // A new inspector of kind E over the components, shown as the current one.
        template <class E, class C>
        E* inspect(const std::vector<C*>& list)
        {
            auto* editor = new E();
            editor->init(std::vector<GX::Component*>(list.begin(), list.end()));
            return show(editor);
        }
        GX::PropertyEditor* current() const { return window->inspectorWindow->editor.get(); }

        NorvaEditorTest::Draw draw()
        {
            return [this] {
                ui->window([this] {
                    if (current())
                        current()->update();
                });
            };
        }
        void frame() { ui->frame(draw()); }

        // The top-level row of that label, else the row at that label path ("Group/Size"), or null.
        template <class R = GX::Property>
        R* row(const std::string& path) const
        {
            if (!current())
                return nullptr;
            for (GX::TreeNode* node : current()->treeView->root->children)
                if (node->name == path)
                    return static_cast<R*>(node);
            return static_cast<R*>(GX::TreeView::findNodeByPath(path, current()->treeView->root));
        }
        // The labels of the current inspector's top-level rows.
        std::vector<std::string> labels() const
        {
            std::vector<std::string> list;
            if (current())
                for (GX::TreeNode* node : current()->treeView->root->children)
                    list.push_back(node->name);
            return list;
        }

        // The labels of the children of the row at that label path, in order (none when there is no such row).
        std::vector<std::string> childLabels(const std::string& path) const
        {
            std::vector<std::string> list;
            if (GX::TreeNode* node = row(path))
                for (GX::TreeNode* child : node->children)
                    list.push_back(child->name);
            return list;
        }

        // A point in the row's value column.
        ImVec2 valueColumn(const GX::TreeNode* node, float offset = 60.0f) const
        {
            const NorvaEditorTest::Rect r = NorvaEditorTest::UiHarness::rowRect(*node->tree, node);
            return ImVec2(r.maxX + offset, r.center().y);
        }
        // Opens the row's field for typing (a double click, which drag fields need), selects its text, types and
        // presses Enter (the row reports when editing ends).
        void typeInto(const GX::TreeNode* node, const std::string& text, float offset = 60.0f)
        {
            ASSERT_NE(node, nullptr);
            ui->advanceTime(1.0f, draw());  // no double click with the last gesture's clicks
            ui->doubleClick(valueColumn(node, offset), draw());
            ui->holdCtrl(true);
            ui->keyDown(SDL_SCANCODE_A);
            frame();
            ui->keyUp(SDL_SCANCODE_A);
            ui->holdCtrl(false);
            frame();
            ui->type(text, draw());
            ui->pressKey(SDL_SCANCODE_RETURN, draw());
            frame();
        }
        // Picks the combo box's item as its popup does (the shown item too), then draws a frame.
        void pick(GX::PropComboBox* combo, int index)
        {
            ASSERT_NE(combo, nullptr);
            combo->currentIndex = index;
            if (combo->onChangeText)
                combo->onChangeText(combo, combo->items[std::size_t(index)]);
            if (combo->onChange)
                combo->onChange(combo, index);
            frame();
        }

        // Drags a hierarchy row of the object (alias: its unique name) onto `target`, a row of the current
        // inspector, with the hierarchy and the inspector drawn side by side.
        void dragObjectOnto(GX::GameObject* object, GX::TreeNode* target)
        {
            ASSERT_NE(target, nullptr);
            GX::TreeView hierarchy;
            hierarchy.name = "Hierarchy";
            auto* node = new GX::TreeNode(&hierarchy);
            node->name = object->getName();
            node->alias = object->getUniqueName();
            node->format = "::GameObject";
            node->draggable = true;
            hierarchy.root->addChild(node);
            auto drawBoth = [&] {
                ui->window([&] {
                    ImGui::BeginChild("Hierarchy", ImVec2(200.0f, 0.0f));
                    hierarchy.update();
                    ImGui::EndChild();
                    ImGui::SameLine();
                    ImGui::BeginChild("Inspector", ImVec2(0.0f, 0.0f));
                    current()->update();
                    ImGui::EndChild();
                });
            };
            ui->frames(2, drawBoth);
            ui->drag(NorvaEditorTest::UiHarness::rowLabel(hierarchy, node),
                     NorvaEditorTest::UiHarness::rowLabel(*target->tree, target), 8, drawBoth);
        }

        void undo()
        {
            window->onUndo();
            frame();
        }
        void redo()
        {
            window->onRedo();
            frame();
        }
        std::string undoName() const
        {
            return GX::Undo::position >= 0 ? GX::Undo::records[std::size_t(GX::Undo::position)]->name : "";
        }

        // A new game object carrying a new component of type C.
        template <class C>
        C* withComponent(const std::string& name)
        {
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            object->setName(name);
            auto* component = new C();
            object->addComponent(component);
            return component;
        }

        // Saves the scene, opens it again and returns the component of type `type` of the object named `name`.
        template <class C>
        C* saveAndReopen(const std::string& name, const std::string& type)
        {
            window->inspectorWindow->editor.reset();
            if (!window->saveScene("Scenes/Inspected.scene"))
                return nullptr;
            window->openScene("Scenes/Inspected.scene");
            for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
                if (object->getName() == name)
                    return dynamic_cast<C*>(object->getComponent(type));
            return nullptr;
        }

        std::optional<NorvaEditorTest::UiHarness> ui;
    };
}
