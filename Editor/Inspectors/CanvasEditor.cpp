/*
 * Builds the canvas inspector from the first selected canvas and writes edits to the whole
 * selection as undoable steps. Mode and match side go through recordChange. The reference size
 * needs a record of its own, because a canvas also stores a size per view: onChangeRefScreenSize
 * saves these before the change and undoRefScreenSize puts them back.
 */
#include "Inspectors/CanvasEditor.h"

#include "Inspectors/ComponentEdit.h"
#include "UI/Canvas.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // Named because its type is a template argument of the redo function; the first change
        // calls it too, so both apply a size in the same way.
        constexpr auto applyRefScreenSize = [](Canvas& canvas, const glm::vec2& size) { canvas.setRefScreenSize(size); };

        // Undo of a new reference size: each canvas gets its own size back, and each of its stored sizes its
        // own former value (objectData holds per canvas the canvas, then its views; vec2ListData their sizes).
        void undoRefScreenSize(UndoData* u)
        {
            if (!u->vec2Data.empty())
                for (const auto& [key, size] : u->vec2Data[0])
                    Edit::target<Component, Canvas>(key).setRefScreenSize(size);
            // Runs after the reference sizes are back, so whatever setRefScreenSize does to the
            // stored sizes is overwritten by the saved ones.
            for (const std::vector<void*>& views : u->objectData)
            {
                if (views.empty())
                    continue;
                Canvas& canvas = Edit::target<Component, Canvas>(views.front());
                const auto stored = u->vec2ListData.find(views.front());
                if (stored == u->vec2ListData.end())
                    continue;
                // Entry 0 is the canvas, so view i pairs with size i - 1: {canvas, A, B} goes with
                // {sizeA, sizeB}. A view no longer in sizePerView is skipped, not added again.
                for (std::size_t i = 1; i < views.size() && i - 1 < stored->second.size(); ++i)
                {
                    const auto view = canvas.sizePerView.find(views[i]);
                    if (view != canvas.sizePerView.end())
                        view->second = stored->second[i - 1];
                }
            }
            refreshCurrentInspector();
        }
    }

    CanvasEditor::CanvasEditor() { setName("CanvasEditor"); }

    ComponentEditor* newCanvasEditor() { return new CanvasEditor(); }

    void CanvasEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const Canvas& canvas = *static_cast<Canvas*>(components.front());

        auto* mode = new PropComboBox(this, "Mode", {"Scale to screen size", "Match screen size"});
        mode->currentIndex = static_cast<int>(canvas.getMode());
        mode->setOnChange([this](Property* row, int value) { onChangeMode(row, value); });
        addProperty(mode);

        auto* size = new PropVector2(this, "Reference screen size", canvas.getRefScreenSize());
        size->setOnChange([this](Property* row, glm::vec2 value) { onChangeRefScreenSize(row, value); });
        addProperty(size);

        // This row depends on the mode, so onChangeMode asks for the rows to be rebuilt.
        if (canvas.getMode() == Canvas::Mode::ScaleToScreenSize)
        {
            auto* side = new PropFloat(this, "Screen match side", canvas.getScreenMatchSide());
            side->minValue = 0.0f;
            side->maxValue = 1.0f;
            side->setOnChange([this](Property* row, float value) { onChangeScreenMatchSide(row, value); });
            addProperty(side);
        }
    }

    void CanvasEditor::onChangeMode(Property*, int value)
    {
        recordChange<Canvas>(
            "Change canvas mode", value, [](const Canvas& c) { return static_cast<int>(c.getMode()); },
            [](Canvas& c, int v) {
                // Any number other than that of MatchScreenSize selects ScaleToScreenSize, so an
                // unexpected index cannot produce an invalid mode.
                c.setMode(v == static_cast<int>(Canvas::Mode::MatchScreenSize) ? Canvas::Mode::MatchScreenSize
                                                                                : Canvas::Mode::ScaleToScreenSize);
            },
            Rows::Rebuild);
    }

    void CanvasEditor::onChangeRefScreenSize(Property*, glm::vec2 value)
    {
        // Undo has its own function, while redo only has to apply map 1, which holds the new size,
        // again.
        UndoData* u = Edit::beginChange("Change canvas ref screen size", &undoRefScreenSize,
                                        &Edit::applyMap<Component, Canvas, glm::vec2, decltype(applyRefScreenSize), 1>);
        auto& maps = Edit::values<glm::vec2>(*u);
        for (Component* component : components)
        {
            auto& canvas = *static_cast<Canvas*>(component);
            // The old size and the view sizes must be saved before applyRefScreenSize runs at the
            // end of this pass.
            maps[0][component] = canvas.getRefScreenSize();
            maps[1][component] = value;
            std::vector<void*> views{component};
            std::vector<glm::vec2>& sizes = u->vec2ListData[component];
            for (const auto& [view, size] : canvas.sizePerView)
            {
                // The view pointer serves only as a lookup key for undo and is not dereferenced
                // here. Both lists grow together, which keeps their indices paired.
                views.push_back(const_cast<void*>(view));
                sizes.push_back(size);
            }
            u->objectData.push_back(std::move(views));
            applyRefScreenSize(canvas, value);
        }
    }

    void CanvasEditor::onChangeScreenMatchSide(Property*, float value)
    {
        recordChange<Canvas>(
            "Change canvas screen match side", value, [](const Canvas& c) { return c.getScreenMatchSide(); },
            [](Canvas& c, float v) { c.setScreenMatchSide(v); });
    }
}
