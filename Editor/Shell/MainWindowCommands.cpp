/*
 * Runs the editor's commands on the current selection, together with the clipboard copy and the
 * handling of dropped files. Delete, duplicate and the export of the selection start from
 * selectedTransforms(), reduce the list with topMost so that a child below a selected parent is
 * not handled twice, and go on to the objects behind it. Delete and duplicate then change the
 * selection, make their undo step and queue geometry rebuilds once, after their loops. Both
 * exports end in the same save dialog. linkObjectCommands ties some of the commands to the
 * hierarchy panel, which reaches the window through MainWindow::singleton at call time.
 */
#include "Shell/MainWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <gfx/gfx.h>
#include <platform/Clipboard.h>
#include <platform/FileDialog.h>

#include "Components/Transform.h"
#include "Inspectors/InspectorWindow.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Import/ModelExporter.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Shell/HookCalls.h"
#include "Shell/ObjectEditing.h"
#include "Shell/Toast.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneWindow.h"
#include "Windows/UIEditorWindow.h"

// Delete, duplicate, export, align with view, the render image clipboard and dropped files.

namespace GX
{
    namespace
    {
        using namespace ObjectEditing;

        // The selected transforms none of whose ancestors is selected, in selection order.
        std::vector<Transform*> topMost(const std::vector<Transform*>& selection)
        {
            std::vector<Transform*> result;
            result.reserve(selection.size());
            // Top-level transforms alone: none is covered.
            const bool nested = std::any_of(selection.begin(), selection.end(),
                                            [](const Transform* t) { return t && t->getParent(); });
            if (!nested)
            {
                std::copy_if(selection.begin(), selection.end(), std::back_inserter(result),
                             [](const Transform* t) { return t != nullptr; });
                return result;
            }
            // Looked up in one sorted copy: no allocation per selected transform.
            std::vector<Transform*> selected(selection.begin(), selection.end());
            // Sorted by address, which the binary_search below depends on. The result is built
            // from `selection` instead, so it keeps the selection's order.
            std::sort(selected.begin(), selected.end());
            for (Transform* transform : selection)
            {
                if (!transform)
                    continue;
                bool covered = false;
                // Climbs from the parent to the root and stops at the first selected ancestor.
                // With A > B > C and the selection {C, A}, C passes the unselected B, meets A and
                // is left out; A has no parent and stays, so the result is {A}.
                for (Transform* p = transform->getParent(); p && !covered; p = p->getParent())
                    covered = std::binary_search(selected.begin(), selected.end(), p);
                if (!covered)
                    result.push_back(transform);
            }
            return result;
        }

        // True when the window ImGui navigates in has exactly this name. A focused child region
        // counts as its root window, so a click in a list inside the window still matches. Without
        // a context or a focused window the answer is false.
        bool windowFocused(const char* name)
        {
            ImGuiContext* context = ImGui::GetCurrentContext();
            if (!context || !context->NavWindow)
                return false;
            const ImGuiWindow* window = context->NavWindow->RootWindow ? context->NavWindow->RootWindow
                                                                       : context->NavWindow;
            return std::strcmp(window->Name, name) == 0;
        }

        // Transforms without an object are left out, so the result can be shorter than the input
        // and the indices need not match. The entries themselves must not be null; topMost has
        // already dropped such ones.
        std::vector<GameObject*> objectsOf(const std::vector<Transform*>& transforms)
        {
            std::vector<GameObject*> objects;
            objects.reserve(transforms.size());
            for (Transform* transform : transforms)
                if (GameObject* object = transform->getGameObject())
                    objects.push_back(object);
            return objects;
        }
    }

