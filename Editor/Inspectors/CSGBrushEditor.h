#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class RenderCamera;

    // The inspector of CSG brushes: type, operation, shadows and subdivisions,
    // the "Brush" group's material and mapping for every face at once, and the
    // "Faces" group (per face of a cube, three material slots of a cylinder).
    // Every change queues one rebuild of the brushes' CSG models after the
    // frame. While a cube face's group row is hovered, the face is highlighted
    // in the Editor's scene cameras.
    class CSGBrushEditor : public ComponentEditor
    {
    public:
        // Registers the face highlight with the renderer.
        CSGBrushEditor();
        // Removes the face highlight.
        ~CSGBrushEditor() override;

        // Stores the brushes, builds the rows from the first one, then the "Faces" group.
        void init(std::vector<Component*> list) override;
        // Replaces the "Faces" group by one built from the first brush's current faces.
        void updateFaceProps();
        // The face whose group row the mouse hovers (cube faces only), or -1.
        int hoveredFace() const;
        // The highlight callback: over the hovered face of every edited brush, drawn into the overlay view of
        // the Editor's own cameras (game cameras get none).
        void renderFaceHighlight(int overlayView, int firstView, RenderCamera* camera);
        // The model matrix of the highlight quad (two units wide, in its XY plane) over face `face` of a cube
        // brush whose object has that world matrix.
        static glm::mat4 faceQuadMatrix(int face, const glm::mat4& world);

        std::string renderCallbackId;
        // The face group rows of a cube brush, entry i for face i (not owned); empty for the other types.
        std::vector<Property*> faceProps;
        // The "Faces" group row, or null when the first brush's type has none.
        Property* facesProperty = nullptr;

    private:
        void onChangeBrushType(Property* row, int type);
        void onChangeBrushOperation(Property* row, int operation);
        void onChangeCastShadows(Property* row, bool value);
        void onChangeNumSegments(Property* row, int count);
        void onChangeNumStacks(Property* row, int count);
        // `name`: the dropped material relative to the assets folder; empty clears.
        void onDropMasterMaterial(const std::string& name);
        void onChangeMasterUVScale(Property* row, glm::vec2 value);
        void onChangeMasterUVOffset(Property* row, glm::vec2 value);
        void onChangeMasterUVRotation(Property* row, float value);
        void onChangeMasterSmoothNormals(Property* row, bool value);
        void onDropMaterial(const std::string& name, int face);
        void onChangeUVScale(Property* row, glm::vec2 value, int face);
        void onChangeUVOffset(Property* row, glm::vec2 value, int face);
        void onChangeUVRotation(Property* row, float value, int face);
        // Faces first to end - 1.
        void onDropMaterialRange(const std::string& name, int first, int end);

        // A material slot showing `shown`, child of `group`: a drop calls onDrop(name), Delete onDrop("").
        void addMaterialSlot(Property* group, const std::string& label, Asset* shown,
                             std::function<void(const std::string&)> onDrop);
        // After the frame: the "Faces" group rebuilt (while this inspector exists), then the models rebuilt.
        void queueFacesAndRebuild();
    };

    // A new CSG brush inspector (the object inspector's maker for "CSGBrush").
    ComponentEditor* newCSGBrushEditor();
}
