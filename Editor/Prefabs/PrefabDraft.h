#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "Serialization/SGameObject.h"

namespace GX
{
    class Model3DEditor;
    class Texture;

    // The whole file at `path`, read in binary mode; throws std::runtime_error "Cannot read prefab".
    std::string readPrefabBytes(const std::string& path);
    // The scene as the bytes of a prefab file (data type "Prefab").
    std::string serializePrefab(SScene& scene);
    // The scene read from prefab bytes; the serializer's exceptions propagate.
    SScene deserializePrefab(const std::string& bytes);
    // Splits the matrix into the object's position, rotation and scale; false (object unchanged)
    // when it cannot be split or a translation or scale component is not finite.
    bool decomposeTransform(SGameObject& object, const glm::mat4& matrix);
    // Translation x rotation x scale of the object's stored values.
    glm::mat4 objectMatrix(const SGameObject& object);
    // The point through the matrix onto the image rectangle (x, y, width, height; y down); false when the
    // clip w is 0.001 or less.
    bool projectToScreen(const glm::mat4& matrix, const glm::vec3& point, const glm::vec4& rect, glm::vec2& screen);

    // The prefab open in the prefab editor: the file's scene held in memory,
    // the bytes standing for the file on disk, a snapshot history of its own
    // and the flags through which the editor's panels tell each other what
    // changed. Objects refer to their parents by unique name; the stored
    // transforms are world values. At most one draft is current.
    class Draft : public std::enable_shared_from_this<Draft>
    {
    public:
        // The history keeps at most this many snapshots and bytes, never fewer than two snapshots.
        static constexpr std::size_t maxSnapshots = 64;
        static constexpr std::size_t maxHistoryBytes = 67108864;
        // Rows deeper than this below a root show at the top level.
        static constexpr int maxTreeDepth = 64;
        // The identifier of the preview's gizmo.
        static constexpr int gizmoId = 7401;

        Draft() = default;
        Draft(const Draft&) = delete;
        Draft& operator=(const Draft&) = delete;

        // Path relative to the assets folder.
        std::string path;
        // The file as last read or written; a save compares the disk with it.
        std::string diskBytes;
        // The scene as opened, last saved or discarded; dirty when the current snapshot differs.
        std::string savedBytes;
        // The last notice or error of an editor operation.
        std::string status;
        SScene scene;
        std::vector<std::string> history;
        std::size_t historyIndex = 0;
        std::size_t selectedIndex = 0;
        bool focusRequest = true;
        bool open = true;
        bool windowFocused = false;
        bool changed = false;
        bool previewDirty = true;
        bool frameRequest = true;
        bool attachRequest = true;
        // 0 move, 1 rotate, 2 scale.
        uint32_t gizmoMode = 0;
        // The preview pane, made on first use; the draft is its only owner.
        std::shared_ptr<Model3DEditor> preview;
        // Object index and albedo texture (not owned) of each decal shown in the preview.
        std::vector<std::pair<std::size_t, Texture*>> decalTextures;

        // Each object's row in the pane's last frame, in screen pixels (all zero when not drawn).
        struct RowRect
        {
            float minX = 0, minY = 0, maxX = 0, maxY = 0;
        };
        std::vector<RowRect> rowRects;

        // True when the object's parent name is empty or names no object of the draft.
        bool isRoot(std::size_t index) const;
        // At least one object, unique non-empty unique names, no parent cycle, exactly one root.
        bool isHierarchyValid() const;
        // The object's unique name and those of all its descendants.
        std::unordered_set<std::string> collectSubtree(std::size_t index) const;
        // Moves the selected object to the world matrix, its descendants with it.
        void setSelectedWorldMatrix(const glm::mat4& world);

        // Commits a pending edit as a snapshot (nothing while `changed` is false).
        void takeSnapshot();
        // Moves one snapshot back (step < 0) or forward (step > 0), after committing a pending edit.
        void stepHistory(int step);
        // An edit is pending or the current snapshot differs from the saved bytes.
        bool isDirty() const;
        // Back to the saved bytes with a one-snapshot history.
        void discard();

        // Fills the preview pane (made on first use) from the draft: the meshes of enabled renderers of objects
        // enabled with all their ancestors, the decals' textures, the bounds of every object and the first
        // root's position as the orbit's pivot; framed when `frameRequest` is set.
        void buildPreview();
        // The pane's overlay: each decal as a grey square with its texture and outline, then the selected
        // object's gizmo (moving it moves the object and its descendants).
        void drawViewportOverlay(const glm::mat4& view, const glm::mat4& projection, const glm::mat4& model, float x,
                                 float y, float width, float height);

        // The hierarchy pane: "Add child", "Delete" and the tree of rows (call inside a window).
        void drawTree();
        // The draft inspector's body: header, save and discard, the selected object's rows, "Add component".
        void drawInspector();

    private:
        struct TreeIndex;
        void drawNode(TreeIndex& index, std::size_t object, int depth);
        void addChild();
        void deleteSelected();
        std::size_t indexOf(const std::string& uniqueName) const;
    };
}
