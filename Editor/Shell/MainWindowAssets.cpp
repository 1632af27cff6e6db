#include "Shell/MainWindow.h"

#include "Build/DialogCropAnimationClip.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Renderer/StaticBatching.h"
#include "Windows/AnimationEditorWindow.h"
#include "Windows/AssetsWindow.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    void MainWindow::connectAssetBrowser()
    {
        if (!assetsPanel)
            return;
        if (!hooks.reloadAssetFiles)
            hooks.reloadAssetFiles = [this] {
                if (assetsPanel)
                    assetsPanel->reloadFiles();
            };
        if (!assetBrowserFocused)
            assetBrowserFocused = [this] { return assetsPanel && assetsPanel->focused; };
        if (hierarchyPanel && !hierarchyPanel->hooks.reloadAssetFiles)
            hierarchyPanel->hooks.reloadAssetFiles = [this] {
                if (assetsPanel)
                    assetsPanel->reloadFiles();
            };
        AssetsWindowHooks& links = assetsPanel->hooks;
        if (!links.openPrefab)
            links.openPrefab = [](const std::string& path) { PrefabEditorWindow::open(path); };
        if (animationEditorPanel && !links.openAnimationClip)
        {
            links.animationEditorClip = [this] { return animationEditorPanel->clip; };
            links.openAnimationClip = [this](AnimationClip* clip) {
                if (!clip)
                {
                    animationEditorPanel->dropClip();
                    return;
                }
                animationEditorPanel->openClip(clip);
                animationEditorVisible = true;
            };
        }
        if (cropDialog && !links.cropAnimationClip)
            links.cropAnimationClip = [this](AnimationClip* clip) {
                if (!clip)
                {
                    cropDialog->visible = false;
                    return;
                }
                cropDialog->open(clip, [this] {
                    addDeferredAction([this] {
                        if (assetsPanel)
                            assetsPanel->reloadFiles();
                    });
                });
            };
        if (!links.rebuildStaticBatches)
            links.rebuildStaticBatches = [] { BatchedGeometry::getSingleton().rebuild(false); };
    }
}
