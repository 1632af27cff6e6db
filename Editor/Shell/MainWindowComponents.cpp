/*
 * Adds components to the selected objects. The handlers other than onAddTerrain go through
 * addToSelection, which walks the selection, creates and attaches the component, lets an extra
 * step adjust it, and refreshes the icon and the inspector. A type name limits an object to one
 * such component, while null lets several pile up. Handlers with a recordUndo flag can run with it
 * off when the caller has already made the undo step. onAddTerrain has a loop of its own, because
 * it also asks for a file, may create the object and saves the terrain.
 */
#include "Shell/MainWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <platform/FileDialog.h>

#include "Animation/Animation.h"
#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Audio/VideoPlayer.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Spline.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Effects/DecalRenderer.h"
#include "Effects/Water.h"
#include "Navigation/NavMeshAgent.h"
#include "Navigation/NavMeshObstacle.h"
#include "Particles/ParticleSystem.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/Joint.h"
#include "Physics/MeshCollider.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Physics/TerrainCollider.h"
#include "Physics/Vehicle.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Scripting/MonoScript.h"
#include "Terrain/Terrain.h"
#include "UI/Button.h"
#include "UI/Canvas.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/TextInput.h"
#include "Windows/HierarchyWindow.h"

// The add-component handlers: one component of a kind on every selected object.

namespace GX
{
    namespace
    {
        void updateIcon(Transform* transform)
        {
            if (hierarchyWindow)
                hierarchyWindow->updateNodeIcon(transform);
        }

        // The fitting of a box, sphere or capsule collider: the object's mesh bounds in its own space.
        bool meshBounds(GameObject* object, AxisAlignedBox& box)
        {
            // Without a MeshRenderer the result is false and the box is not filled. The collider
            // handlers then return early and leave the collider as it was constructed.
            auto* renderer = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer"));
            if (!renderer)
                return false;
            box = renderer->getBounds(false);
            return true;
        }

        // The middle of a finite box; a null or infinite one gives the origin, as its corners
        // cannot be averaged. Corners (0, 0, 0) and (2, 4, 2) give (1, 2, 1).
        glm::vec3 boxCentre(const AxisAlignedBox& box)
        {
            return box.isFinite() ? (box.getMinimum() + box.getMaximum()) * 0.5f : glm::vec3(0.0f);
        }

        // The null and infinite cases are settled first, so the corners are read for a finite box
        // alone. Corners at y 0 and y 4 give 4.
        float boxHeight(const AxisAlignedBox& box)
        {
            if (box.isNull())
                return 0.0f;
            if (box.isInfinite())
                return std::numeric_limits<float>::infinity();
            return box.getMaximum().y - box.getMinimum().y;
        }
    }

    // Adds `make()` to each selected object (one per object when typeName is given), then `after`;
    // refreshes the inspector and, with recordUndo, records the added components. Returns them all.
    template <typename Make, typename After>
    static std::vector<Component*> addToSelection(MainWindow& window, const char* typeName, bool recordUndo,
                                                  Make make, After after)
    {
        // Taken once, before any component is added, so the loop and its indices run over a fixed
        // list.
        const std::vector<Transform*> selection = window.selectedTransforms();
        std::vector<Component*> recorded;
        std::vector<Component*> added;
        for (std::size_t i = 0; i < selection.size(); ++i)
        {
            GameObject* object = selection[i] ? selection[i]->getGameObject() : nullptr;
            if (!object)
                continue;
            // The error box is asked for when a single object is selected. With several, those
            // that already have the component are passed over silently and the others still get
            // theirs.
            if (typeName && window.componentExists(object, typeName, selection.size() == 1))
                continue;
            Component* component = make();
            object->addComponent(component);
            added.push_back(component);
            if (recordUndo)
                recorded.push_back(component);
            // Runs when the component is already attached, so it can use the object as a whole.
            // `i` is the place in the selection, not the number of components added so far. The
            // step may append components of its own to `recorded`, which puts them into the same
            // undo step.
            after(object, component, i, recorded, recordUndo);
            updateIcon(selection[i]);
        }
        window.refreshInspector();
        // One call after the loop, so a single step covers the additions on all selected objects.
        if (recordUndo)
            window.addComponentUndo(recorded);
        return added;
    }

    namespace
    {
        // The extra step for kinds that need no adjusting. Its parameters have to match the call
        // of `after` in addToSelection.
        auto nothing = [](GameObject*, Component*, std::size_t, std::vector<Component*>&, bool) {};

