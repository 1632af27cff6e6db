/*
 * Turns prefab files into an editable scene and back, and keeps that scene's undo history as whole
 * serialized copies. Edits write to the scene and raise `changed`; takeSnapshot later turns the
 * pending state into bytes, so several edits can share one undo step. stepHistory and discard go
 * the other way and decode stored bytes into the scene. Stored transforms are world values, so
 * moving an object must also move its descendants, which are found through parent names.
 */
#include "Prefabs/PrefabDraft.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <glm/gtx/matrix_decompose.hpp>

#include "Components/Transform.h"
#include "Serialization/BinarySerializer.h"

namespace GX
{
    namespace
    {
        constexpr const char* prefabType = "Prefab";

        bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

        // Children of every object by index, in list order, keyed by the parent's unique name.
        std::unordered_map<std::string, std::vector<std::size_t>> childLists(const SScene& scene)
        {
            std::unordered_map<std::string, std::vector<std::size_t>> children;
            for (std::size_t i = 0; i < scene.gameObjects.size(); ++i)
            {
                const std::string& parent = scene.gameObjects[i].parentName;
                if (!parent.empty())
                    children[parent].push_back(i);
            }
            return children;
        }
    }

    std::string readPrefabBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        if (!file)
            throw std::runtime_error("Cannot read prefab");
        // The file was opened at its end, so this position is the size; a failure gives -1, which
        // must be caught before the cast to unsigned. An empty file yields an empty string.
        const std::streamoff size = file.tellg();
        if (size < 0)
            throw std::runtime_error("Cannot read prefab");
        std::string bytes(static_cast<std::size_t>(size), '\0');
        file.seekg(0);
        if (!file.read(bytes.data(), size) || file.gcount() != size)
            throw std::runtime_error("Cannot read prefab");
        return bytes;
    }

    std::string serializePrefab(SScene& scene)
    {
        std::ostringstream out(std::ios::binary);
        BinarySerializer serializer;
        serializer.serialize(out, &scene, prefabType);
        return std::move(out).str();
    }

    SScene deserializePrefab(const std::string& bytes)
    {
        SScene scene;
        BinarySerializer serializer;
        serializer.deserialize(std::string_view(bytes), &scene, prefabType);
        // A record read from memory keeps its objects deferred; the draft edits them decoded.
        if (!scene.deferredObjects.empty())
        {
            // Deferred objects go ahead of those already in the list; the selection and child
            // lists work by index, so this order decides which object an index means.
            std::vector<SGameObject> decoded = scene.deferredObjects.decodeAll();
            decoded.insert(decoded.end(), std::make_move_iterator(scene.gameObjects.begin()),
                           std::make_move_iterator(scene.gameObjects.end()));
            scene.gameObjects = std::move(decoded);
            scene.deferredObjects.clear();
        }
        return scene;
    }

    bool decomposeTransform(SGameObject& object, const glm::mat4& matrix)
    {
        glm::vec3 translation, scale, skew;
        glm::quat rotation;
        glm::vec4 perspective;
        if (!glm::decompose(matrix, scale, rotation, translation, skew, perspective))
            return false;
        // A singular matrix decomposes into a NaN rotation: that is a failure too.
        if (!finite(translation) || !finite(scale) || glm::any(glm::isnan(rotation)))
            return false;
        // A zero or infinite length cannot be divided out and becomes the identity; otherwise (2,
        // 0, 0, 0), for example, becomes (1, 0, 0, 0). The object is written only below, so a
        // failure above leaves it untouched.
        const float length = glm::length(rotation);
        rotation = length > 0.0f && std::isfinite(length) ? rotation / length : glm::quat(1, 0, 0, 0);
        object.position = translation;
        object.rotation = rotation;
        object.scale = scale;
        return true;
    }

    glm::mat4 objectMatrix(const SGameObject& object)
    {
        return Transform::makeTransformMatrix(object.position.getValue(), object.rotation.getValue(),
                                              object.scale.getValue());
    }

    // The first match wins; a missing name gives the object count, one past the last valid index,
    // and isRoot relies on that value.
    std::size_t Draft::indexOf(const std::string& uniqueName) const
    {
        const std::vector<SGameObject>& objects = scene.gameObjects;
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            if (objects[i].uniqueName == uniqueName)
                return i;
        }
        return objects.size();
    }

    bool Draft::isRoot(std::size_t index) const
    {
        const std::string& parent = scene.gameObjects[index].parentName;
        return parent.empty() || indexOf(parent) == scene.gameObjects.size();
    }

    bool Draft::isHierarchyValid() const
    {
        const std::vector<SGameObject>& objects = scene.gameObjects;
        if (objects.empty())
            return false;
        // First object of each unique name, as the parent walk finds it.
        std::unordered_map<std::string, std::size_t> first;
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            if (objects[i].uniqueName.empty() || !first.emplace(objects[i].uniqueName, i).second)
                return false;
        }
        int roots = 0;
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            const std::string& parent = objects[i].parentName;
            if (parent.empty() || !first.count(parent))
                ++roots;
            std::unordered_set<std::string> chain;
            // Climbs from each object to its root. Meeting a name twice means a cycle: with A
            // under B and B under A the chain is A, B, A and the third insert fails. An object
            // that is its own parent fails on the second.
            for (std::size_t at = i;;)
            {
                if (!chain.insert(objects[at].uniqueName).second)
                    return false;
                auto next = first.find(objects[at].parentName);
                if (next == first.end())
                    break;
                at = next->second;
            }
        }
        return roots == 1;
    }

    // Walks down by name with a work list. The insert into `subtree` also guards the walk: a name
    // is queued only once, so a parent cycle ends. Names are returned rather than indices, so the
    // result stays usable while objects are erased.
    std::unordered_set<std::string> Draft::collectSubtree(std::size_t index) const
    {
        const auto children = childLists(scene);
        std::unordered_set<std::string> subtree{scene.gameObjects[index].uniqueName};
        std::vector<std::string> work{scene.gameObjects[index].uniqueName};
        while (!work.empty())
        {
            const std::string name = std::move(work.back());
            work.pop_back();
            auto found = children.find(name);
            if (found == children.end())
                continue;
            for (std::size_t child : found->second)
            {
                const std::string& childName = scene.gameObjects[child].uniqueName;
                if (subtree.insert(childName).second)
                    work.push_back(childName);
            }
        }
        return subtree;
    }

    void Draft::setSelectedWorldMatrix(const glm::mat4& world)
    {
        std::vector<SGameObject>& objects = scene.gameObjects;
        if (selectedIndex >= objects.size())
            return;
        const glm::mat4 current = objectMatrix(objects[selectedIndex]);
        if (std::fabs(glm::determinant(current)) < 0.000001f)
        {
            status = "Cannot transform a prefab object with zero scale.";
            return;
        }
        const std::unordered_set<std::string> subtree = collectSubtree(selectedIndex);
        // Must come from the old matrix, before the selected object is overwritten. Applied to a
        // descendant's world matrix it keeps the offset to the object: a move from x = 2 to x = 5
        // is a shift of 3, and a child at x = 4 lands at x = 7.
        const glm::mat4 delta = world * glm::inverse(current);
        if (!decomposeTransform(objects[selectedIndex], world))
            return;
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            if (i != selectedIndex && subtree.count(objects[i].uniqueName))
                decomposeTransform(objects[i], delta * objectMatrix(objects[i]));
        }
        changed = true;
        previewDirty = true;
    }

    void Draft::takeSnapshot()
    {
        if (!changed)
            return;
        std::string bytes = serializePrefab(scene);
        // Cleared even when the bytes match, so an edit that ended where it began adds no step and
        // keeps the redo snapshots.
        changed = false;
        if (!history.empty() && bytes == history[historyIndex])
            return;
        // A new edit after an undo drops the snapshots ahead: with five of them and index 2, the
        // first three stay and the new one becomes index 3.
        if (!history.empty())
            history.resize(historyIndex + 1);
        history.push_back(std::move(bytes));
        historyIndex = history.size() - 1;

        std::size_t total = 0;
        for (const std::string& snapshot : history)
            total += snapshot.size();
        // Drops the oldest first and shifts the index with it. Three snapshots of 30 MiB exceed
        // the 64 MiB limit and lose one; two of 40 MiB both stay.
        while (history.size() > 2 && (history.size() > maxSnapshots || total > maxHistoryBytes))
        {
            total -= history.front().size();
            history.erase(history.begin());
            --historyIndex;
        }
    }

    void Draft::stepHistory(int step)
    {
        // With the pending edit committed first, a step back returns to the state before it. A
        // commit that adds a snapshot also cuts off the redo side, so a forward step then finds
        // nothing.
        takeSnapshot();
        std::size_t target;
        if (step < 0 && historyIndex > 0)
            target = historyIndex - 1;
        else if (step > 0 && historyIndex + 1 < history.size())
            target = historyIndex + 1;
        else
            return;
        historyIndex = target;
        scene = deserializePrefab(history[historyIndex]);
        const std::size_t count = scene.gameObjects.size();
        // Snapshots hold the scene without the selection, so the index is clamped: 5 in a scene of
        // three objects becomes 2.
        if (selectedIndex >= count)
            selectedIndex = count == 0 ? 0 : count - 1;
        previewDirty = true;
    }

    bool Draft::isDirty() const
    {
        if (changed)
            return true;
        return !history.empty() && history[historyIndex] != savedBytes;
    }

    void Draft::discard()
    {
        // Decoded first: when this throws, the history, flags and selection are still as they
        // were.
        scene = deserializePrefab(savedBytes);
        history.assign(1, savedBytes);
        historyIndex = 0;
        changed = false;
        previewDirty = true;
        status.clear();
        selectedIndex = 0;
    }
}
