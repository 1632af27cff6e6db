/*
 * Creates scene objects and gives them their first component. createObject is the hub: it sends
 * mesh shapes to createPrimitive, interface elements to createUIObject by way of their own
 * handlers, and many other entries to createEmptyObject followed by an onAdd handler with undo
 * off. That pairing works through the selection: the create step selects the new object, and the
 * handler adds its component to whatever is selected, so their order cannot be swapped. The create
 * steps let go of the old selection first, then make the undo step, then select the new object.
 */
#include "Shell/MainWindow.h"

#include <utility>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Effects/CloudSystem.h"
#include "Import/PrimitiveMeshes.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "UI/Canvas.h"
#include "UI/UIElement.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneWindow.h"
#include "Windows/UIEditorWindow.h"

// The creating operations and the entries of the "Create Object" menu.

namespace GX
{
    namespace
    {
        bool terrainToolActive() { return SceneWindowServices::terrainToolActive(); }

        // Seven units in front of the camera, with its local +Z as forward. A camera at (0, 2, 0)
        // without rotation gives (0, 2, 7); no camera gives the world origin.
        glm::vec3 spawnPoint(Transform* camera)
        {
            if (!camera)
                return glm::vec3(0.0f);
            const glm::vec3 forward = glm::normalize(camera->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f));
            return camera->getPosition() + forward * 7.0f;
        }

        // The parent is set first, so the zero position that follows counts in the parent's space
        // and puts the object right on it. The transform is updated before its children, whose
        // placement builds on it.
        void placeAtParent(Transform* transform, Transform* parent)
        {
            transform->setParent(parent);
            transform->setLocalPosition(glm::vec3(0.0f));
            transform->updateTransform();
            transform->updateChildrenTransform();
        }

        void insertHierarchyNode(Transform* transform, Transform* parent)
        {
            if (hierarchyWindow && hierarchyWindow->treeView)
                hierarchyWindow->insertNode(transform, parent);
        }