        template <typename T>
        Component* make()
        {
            // A new heap object, which addToSelection passes to addComponent at once. Kinds that
            // need a value set before that bring their own lambda instead.
            return new T();
        }
    }

    // Tells whether the object already has a component of this type; a null object counts as
    // having none. With showMessage the user is told as well, so it suits callers that are about
    // to refuse an addition.
    bool MainWindow::componentExists(GameObject* object, std::string typeName, bool showMessage)
    {
        if (!object || !object->getComponent(typeName))
            return false;
        if (showMessage)
            showError("This component can not be added multiple times!", "Error");
        return true;
    }

    void MainWindow::onAddCamera(bool recordUndo)
    {
        addToSelection(*this, "Camera", recordUndo, make<Camera>,
                       [](GameObject* object, Component*, std::size_t index, std::vector<Component*>& list,
                          bool record) {
                           // A listener is considered for the first selected object alone, so
                           // adding cameras to five objects brings at most one. If that first
                           // object already has a camera, addToSelection skips it and this step
                           // does not run for it.
                           if (index != 0)
                               return;
                           // One AudioListener on any object in the engine's list is enough for
                           // none to be added.
                           for (GameObject* candidate : Engine::getSingleton()->getGameObjects())
                               if (candidate->getComponent("AudioListener"))
                                   return;
                           auto* listener = new AudioListener();
                           listener->setVolume(1.0f);
                           object->addComponent(listener);
                           // Puts the listener into the same undo step as the camera. It does not
                           // show up in the list that addToSelection returns.
                           if (record)
                               list.push_back(listener);
                       });
    }

    void MainWindow::onAddDecalRenderer(bool recordUndo)
    {
        addToSelection(*this, "DecalRenderer", recordUndo, make<DecalRenderer>, nothing);
    }

    void MainWindow::onAddLight(bool recordUndo)
    {
        addToSelection(*this, "Light", recordUndo, make<Light>, nothing);
    }

    void MainWindow::onAddAudioListener(bool recordUndo)
    {
        // The check covers each selected object by itself. Unlike onAddCamera, it does not look
        // through the other objects for a listener.
        addToSelection(*this, "AudioListener", recordUndo, [] {
            auto* listener = new AudioListener();
            listener->setVolume(1.0f);
            return static_cast<Component*>(listener);
        }, nothing);
    }

    void MainWindow::onAddAudioSource(bool recordUndo)
    {
        // No type name is given, so one object can hold several audio sources.
        addToSelection(*this, nullptr, recordUndo, make<AudioSource>, nothing);
    }

    void MainWindow::onAddParticleSystem(bool recordUndo)
    {
        addToSelection(*this, "ParticleSystem", recordUndo, make<ParticleSystem>, nothing);
    }

    void MainWindow::onAddWater(bool recordUndo)
    {
        addToSelection(*this, "Water", recordUndo, make<Water>, nothing);
    }

    void MainWindow::onAddCanvas(bool recordUndo)
    {
        addToSelection(*this, "Canvas", recordUndo, make<Canvas>, nothing);
    }

    void MainWindow::onAddImage(bool recordUndo)
    {
        addToSelection(*this, "Image", recordUndo, make<Image>, nothing);
    }

    void MainWindow::onAddText(bool recordUndo)
    {
        addToSelection(*this, "Text", recordUndo, [] {
            auto* text = new Text();
            // Set before the lambda returns, so the component already has its text when
            // addComponent receives it.
            text->setText("New Text");
            return static_cast<Component*>(text);
        }, nothing);
    }

    void MainWindow::onAddButton(bool recordUndo)
    {
        addToSelection(*this, "Button", recordUndo, make<Button>, nothing);
    }

    void MainWindow::onAddTextInput(bool recordUndo)
    {
        addToSelection(*this, "TextInput", recordUndo, make<TextInput>, nothing);
    }

    void MainWindow::onAddMask(bool recordUndo)
    {
        addToSelection(*this, "Mask", recordUndo, make<Mask>, nothing);
    }

    void MainWindow::onAddSpline(bool recordUndo)
    {
        addToSelection(*this, "Spline", recordUndo, make<Spline>, nothing);
    }

    void MainWindow::onAddVideoPlayer(bool recordUndo)
    {
        addToSelection(*this, "VideoPlayer", recordUndo, make<VideoPlayer>, nothing);
    }