    void MainWindow::onDelete()
    {
        SceneWindow* view = currentView();
        // A hook that is set replaces the window's own flag altogether. The flag counts when the
        // hook is empty, and a window that does not exist then counts as not focused.
        const bool sceneFocused = hooks.sceneViewFocused ? hooks.sceneViewFocused() : view && view->focused;
        const bool hierarchyFocused =
            hooks.hierarchyFocused ? hooks.hierarchyFocused() : hierarchyWindow && hierarchyWindow->focused;
        const bool uiFocused = uiEditorFocused ? uiEditorFocused() : windowFocused("UI Editor");
        const bool assetsFocused = assetBrowserFocused ? assetBrowserFocused() : windowFocused(assetBrowserWindowName);
        // One of the four places must have the focus. Even then a hovered inspector or a focused
        // animation editor blocks the command, so nothing in the scene is deleted from there.
        if (!(sceneFocused || hierarchyFocused || uiFocused || assetsFocused) || inspectorWindow->hovered ||
            animationEditorFocused)
            return;

        // Held in a local vector before the selections are cleared below, because the objects to
        // delete are worked out from it afterwards.
        const std::vector<Transform*> selection = selectedTransforms();
        if (Gizmo* gizmo = selectionGizmo())
            gizmo->clearSelection();
        clearSceneSelections();
        if (hierarchyWindow && hierarchyWindow->treeView)
            hierarchyWindow->treeView->selectNodes({}, false);
        if (uiEditorWindow)
            uiEditorWindow->clearSelection();
        clearInspector();

        // The count logged next is that of the topmost objects: a parent selected together with
        // its child gives selected=1.
        const std::vector<Transform*> roots = topMost(selection);
        const std::vector<GameObject*> objects = objectsOf(roots);
        Debug::log("Delete request: selected=" + std::to_string(objects.size()), Debug::Info, true);
        for (GameObject* object : objects)
            Debug::log("Delete capture: " + object->getName() + " [" + object->getUniqueName() + "]", Debug::Info,
                       true);
        // Comes before the detaching loop, so the undo call still meets the objects in their
        // places in the scene. With an empty list no step is made, although the selection is
        // cleared by then.
        if (!objects.empty())
            deleteGameObjectUndo(objects);

        // One node map serves the whole loop instead of being fetched again for each object.
        const NodeMap nodes = hierarchyNodes();
        GeometryScan scan;
        for (GameObject* object : objects)
        {
            detachObject(object, nodes);
            scan.scan(object, false);
        }
        scan.queueRebuilds();
        Engine::getSingleton()->gameObjectsDirty = true;
    }

    // Clones the topmost selected objects and selects the clones in place of their sources.
    // `copies` and `copyTransforms` are filled together, so one index means the same clone in
    // both. Sources without an object and failed clones are skipped.
    void MainWindow::onDuplicate()
    {
        const std::vector<Transform*> selection = selectedTransforms();
        std::vector<GameObject*> copies;
        std::vector<Transform*> copyTransforms;
        GeometryScan scan;
        for (Transform* source : topMost(selection))
        {
            GameObject* object = source->getGameObject();
            if (!object)
                continue;
            GameObject* copy = object->clone();
            if (!copy)
                continue;
            copies.push_back(copy);
            copyTransforms.push_back(copy->getTransform());
            scan.scan(object, false);
        }
        // Nothing selected (or nothing that copies): no step and no change to the scene.
        if (copies.empty())
            return;
        if (hierarchyWindow && hierarchyWindow->treeView)
            hierarchyWindow->insertNodes(copyTransforms);
        // The order is deselect, record, select: the undo step is made when the gizmo has let go
        // of the sources and has not yet taken the clones.
        Gizmo* gizmo = selectionGizmo();
        if (!selection.empty() && gizmo)
            gizmo->selectObject(nullptr, false, true, nullptr);
        addGameObjectUndo(copies, "Duplicate object(s)");
        if (gizmo)
            gizmo->selectObjects(copyTransforms, nullptr, true);
        scan.queueRebuilds();
    }

    void MainWindow::onExportSelected()
    {
        exportObjects(objectsOf(topMost(selectedTransforms())));
    }

    void MainWindow::onExportScene()
    {
        // The roots are copied into a vector because objectsOf takes one. This list is of root
        // transforms, so it does not go through topMost.
        const auto& roots = Engine::getSingleton()->rootTransforms;
        exportObjects(objectsOf(std::vector<Transform*>(roots.begin(), roots.end())));
    }