        // The nearest object from `start` upwards that has a "CSGModel".
        CSGModel* nearestModel(Transform* start)
        {
            // The search includes `start` itself and steps over transforms without an object. A
            // null `start` skips the loop and gives null, so callers can pass the parent of a root
            // object.
            for (Transform* t = start; t; t = t->getParent())
                if (GameObject* object = t->getGameObject())
                    if (auto* model = dynamic_cast<CSGModel*>(object->getComponent("CSGModel")))
                        return model;
            return nullptr;
        }
    }

    // Makes a named object at the first selected transform or in front of the scene camera.
    // recordUndo decides two things, the undo step and whether the new object gets selected.
    // Callers that go on with an onAdd handler therefore pass true; with false the old selection
    // is dropped and nothing takes its place.
    GameObject* MainWindow::createEmptyObject(std::string name, bool asChild, bool recordUndo)
    {
        if (terrainToolActive())
            clearInspector();
        const std::vector<Transform*> selection = selectedTransforms();
        // asChild with nothing selected falls back to a root object at the spawn point.
        Transform* parent = asChild && !selection.empty() ? selection.front() : nullptr;

        GameObject* object = Engine::getSingleton()->createGameObject();
        object->setName(std::move(name));
        Transform* transform = object->getTransform();
        if (parent)
            placeAtParent(transform, parent);
        else
            transform->setPosition(spawnPoint(sceneCameraTransform()));
        insertHierarchyNode(transform, parent);

        Gizmo* gizmo = selectionGizmo();
        if (!selection.empty() && gizmo)
            gizmo->selectObject(nullptr, false, true, nullptr);
        if (recordUndo)
        {
            addGameObjectUndo({object}, "Add object");
            if (gizmo)
                gizmo->selectObject(transform, false, true, nullptr);
        }
        return object;
    }

    void MainWindow::createPrimitive(std::string meshPath, bool asChild)
    {
        if (terrainToolActive())
            clearInspector();
        const std::vector<Transform*> selection = selectedTransforms();
        Transform* parent = asChild && !selection.empty() ? selection.front() : nullptr;

        Engine& engine = *Engine::getSingleton();
        // Loaded before the object is created, so a mesh that cannot be loaded leaves no empty
        // object behind.
        Mesh* mesh = loadPrimitiveMesh(engine.builtinResourcesPath, meshPath);
        if (!mesh)
            return;
        GameObject* object = engine.createGameObject();
        // "Primitives/Cube.fbx" gives the name "Cube".
        object->setName(IO::getFileNameWithoutExtension(meshPath));

        auto* renderer = new MeshRenderer();
        // The object is its own skin root. The pointer and the unique name are set together so
        // that both refer to the same object.
        renderer->skinRoot = object;
        renderer->setSkinRootName(object->getUniqueName());
        renderer->resetBoneLinks();
        renderer->setMesh(mesh, true);
        object->addComponent(renderer);

        Transform* transform = object->getTransform();
        if (parent)
            placeAtParent(transform, parent);
        else
            transform->setPosition(spawnPoint(sceneCameraTransform()));

        // Slot 0 gets its material after the mesh is set and the renderer attached. If there is no
        // default deferred material, the plain default is used instead.
        if (auto* added = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer")))
        {
            // The Editor's default material: the standard deferred shader (the renderer's plain default draws
            // the missing-material colour).
            added->setSharedMaterial(0, Renderer::defaultDeferredMaterial ? Renderer::defaultDeferredMaterial
                                                                          : Renderer::defaultMaterial);
            added->dropMaterial(0);
        }

        insertHierarchyNode(transform, parent);
        Gizmo* gizmo = selectionGizmo();
        if (!selection.empty() && gizmo)
            gizmo->selectObject(nullptr, false, true, nullptr);
        // Made when mesh, material and position are in place, so the step is recorded for the
        // finished object.
        addGameObjectUndo({object}, "Add primitive");
        if (gizmo)
            gizmo->selectObject(transform, false, true, nullptr);
    }

    // Makes the bare object for an interface element and selects it when there is a gizmo; the
    // component itself is left to the caller. The undo step is made here, which is why the callers
    // add their component with undo off.
    GameObject* MainWindow::createUIObject(std::string name, bool asChild)
    {
        if (terrainToolActive())
            clearInspector();
        const std::vector<Transform*> selection = selectedTransforms();
        Transform* parent = asChild && !selection.empty() ? selection.front() : nullptr;

        Engine& engine = *Engine::getSingleton();
        GameObject* object = engine.createGameObject();
        object->setName(std::move(name));
        Transform* transform = object->getTransform();
        if (parent)
            transform->setParent(parent);
        // With a parent this puts the object right on it. Without one it means the world origin,
        // where the object stays if no canvas is found below.
        transform->setLocalPosition(glm::vec3(0.0f));
        transform->updateTransform();
        transform->updateChildrenTransform();

        // Without a chosen parent, the first object in the engine's list that has a Canvas is
        // taken. The new object goes to the middle of the canvas's reference size: 1920 x 1080
        // gives (960, 540, 0). `parent` is updated as well, so the tree node is inserted under the
        // canvas.
        if (!parent)
            for (GameObject* candidate : engine.getGameObjects())
                if (auto* canvas = dynamic_cast<Canvas*>(candidate->getComponent("Canvas")))
                {
                    parent = candidate->getTransform();
                    transform->setParent(parent);
                    const glm::vec2 size = canvas->getRefScreenSize();
                    transform->setPosition(glm::vec3(size.x * 0.5f, size.y * 0.5f, 0.0f));
                    break;
                }

        insertHierarchyNode(transform, parent);
        Gizmo* gizmo = selectionGizmo();
        if (!selection.empty() && gizmo)
            gizmo->selectObject(nullptr, false, true, nullptr);
        addGameObjectUndo({object}, "Add UI object");
        if (gizmo)
            gizmo->selectObject(transform, false, true, nullptr);
        return object;
    }

    void MainWindow::onCreateClouds()
    {
        // asChild is fixed to false, so clouds start as a root object whatever is selected. The
        // loop below finds the new object through the selection, which is read after this call.
        createEmptyObject("Clouds", false, true);
        const std::vector<Transform*> selection = selectedTransforms();
        for (Transform* transform : selection)
        {
            GameObject* object = transform->getGameObject();
            if (componentExists(object, "CloudSystem", selection.size() == 1))
                continue;
            object->addComponent(new CloudSystem());
            if (hierarchyWindow)
                hierarchyWindow->updateNodeIcon(transform);
        }
        refreshInspector();
    }

    namespace
    {
        // After the frame the UI editor selects the object's component of that type, the gizmo nothing.
        void selectInUiEditor(MainWindow& window, GameObject* object, std::string type)
        {
            // The object is remembered by its unique name and not by pointer, because it may be
            // gone when the action runs; the lookup then finds nothing and the selections stay as
            // they are. `window` is held by reference and must outlive the action.
            MainWindow::addDeferredAction([&window, unique = object->getUniqueName(), type = std::move(type)] {
                GameObject* found = Engine::getSingleton()->getGameObjectByUniqueName(unique);
                if (!found)
                    return;
                // If the object has no component of this type, the cast gives null and the UI
                // editor ends up with an empty selection, since the old one is cleared either way.
                auto* element = dynamic_cast<UIElement*>(found->getComponent(type));
                if (uiEditorWindow)
                    uiEditorWindow->selection.clear();
                if (Gizmo* gizmo = window.selectionGizmo())
                    gizmo->clearSelection();
                if (uiEditorWindow && element)
                    uiEditorWindow->selection.push_back(element);
            });
        }
    }

    void MainWindow::onCreateImage(bool asChild)
    {
        // The three steps depend on their order: createUIObject selects the new object, onAddImage
        // adds to the selection without an undo step of its own, and the UI editor picks up the
        // component later. Text, button, text input and mask below work the same way.
        GameObject* object = createUIObject("Image", asChild);
        onAddImage(false);
        selectInUiEditor(*this, object, "Image");
    }

    void MainWindow::onCreateText(bool asChild)
    {
        GameObject* object = createUIObject("Text", asChild);
        onAddText(false);
        selectInUiEditor(*this, object, "Text");
    }

    void MainWindow::onCreateButton(bool asChild)
    {
        GameObject* object = createUIObject("Button", asChild);
        onAddButton(false);
        selectInUiEditor(*this, object, "Button");
    }

    void MainWindow::onCreateTextInput(bool asChild)
    {
        // The object's name has a space, but the component is looked up as "TextInput", the string
        // that onAddTextInput also uses.
        GameObject* object = createUIObject("Text Input", asChild);
        onAddTextInput(false);
        selectInUiEditor(*this, object, "TextInput");
    }

    void MainWindow::onCreateMask(bool asChild)
    {
        GameObject* object = createUIObject("Mask", asChild);
        onAddMask(false);
        selectInUiEditor(*this, object, "Mask");
    }

    namespace
    {
        // The paths are relative to the built-in resources folder, which createPrimitive passes to
        // the loader. Null means the entry is no mesh shape, and createObject then goes on to its
        // switch.
        const char* primitivePath(MainWindow::ObjectEntry entry)
        {
            using E = MainWindow::ObjectEntry;
            switch (entry)
            {
            case E::Cube: return "Primitives/Cube.fbx";
            case E::Sphere: return "Primitives/Sphere.fbx";
            case E::Plane: return "Primitives/Plane.fbx";
            case E::Capsule: return "Primitives/Capsule.fbx";
            case E::Cylinder: return "Primitives/Cylinder.fbx";
            case E::Pyramid: return "Primitives/Pyramid.fbx";
            case E::Cone: return "Primitives/Cone.fbx";
            case E::Tube: return "Primitives/Tube.fbx";
            case E::Torus: return "Primitives/Torus.fbx";
            case E::Teapot: return "Primitives/Teapot.fbx";
            default: return nullptr;
            }
        }
    }

    void MainWindow::createObject(ObjectEntry entry, bool asChild)
    {
        using E = ObjectEntry;
        if (const char* path = primitivePath(entry))
        {
            createPrimitive(path, asChild);
            return;
        }
        // onAddLight works on the selection and returns nothing, so the light is fetched back from
        // the new object. If it is not there, the settings are skipped and the object stays as it
        // is.
        auto light = [&](const char* name, LightType type, float bias) {
            GameObject* object = createEmptyObject(name, asChild, true);
            onAddLight(false);
            auto* added = dynamic_cast<Light*>(object->getComponent("Light"));
            if (!added)
                return;
            // The type is set before updateShadowMaps so that the maps are updated for the new
            // type. The bias is 0.002 for point and spot lights and 0.00001, 200 times smaller,
            // for directional ones, which get another update once it is set.
            added->setType(type);
            added->updateShadowMaps();
            added->bias = bias;
            if (type == LightType::Directional)
                added->updateShadowMaps();
        };
        auto brush = [&](const char* name, int type) {
            GameObject* object = createEmptyObject(name, asChild, true);
            onAddCSGBrush(false);
            auto* added = dynamic_cast<CSGBrush*>(object->getComponent("CSGBrush"));
            // Type 0 is finished here: onAddCSGBrush has already built the cube and asked for the
            // rebuild. The other types replace that cube below.
            if (!added || type == 0)
                return;
            // A sphere brush arrives as a cube, gets type 1 and the sphere geometry, and then new
            // bounds. Updating the bounds any earlier would leave them describing the cube.
            added->brushType = type;
            if (type == 1)
                added->buildSphere();
            else if (type == 2)
                added->buildCone();
            else
                added->buildCylinder();
            added->updateBounds();
            if (hierarchyWindow)
                hierarchyWindow->updateNodeIcon(object->getTransform());
            // Needed because the rebuild in onAddCSGBrush ran while the brush was still a cube.
            // The search starts at the parent; with no model above the brush nothing is rebuilt.
            if (CSGModel* model = nearestModel(object->getTransform()->getParent()))
                CSGManager::getSingleton().rebuild(model, false);
        };
        switch (entry)
        {
        case E::Empty: createEmptyObject("GameObject", asChild, true); break;
        // The comma operator finishes the left call before the right one starts, so the object
        // exists and is selected when the handler reads the selection. The other cases written
        // this way count on the same order.
        case E::Decal: createEmptyObject("Decal", asChild, true), onAddDecalRenderer(false); break;
        case E::Camera: createEmptyObject("Camera", asChild, true), onAddCamera(false); break;
        case E::Terrain:
            // Lets go of the selected objects first, because onAddTerrain would otherwise add the
            // terrain to them when no child is wanted.
            if (Gizmo* gizmo = selectionGizmo())
                gizmo->selectObject(nullptr, false, true, nullptr);
            onAddTerrain(true, asChild);
            break;
        case E::Water: createEmptyObject("Water", asChild, true), onAddWater(false); break;
        case E::Clouds: onCreateClouds(); break;
        case E::AudioSource: createEmptyObject("AudioSource", asChild, true), onAddAudioSource(false); break;
        case E::AudioListener: createEmptyObject("AudioListener", asChild, true), onAddAudioListener(false); break;
        case E::PointLight: light("Point Light", LightType::Point, 0.002f); break;
        case E::SpotLight: light("Spot Light", LightType::Spot, 0.002f); break;
        case E::DirectionalLight: light("Directional Light", LightType::Directional, 0.00001f); break;
        // No object is created at this point; the ragdoll builder is made visible and, if it has a
        // reset hook, reset.
        case E::Ragdoll:
            builders.ragdollVisible = true;
            if (builders.resetRagdoll)
                builders.resetRagdoll();
            break;
        case E::ParticleSystem:
            createEmptyObject("Particle System", asChild, true), onAddParticleSystem(false);
            break;
        case E::Canvas: createEmptyObject("Canvas", asChild, true), onAddCanvas(false); break;
        case E::Image: onCreateImage(asChild); break;
        case E::Text: onCreateText(asChild); break;
        case E::Button: onCreateButton(asChild); break;
        case E::TextInput: onCreateTextInput(asChild); break;
        case E::Mask: onCreateMask(asChild); break;
        case E::CSGModel: createEmptyObject("CSG Model", asChild, true), onAddCSGModel(false); break;
        case E::CubeBrush: brush("Cube Brush", 0); break;
        case E::SphereBrush: brush("Sphere Brush", 1); break;
        case E::ConeBrush: brush("Cone Brush", 2); break;
        case E::CylinderBrush: brush("Cylinder Brush", 3); break;
        // The braces confine `object` to this case. Without them the later labels would jump past
        // its initialisation, which C++ does not allow.
        case E::Stair:
        {
            // With recordUndo false there is no undo step and the new object is not selected. It
            // is passed on through the builder's fields instead, as the target of the stair.
            GameObject* object = createEmptyObject("Stair", asChild, false);
            builders.stairIcon = loadEditorIcon("Assets/material.png");
            builders.stairTarget = object;
            builders.stairVisible = true;
            // Keeps the list free of duplicates: an object already in it is not added again.
            if (std::find(builders.stairObjects.begin(), builders.stairObjects.end(), object) ==
                builders.stairObjects.end())
                builders.stairObjects.push_back(object);
            // The stair is rebuilt when the deferred actions run, not within this call. The hook
            // is tested at that moment, so it may also be set or cleared in between.
            addDeferredAction([this] {
                if (builders.rebuildStair)
                    builders.rebuildStair();
            });
            break;
        }
        case E::Spline: createEmptyObject("Spline", asChild, true), onAddSpline(false); break;
        case E::VideoPlayer: createEmptyObject("Video Player", asChild, true), onAddVideoPlayer(false); break;
        // Mesh shapes do not get this far, as they have returned above. Any entry without a case
        // of its own does nothing.
        default: break;
        }
    }
}