    void MainWindow::onAddCSGModel(bool recordUndo)
    {
        // The rebuild waits until all models are attached and gets them in one call. If each
        // selected object had a model already, the list is empty and nothing is rebuilt.
        const std::vector<Component*> models = addToSelection(*this, "CSGModel", recordUndo, make<CSGModel>, nothing);
        if (!models.empty())
            CSGManager::getSingleton().rebuildForComponents(models);
    }

    void MainWindow::onAddCSGBrush(bool recordUndo)
    {
        const std::vector<Component*> brushes = addToSelection(
            *this, "CSGBrush", recordUndo, make<CSGBrush>,
            [](GameObject*, Component* component, std::size_t, std::vector<Component*>&, bool) {
                // The cast holds because make<CSGBrush> has just built this component. Type 0 goes
                // with the cube geometry, and the bounds are updated after the geometry they
                // describe. createObject relies on this cube as the starting state of its brushes.
                auto* brush = static_cast<CSGBrush*>(component);
                brush->brushType = 0;
                brush->buildCube();
                brush->updateBounds();
            });
        if (!brushes.empty())
            CSGManager::getSingleton().rebuildForComponents(brushes);
    }

    void MainWindow::onAddMeshRenderer()
    {
        // Undo is fixed to on: createObject does not build on this handler, so no earlier step
        // covers the component.
        addToSelection(*this, "MeshRenderer", true, make<MeshRenderer>, nothing);
    }

    void MainWindow::onAddRigidBody()
    {
        // The type name is written "Rigidbody", with a small b, unlike the class. The duplicate
        // check looks the component up by this string.
        addToSelection(*this, "Rigidbody", true, make<RigidBody>, nothing);
    }

    void MainWindow::onAddBoxCollider()
    {
        addToSelection(*this, nullptr, true, make<BoxCollider>,
                       [](GameObject* object, Component* component, std::size_t, std::vector<Component*>&, bool) {
                           AxisAlignedBox box;
                           if (!meshBounds(object, box))
                               return;
                           auto* collider = static_cast<BoxCollider*>(component);
                           // The size is half the box on each axis: corners (0, 0, 0) and (2, 4,
                           // 2) give (1, 2, 1). An infinite box gives infinite sizes, and a null
                           // one keeps the zero set here.
                           glm::vec3 size(0.0f);
                           if (box.isInfinite())
                               size = glm::vec3(std::numeric_limits<float>::infinity());
                           else if (box.isFinite())
                               size = (box.getMaximum() - box.getMinimum()) * 0.5f;
                           collider->setSize(size);
                           collider->setOffsetPosition(boxCentre(box));
                           // Called last, when size and offset are both in place, so it works with
                           // the final values.
                           collider->onStateChanged();
                       });
    }

    void MainWindow::onAddSphereCollider()
    {
        addToSelection(*this, nullptr, true, make<SphereCollider>,
                       [](GameObject* object, Component* component, std::size_t, std::vector<Component*>&, bool) {
                           AxisAlignedBox box;
                           if (!meshBounds(object, box))
                               return;
                           auto* collider = static_cast<SphereCollider*>(component);
                           // The radius follows the largest half extent, so the sphere spans the
                           // longest axis of the box, while the corners of a solid box lie outside
                           // it.
                           collider->setRadius(box.getMaxHalfExtent());
                           collider->setOffsetPosition(boxCentre(box));
                           collider->onStateChanged();
                       });
    }

    void MainWindow::onAddCapsuleCollider()
    {
        addToSelection(*this, nullptr, true, make<CapsuleCollider>,
                       [](GameObject* object, Component* component, std::size_t, std::vector<Component*>&, bool) {
                           AxisAlignedBox box;
                           if (!meshBounds(object, box))
                               return;
                           auto* collider = static_cast<CapsuleCollider*>(component);
                           const float height = boxHeight(box);
                           // Derived from the height alone; width and depth do not enter. A box 4
                           // high gives radius 1 and a middle part of 4 - 2 * 1 = 2, so the two
                           // caps and the middle add up to 4 again.
                           const float radius = height * 0.25f;
                           collider->setRadius(radius);
                           // For an infinite box the difference is infinity minus infinity, a NaN.
                           // std::max returns its first argument when the comparison fails, so the
                           // height becomes 0; with the arguments swapped the NaN would get
                           // through.
                           collider->setHeight(std::max(0.0f, height - 2.0f * radius));
                           collider->setOffsetPosition(boxCentre(box));
                           collider->onStateChanged();
                       });
    }

    void MainWindow::onAddMeshCollider()
    {
        addToSelection(*this, "MeshCollider", true, make<MeshCollider>, nothing);
    }