    // Asks for a target file and hands the objects to exportModel. Closing the dialog without a
    // choice ends quietly, while a choice that comes back without a path or a display name shows
    // an error.
    void MainWindow::exportObjects(std::vector<GameObject*> objects)
    {
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogKind::Save;
        request.fileTypes = {{"FBX", "*.fbx"}, {"OBJ", "*.obj"}};
        request.owner = sdlWindow;
        const platform::FileDialogResult result = platform::showFileDialog(request);
        if (!result.chosen)
            return;
        if (result.path.empty())
        {
            showError("SIGDN_DESKTOPABSOLUTEPARSING failed", "Error");
            return;
        }
        if (result.displayName.empty())
        {
            showError("SIGDN_NORMALDISPLAY failed", "Error");
            return;
        }
        std::string path = IO::replaceSlashes(result.path);
        // Index 1 is the second entry of fileTypes, OBJ, and any other value means FBX, so the
        // order of that list and this test belong together. Typing tower with OBJ chosen gives
        // format 1 and a path ending in tower.obj.
        const int format = result.fileTypeIndex == 1 ? 1 : 0;
        const char* extension = format == 1 ? ".obj" : ".fbx";
        if (path.find(extension) == std::string::npos)
            path += extension;
        exportModel(path, objects, format);
    }

    void MainWindow::onAlignWithView()
    {
        const std::vector<Transform*> selection = selectedTransforms();
        Transform* camera = sceneCameraTransform();
        if (selection.empty() || !selection.front() || !camera)
            return;
        // The first selected transform alone is moved to the camera; the others stay where they
        // are. The inspector is refreshed last so that it reads the new values.
        selection.front()->setPosition(camera->getPosition());
        selection.front()->setRotation(camera->getRotation());
        refreshInspector();
    }

    namespace
    {
        // PNG bytes of RGBA rows, top row first; empty when encoding failed.
        std::vector<unsigned char> encodePng(const std::vector<unsigned char>& rgba, int width, int height)
        {
            png_image image;
            // libpng wants the struct zeroed and its version set before the first call.
            std::memset(&image, 0, sizeof image);
            image.version = PNG_IMAGE_VERSION;
            image.width = png_uint_32(width);
            image.height = png_uint_32(height);
            image.format = PNG_FORMAT_RGBA;
            png_alloc_size_t size = 0;
            // The first call has no buffer and just reports the size. The second writes into a
            // buffer of that size, and the resize then trims it to the bytes really written. Row
            // stride 0 means packed rows, width * 4 bytes each, as the pixel vector holds them.
            if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
                return {};
            std::vector<unsigned char> bytes(size);
            if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
                return {};
            bytes.resize(size);
            return bytes;
        }
    }

    // Puts the scene view's picture on the clipboard as a PNG. The colour target is blitted into a
    // second texture that can be read back, frames are ended so that the read can complete, and
    // the bytes are then put in order, encoded and handed over.
    void MainWindow::copyRenderImage()
    {
        constexpr std::uint64_t readBackMask = GFX_CAPS_TEXTURE_BLIT | GFX_CAPS_TEXTURE_READ_BACK;
        const gfx::Caps* caps = gfx::getCaps();
        // Both bits are needed, the blit to fill the copy and the read back to fetch it. With one
        // of them missing the masked value differs from the mask.
        if (!caps || (caps->supported & readBackMask) != readBackMask)
        {
            if (consoleLog)
                consoleLog("Texture read back is not supported", 2);
            else
                Debug::logError("Texture read back is not supported");
            return;
        }
        SceneWindow* view = currentView();
        RenderTexture* target = view ? view->renderTexture : nullptr;
        if (!target || !gfx::isValid(target->colorHandle) || target->width <= 0 || target->height <= 0)
            return;
        const int w = target->width;
        const int h = target->height;

        const gfx::TextureHandle copy =
            gfx::createTexture2D(std::uint16_t(w), std::uint16_t(h), false, 1,
                                 gfx::TextureFormat::Enum(target->colorFormat),
                                 GFX_TEXTURE_READ_BACK | GFX_TEXTURE_BLIT_DST);
        Renderer::endFrame();
        // Four bytes per pixel, so 1920 x 1080 takes 8,294,400 bytes. The read may fill this
        // memory while later frames run, so the vector must not be resized or freed before the two
        // endFrame calls below are done.
        std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 4, 0);
        gfx::blit(305, copy, 0, 0, target->colorHandle, 0, 0, std::uint16_t(w), std::uint16_t(h));
        const std::uint32_t ready = gfx::readTexture(copy, pixels.data());
        Renderer::endFrame();
        Renderer::endFrame();
        gfx::destroy(copy);
        // `ready` is compared with the frame counter: 0, or a frame not yet reached, means the
        // pixels cannot be used. The copy is already destroyed, so this exit has nothing left to
        // free.
        if (ready == 0 || Renderer::stats.frameNumber < ready)
        {
            Debug::logError("The render image could not be read back");
            return;
        }

