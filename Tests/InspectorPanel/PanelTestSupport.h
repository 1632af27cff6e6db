#pragma once

// The object inspector shown by the Inspector panel's switch over a scratch
// project, with helpers for objects, hosted rows and the hierarchy.

#include <string>
#include <vector>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "InspectorTestSupport.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/ObjectEditor.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"

namespace TestSupport
{
    class PanelTest : public InspectorTest
    {
    protected:
        void TearDown() override
        {
            GX::MainWindow::copiedComponent = nullptr;
            GX::ObjectEditor::transformClipboard = {};
            GX::MainWindow::clearDeferredActions();
            InspectorTest::TearDown();
        }

        GX::GameObject* make(const std::string& name, GX::GameObject* parent = nullptr)
        {
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            object->setName(name);
            if (parent)
                object->getTransform()->setParent(parent->getTransform());
            return object;
        }
        template <class C>
        C* add(GX::GameObject* object)
        {
            auto* component = new C();
            object->addComponent(component);
            return component;
        }

        // The panel's switch to an object inspector for the objects, then one frame.
        GX::ObjectEditor* showObjects(const std::vector<GX::GameObject*>& objects)
        {
            window->inspectorWindow->showObjects(objects);
            frame();
            return objectEditor();
        }
        GX::ObjectEditor* objectEditor() const
        {
            GX::PropertyEditor* shown = current();
            return shown && shown->name == "ObjectEditor" ? static_cast<GX::ObjectEditor*>(shown) : nullptr;
        }
        // The frames that run the queued rebuilds and moves.
        void settle() { ui->frames(2, draw()); }

        // The hosted inspector's row of that label under the host row `host`, or null.
        template <class R = GX::Property>
        R* hosted(const std::string& host, const std::string& label) const
        {
            return static_cast<R*>(GX::TreeView::findNodeByPath(host + "/" + label, current()->treeView->root));
        }

        GX::TreeNode* hierarchyRow(GX::GameObject* object) const
        {
            return window->hierarchyPanel->treeView->getNodeByAlias(object->getUniqueName());
        }
        void refreshHierarchy() { window->hierarchyPanel->refreshHierarchy(); }

        std::size_t steps() const { return GX::Undo::records.size(); }
    };
}
