#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GX
{
    class Property;
    class PropEditorHost;
    class TreeView;

    // Base of every inspector: a two-column property tree, an optional
    // preview under it with a splitter between them, the click-outside rule
    // and the Delete key for the selected row.
    class PropertyEditor
    {
    public:
        // Height of the preview area, shared by every inspector for the whole run.
        static float previewHeight;

        // Creates the tree: single selection, rows across the full width.
        PropertyEditor();
        // Deletes the tree with every row and hosted inspector.
        virtual ~PropertyEditor();
        PropertyEditor(const PropertyEditor&) = delete;
        PropertyEditor& operator=(const PropertyEditor&) = delete;

        // Draws the inspector inside the current window.
        virtual void update();
        // Refreshes the rows from the edited objects; nothing in the base.
        virtual void updateEditor();

        // Appends a top-level row (the tree owns it).
        void addProperty(Property* row);
        void setPreviewFunction(std::function<void()> function);
        void setName(std::string value);
        // Whether the mouse is over the preview area (for use inside the preview function).
        bool isPreviewHovered();

        // A weak reference that deferred actions hold instead of the inspector.
        using Handle = std::weak_ptr<PropertyEditor*>;
        Handle handle() const { return life; }
        // The inspector behind the handle while it exists, else null.
        static PropertyEditor* resolve(const Handle& handle);

        bool isDragging = false;
        TreeView* treeView = nullptr;
        PropEditorHost* hostNode = nullptr;
        std::vector<Property*> properties;
        PropertyEditor* parentEditor = nullptr;
        std::string name = "PropertyEditor";
        float splitterHeight = -1.0f;
        std::function<void()> previewFunction;

    private:
        std::shared_ptr<PropertyEditor*> life;
    };
}