        // The read-back holds BGRA bytes; the image is RGBA, opaque.
        const bool bgra = target->colorFormat == gfx::TextureFormat::BGRA8;
        // A BGRA pixel (10, 20, 30, 0) becomes (30, 20, 10, 255). Other formats keep their channel
        // order and just get the new alpha.
        for (std::size_t i = 0; i < pixels.size(); i += 4)
        {
            if (bgra)
                std::swap(pixels[i], pixels[i + 2]);
            pixels[i + 3] = 255;
        }
        const std::vector<unsigned char> png = encodePng(pixels, w, h);
        // An empty PNG ends the test early, so neither clipboard route is called with it.
        const bool copied = !png.empty() && (setClipboardImage ? setClipboardImage(png)
                                                               : platform::setClipboardImage(png));
        if (!copied)
        {
            Debug::logError("The render image could not be put on the clipboard");
            return;
        }
        if (hooks.toast)
            hooks.toast("Render image copied to clipboard", Toast::iconClipboard);
        else
            Toast::showMessage("Render image copied to clipboard", Toast::iconClipboard);
    }

    void MainWindow::onDropFile(const std::string& path, int x, int y)
    {
        float px = float(x);
        float py = float(y);
        const bool viewports =
            ImGui::GetCurrentContext() && (ImGui::GetIO().ConfigFlags & 0x400) != 0;  // multi-viewport bit
        // Without multi-viewport the point is made relative to the window: a window at (100, 50)
        // and a drop at (340, 210) give (240, 160). With viewports on, ImGui works in desktop
        // coordinates and the point is kept.
        if (!viewports && sdlWindow)
        {
            int left = 0;
            int top = 0;
            SDL_GetWindowPosition(sdlWindow, &left, &top);
            px -= float(left);
            py -= float(top);
        }
        AssetsWindow::DroppedFile record;
        record.path = path;
        record.x = px;
        record.y = py;
        AssetsWindow::droppedFiles.push_back(std::move(record));
    }
}

namespace GX
{
    void MainWindow::linkObjectCommands()
    {
        // Wraps a command as a hook without arguments. The window is looked up when the hook runs,
        // not when it is linked, so a call while the singleton is null does nothing.
        auto onWindow = [](void (MainWindow::*command)()) {
            return [command] {
                if (MainWindow::singleton)
                    (MainWindow::singleton->*command)();
            };
        };
        if (!hierarchyPanel)
            return;
        // Hooks that are already set are kept, so a handler linked earlier wins and a second run
        // of this method changes nothing.
        HierarchyHooks& links = hierarchyPanel->hooks;
        if (!links.exportSelected)
            links.exportSelected = onWindow(&MainWindow::onExportSelected);
        if (!links.duplicateSelected)
            links.duplicateSelected = onWindow(&MainWindow::onDuplicate);
        if (!links.addGameObjectUndo)
            links.addGameObjectUndo = [](GameObject* object) {
                if (MainWindow::singleton)
                    MainWindow::singleton->addGameObjectUndo({object}, "Add object");
            };
    }
}
