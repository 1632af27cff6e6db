// The terrain's scene-file kind and its height samples for the terrain collider.

#include "Terrain/TerrainKinds.h"

#include "Core/CreatableComponents.h"
#include "Core/Debug.h"
#include "Core/GameObject.h"
#include "Navigation/NavigationManager.h"
#include "Physics/TerrainHeights.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SComponents.h"
#include "Terrain/Terrain.h"

namespace GX
{
    namespace
    {
        // Connects the terrain component to the physics, navigation, scene-file and
        // component-creation services. The two service classes hold no data of their own and read
        // from the terrain they are handed. The record functions store just the file path in the
        // scene, while the terrain writes and reads its own file. registerTerrainKinds() hands all
        // of this to the registries.
        class TerrainHeights : public TerrainHeightService
        {
        public:
            // The cast yields null for a null pointer or another component type, so both cases end
            // in a null result.
            const float* getHeights(Component* terrain) override
            {
                auto* t = dynamic_cast<Terrain*>(terrain);
                return t ? t->getHeights() : nullptr;
            }
            int getSize(Component* terrain) override
            {
                auto* t = dynamic_cast<Terrain*>(terrain);
                // The size is 0 while there are no heights, so a reader never gets a sample count
                // without samples behind it.
                return t && t->getHeights() ? t->getSize() : 0;
            }
            float getWorldSize(Component* terrain) override
            {
                auto* t = dynamic_cast<Terrain*>(terrain);
                return t ? float(t->getWorldSize()) : 0.0f;
            }
        };

        // The navigation build's view of an object's enabled terrain: its
        // world bounds and its mesh as of the last draw, in world space.
        class TerrainNavigationGeometry : public NavigationGeometrySource
        {
        public:
            void addObjectGeometry(GameObject* object, NavigationInput& input) override
            {
                auto* terrain = object ? dynamic_cast<Terrain*>(object->getComponent("Terrain")) : nullptr;
                if (!terrain || !terrain->getEnabled() || !terrain->getVertices() || terrain->getVertexCount() == 0)
                    return;
                input.bounds.merge(terrain->getBounds(true));
                const glm::mat4 world = terrain->getWorldMatrix();
                // The matrix is a local variable, so its pointer is valid just during this call.
                input.append(terrain->getVertices(), sizeof(TerrainVertex), terrain->getVertexCount(),
                             terrain->getIndices(), terrain->getIndexCount(), &world);
            }
        };

        // Saving the scene writes the terrain's file too; a terrain whose last
        // load failed keeps its file untouched.
        void terrainToRecord(Terrain& terrain, STerrain& record)
        {
            // The path is recorded before the checks below, so the scene keeps its link to the
            // file even when saving the terrain is refused.
            record.filePath = terrain.getFilePath();
            if (record.filePath.empty())
                return;
            if (!terrain.isSavable())
            {
                Debug::logError(Debug::savingError(record.filePath, "terrain") +
                                "the file failed to load, it is left as it is");
                return;
            }
            terrain.save(record.filePath);
        }

        // Loads at once and returns an empty function, leaving no later step to run.
        std::function<void()> terrainFromRecord(const STerrain& record, Terrain& terrain, const ComponentLoadContext&)
        {
            terrain.load(record.filePath);
            return {};
        }
    }

    void registerTerrainKinds()
    {
        // The registries receive plain pointers, so the service objects are static and outlive
        // this call.
        static TerrainHeights heights;
        TerrainHeightService::set(&heights);
        static TerrainNavigationGeometry navigation;
        // Removing first keeps a repeated registration from listing the same source twice, which
        // would add the terrain mesh to the navigation input twice.
        NavigationManager::removeGeometrySource(&navigation);
        NavigationManager::addGeometrySource(&navigation);
        ComponentKind kind = ComponentKinds::define<Terrain, STerrain>(
            "Terrain", ComponentKinds::TerrainOrder, &SGameObject::terrains, terrainToRecord, terrainFromRecord);
        kind.clone = ComponentKinds::cloneByOnClone<Terrain>();
        ComponentKinds::add(std::move(kind));

        CreatableComponents::add({"Terrain", true, [] { return new Terrain(); }});
    }
}
