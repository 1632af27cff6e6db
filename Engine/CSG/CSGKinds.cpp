// Scene-file kinds of the brush and the model, the manager as the scene's CSG
// service, and the CSG sources of the scene raycast, the model export and the
// navigation-mesh build.

#include <algorithm>
#include <unordered_set>

#include "Assets/Material.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Import/ModelExporter.h"
#include "Navigation/NavigationManager.h"
#include "Renderer/Raycast.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SCSGBrush.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    namespace
    {
        // The models of live objects: a geometry may outlive its model until the next full rebuild.
        std::unordered_set<const Component*> liveModels()
        {
            // The set is used for address lookups, so a geometry's model pointer can be tested
            // against it without being dereferenced, even if that model is already deleted.
            std::unordered_set<const Component*> models;
            for (GameObject* object : Engine::getSingleton()->getGameObjects())
                if (Component* model = object ? object->getComponent("CSGModel") : nullptr)
                    models.insert(model);
            return models;
        }

        class CSGSceneService : public SceneCSGService
        {
        public:
            // Follows the order of the manager's geometry list. A live model that has no geometry,
            // for instance because its brushes gave no triangles, is not in the result.
            std::vector<Component*> getModels() override
            {
                const std::unordered_set<const Component*> live = liveModels();
                std::vector<Component*> models;
                for (CSGGeometry* geometry : CSGManager::getSingleton().geometries)
                    if (geometry->model && live.count(geometry->model))
                        models.push_back(geometry->model);
                return models;
            }

            // True while the model's geometry was built without a lightmap unwrap. A model without
            // geometry answers false, although it has nothing built.
            bool needsRebuild(Component* model) override
            {
                CSGGeometry* geometry = CSGManager::getSingleton().findGeometry(dynamic_cast<CSGModel*>(model));
                return geometry && geometry->lightmapUVsPending;
            }

            void rebuild(Component* model) override
            {
                // The cast must succeed before the call: the manager reads a null model as no
                // filter and would rebuild every model in the scene.
                if (auto* m = dynamic_cast<CSGModel*>(model))
                    CSGManager::getSingleton().rebuild(m, true);
            }

            void save(const std::string& libraryFolder, const std::string& cachePath, Component* model) override
            {
                CSGManager::getSingleton().save(libraryFolder, cachePath, dynamic_cast<CSGModel*>(model));
            }

            bool load(const std::string& libraryFolder, const std::string& cachePath, Component* model) override
            {
                // A null model is refused here, since the manager would otherwise add a geometry
                // that belongs to no model.
                auto* m = dynamic_cast<CSGModel*>(model);
                return m && CSGManager::getSingleton().load(libraryFolder, cachePath, m);
            }

            void updateBrushBounds(Component* brush) override
            {
                if (auto* b = dynamic_cast<CSGBrush*>(brush))
                    b->updateBounds();
            }

            void clear() override { CSGManager::getSingleton().clear(); }
        };

        // Every sub-mesh of every geometry, already in world space, as walkable input.
        class CSGNavigationSource : public NavigationGeometrySource
        {
        public:
            void addSceneGeometry(NavigationInput& input) override
            {
                for (CSGGeometry* geometry : CSGManager::getSingleton().geometries)
                    for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
                    {
                        // The bounds grow along with the triangles, so the input box encloses the
                        // sub-meshes appended to it.
                        input.bounds.merge(subMesh->getBounds(true));
                        input.append(subMesh->vertices.data(), sizeof(MeshVertex), subMesh->vertices.size(),
                                     subMesh->indices.data(), subMesh->indices.size(), nullptr);
                    }
            }
        };

        void registerKinds()
        {
            // CSGModel has no fields of its own to write or read, so both converters are null.
            ComponentKind model = ComponentKinds::define<CSGModel, SCSGModel>(
                "CSGModel", ComponentKinds::CSGModelOrder, &SGameObject::csgModels, nullptr, nullptr);
            model.clone = ComponentKinds::cloneByOnClone<CSGModel>();
            ComponentKinds::add(std::move(model));

            ComponentKind brush = ComponentKinds::define<CSGBrush, SCSGBrush>(
                "CSGBrush", ComponentKinds::CSGBrushOrder, &SGameObject::csgBrushes,
                [](CSGBrush& b, SCSGBrush& r) {
                    r.brushType = b.brushType;
                    r.operation = b.operation;
                    r.castShadows = b.castShadows;
                    r.segments = b.segments;
                    r.stacks = b.stacks;
                    for (const glm::vec3& v : b.vertices)
                        r.vertices.emplace_back(v);
                    for (const CSGBrush::Face& face : b.faces)
                    {
                        SFaceInfo& f = r.faces.emplace_back();
                        f.indices = face.indices;
                        for (const glm::vec2& uv : face.uvs)
                            f.texCoords.emplace_back(uv);
                        f.uvScale = face.uvScale;
                        f.uvOffset = face.uvOffset;
                        f.uvRotation = face.uvRotation;
                        // A face without a loaded material keeps an empty name. It loads back as
                        // null, and the rebuild then puts the default material in its place.
                        if (face.material && face.material->loaded)
                            f.material = face.material->getName();
                        f.smoothNormals = face.smoothNormals;
                    }
                },
                [](const SCSGBrush& r, CSGBrush& b, const ComponentLoadContext& context) {
                    // This must come before the stored vertices and faces are copied: types 0 to 3
                    // regenerate the plain primitive, which would otherwise overwrite an edited
                    // shape.
                    b.setBrushType(r.brushType);
                    b.operation = r.operation;
                    b.castShadows = r.castShadows;
                    b.updateBounds();
                    b.segments = r.segments;
                    b.stacks = r.stacks;
                    // The lists are emptied first because setBrushType has just filled them with
                    // the primitive; without this the stored corners would be appended behind it
                    // and the face indices would point at the wrong vertices.
                    b.vertices.clear();
                    for (const SVector3& v : r.vertices)
                        b.vertices.push_back(v.getValue());
                    b.faces.clear();
                    for (const SFaceInfo& f : r.faces)
                    {
                        CSGBrush::Face& face = b.faces.emplace_back();
                        face.indices = f.indices;
                        for (const SVector2& uv : f.texCoords)
                            face.uvs.push_back(uv.getValue());
                        face.uvScale = f.uvScale.getValue();
                        face.uvOffset = f.uvOffset.getValue();
                        face.uvRotation = f.uvRotation;
                        face.smoothNormals = f.smoothNormals;
                        face.material = f.material.empty() ? nullptr : Material::load(context.assetsFolder, f.material);
                    }
                    // The bounds computed above still belong to the generated primitive, so they
                    // are taken again from the stored vertices when the caller runs this function.
                    // It holds the brush by reference, so the brush must still exist then.
                    return std::function<void()>([&b] { b.updateBounds(); });
                });
            brush.clone = ComponentKinds::cloneByOnClone<CSGBrush>();
            ComponentKinds::add(std::move(brush));
        }
    }

    // Connects the CSG code to the scene services, navigation, raycast and model export. Later
    // calls return at once, so the kinds and the navigation source are registered a single time.
    void installCSG()
    {
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        registerKinds();
        // Static storage, because the address handed out is used after this function has returned;
        // the same holds for the navigation source.
        static CSGSceneService service;
        SceneServices::setCSG(&service);
        static CSGNavigationSource navigation;
        NavigationManager::addGeometrySource(&navigation);
        // The list is gathered anew at each call. Its pointers stay owned by the geometries and
        // dangle after the next rebuild or clear of their model.
        Raycast::csgSubMeshes = [] {
            std::vector<RaycastCsgSubMesh*> subMeshes;
            for (CSGGeometry* geometry : CSGManager::getSingleton().geometries)
                for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
                    subMeshes.push_back(subMesh);
            return subMeshes;
        };
        // Appends one entry per sub-mesh and leaves what meshes already holds. The entries point
        // straight into the sub-mesh vectors instead of copying them, so they must be consumed
        // before the model is rebuilt or cleared. False means that the object has no model or the
        // model no geometry.
        csgExportHooks().meshesOf = [](GameObject* object, std::vector<CSGExportMesh>& meshes) {
            auto* model = object ? dynamic_cast<CSGModel*>(object->getComponent("CSGModel")) : nullptr;
            CSGGeometry* geometry = model ? CSGManager::getSingleton().findGeometry(model) : nullptr;
            if (!geometry)
                return false;
            for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
            {
                CSGExportMesh& mesh = meshes.emplace_back();
                mesh.vertices = subMesh->vertices.data();
                mesh.vertexCount = subMesh->vertices.size();
                mesh.indices = subMesh->indices.data();
                mesh.indexCount = subMesh->indices.size();
                mesh.materialName = subMesh->material ? subMesh->material->getName() : std::string();
            }
            return true;
        };
    }
}