    void MainWindow::onAddTerrainCollider()
    {
        addToSelection(*this, "TerrainCollider", true, make<TerrainCollider>, nothing);
    }

    void MainWindow::onAddFixedJoint()
    {
        // The limit of one applies to this type name, so it does not stop the object from also
        // getting a hinge, cone twist or free joint.
        addToSelection(*this, "FixedJoint", true, make<FixedJoint>, nothing);
    }

    void MainWindow::onAddHingeJoint()
    {
        addToSelection(*this, "HingeJoint", true, make<HingeJoint>, nothing);
    }

    void MainWindow::onAddConeTwistJoint()
    {
        addToSelection(*this, "ConeTwistJoint", true, make<ConeTwistJoint>, nothing);
    }

    void MainWindow::onAddFreeJoint()
    {
        addToSelection(*this, "FreeJoint", true, make<FreeJoint>, nothing);
    }

    void MainWindow::onAddVehicle()
    {
        addToSelection(*this, "Vehicle", true, make<Vehicle>, nothing);
    }

    void MainWindow::onAddNavMeshAgent()
    {
        addToSelection(*this, "NavMeshAgent", true, make<NavMeshAgent>, nothing);
    }

    void MainWindow::onAddNavMeshObstacle()
    {
        // Unlike the agent above, an obstacle can be added to the same object more than once,
        // since no type name is passed.
        addToSelection(*this, nullptr, true, make<NavMeshObstacle>, nothing);
    }

    void MainWindow::onAddAnimation()
    {
        addToSelection(*this, "Animation", true, make<Animation>, nothing);
    }

    void MainWindow::onAddScript(std::string className)
    {
        // Capturing className by reference works because addToSelection calls the lambda before it
        // returns. Without a type name an object can take several scripts, even of the same class.
        addToSelection(*this, nullptr, true, [&className] {
            auto* script = new MonoScript();
            script->setClassName(className);
            return static_cast<Component*>(script);
        }, nothing);
    }

    // Adds a terrain that is saved to a file the user picks in the assets folder. Without
    // createObject an empty selection ends the call at once. The file is settled before the scene
    // is touched, so cancelling or choosing a place outside the assets folder adds nothing.
    void MainWindow::onAddTerrain(bool createObject, bool asChild)
    {
        if (selectedTransforms().empty() && !createObject)
            return;
        const std::string assets = Engine::getSingleton()->assetsPath;
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogKind::Save;
        request.fileTypes = {{"Terrain files", "*.terrain"}};
        request.startFolder = assets;
        const platform::FileDialogResult result = platform::showFileDialog(request);
        if (!result.chosen)
            return;
        std::string path = IO::replaceSlashes(result.path);
        // Typing hills gives a path ending in hills.terrain.
        if (path.find(".terrain") == std::string::npos)
            path += ".terrain";
        std::string relative;
        if (!relativeToAssets(path, assets, relative))
        {
            showError("Select location inside project assets folder!", "Error");
            return;
        }

        // A new object is made when nothing is selected or a child is wanted; otherwise the
        // selected objects get the terrain themselves. This has to be worked out before
        // createEmptyObject, which changes the selection.
        const bool created = selectedTransforms().empty() || asChild;
        if (created)
            createEmptyObject("Terrain", asChild, true);
        // Read again, because createEmptyObject with undo on selects the object it has just made.
        const std::vector<Transform*> selection = selectedTransforms();
        std::vector<Component*> recorded;
        Terrain* last = nullptr;
        for (Transform* transform : selection)
        {
            GameObject* object = transform->getGameObject();
            if (componentExists(object, "Terrain", selection.size() == 1))
                continue;
            auto* terrain = new Terrain();
            object->addComponent(terrain);
            updateIcon(transform);
            last = terrain;
            // A newly created object has its undo step from createEmptyObject, so its terrain is
            // not recorded a second time.
            if (!created && !asChild)
                recorded.push_back(terrain);
        }
        if (last)
        {
            // One file was chosen, so one terrain is written, the last one added. If saving
            // throws, the message is logged, the component stays and the asset files are reloaded
            // all the same.
            try
            {
                last->save(relative);
            }
            catch (const std::exception& error)
            {
                Debug::logError(error.what());
            }
            if (hooks.reloadAssetFiles)
                hooks.reloadAssetFiles();
        }
        refreshInspector();
        if (!created && !selection.empty() && !asChild)
            addComponentUndo(recorded);
    }
}
