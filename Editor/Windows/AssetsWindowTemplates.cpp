/*
 * Creates new assets from built-in templates, starting with a name typed straight into the assets
 * tree. createFromTemplate only adds a placeholder node in edit mode; the rest happens in
 * finishTemplate, which the placeholder's rename callback runs. That step builds the disk path,
 * writes the file for the chosen kind, and leaves the tree update to a deferred action. The
 * deferred action removes the placeholder and, if a file was written, reloads the tree so that a
 * real node takes its place. Nodes and the tree are carried across these delays as handles, which
 * are resolved again before use.
 */
#include "Windows/AssetsWindow.h"

#include <algorithm>
#include <exception>

#include "Assets/AnimationClip.h"
#include "Assets/Asset.h"
#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Core/Charset.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Scripting/APIManager.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"

namespace GX
{
    namespace
    {
        // The extension has no leading dot, because finishTemplate adds the dot itself and
        // getFileIcon is given the bare form. The empty string is reached only by a value outside
        // the listed kinds.
        const char* extensionOf(AssetsWindow::TemplateKind kind)
        {
            switch (kind)
            {
            case AssetsWindow::TemplateKind::Script: return "cs";
            case AssetsWindow::TemplateKind::Material: return "material";
            case AssetsWindow::TemplateKind::Cubemap: return "cubemap";
            case AssetsWindow::TemplateKind::Shader: return "shader";
            case AssetsWindow::TemplateKind::Animation: return "animation";
            }
            return "";
        }

        // Removes the space character only; tabs and other characters stay. "My Player" gives the
        // class MyPlayer, while the file is still called "My Player.cs".
        std::string withoutSpaces(std::string text)
        {
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            return text;
        }

        std::string toUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        }

        // Node names and node paths are UTF-8, but finishTemplate builds its disk paths in the
        // active code page, so both pass through here first.
        std::string fromUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
        }

        // The text as UTF-8 with CR LF line ends, no byte-order mark, replacing the file whole; a failure is logged.
        bool writeUserText(const std::string& path, const std::string& text)
        {
            std::string bytes;
            // Room for one added CR per 16 bytes is only an estimate; the string still grows if
            // the text has shorter lines.
            bytes.reserve(text.size() + text.size() / 16);
            for (char c : toUtf8(text))
            {
                // Each LF gets a CR in front of it, so "a\nb" becomes "a\r\nb". The input must use
                // bare LF, as the templates do: an existing CR LF would come out as CR CR LF.
                if (c == '\n')
                    bytes += '\r';
                bytes += c;
            }
            std::string error;
            if (IO::writeFileAtomic(path, bytes.data(), bytes.size(), &error))
                return true;
            Debug::logError("[" + path + "] could not be written: " + error);
            return false;
        }
    }

    // The class name is inserted as given, so the caller strips the spaces before passing it.
    std::string AssetsWindow::scriptTemplate(const std::string& className)
    {
        return "using NorvaEngine;\nusing System;\nusing System.Collections;\nusing System.Collections.Generic;\n\n"
               "public class " +
               className +
               " : MonoBehaviour"
               "\n{\n\tvoid Start()\n\t{\n\t\t\n\t}\n\t\n\tvoid Update()\n\t{\n\t\t\n\t}\n}\n";
    }

    // The declared name gets the prefix "Forward/", so "Glow" declares "Forward/Glow". The vertex
    // stage transforms the position and passes the texture coordinate on; the fragment stage fills
    // with opaque red.
    std::string AssetsWindow::shaderTemplate(const std::string& shaderName)
    {
        return "name \"Forward/" + shaderName +
               "\"\nrender_mode forward\n\nparams\n{\n\t\n}\n"
               "\npass\n{\n\ttags\n\t{\n\t\t\n\t}\n\t\n"
               "\tvarying\n\t{\n\t\tvec3 a_position  : POSITION;\n\t\tvec2 a_texcoord0 : TEXCOORD0;\n\t\t\n"
               "\t\tvec2 v_texcoord0 : TEXCOORD0 = vec2(0.0, 0.0);\n\t\tvec4 v_color0 : COLOR0 = vec4(1.0, 1.0, 1.0, "
               "1.0);\n\t}\n\t\n"
               "\tvertex\n\t{\n\t\t$input a_position, a_texcoord0\n\t\t$output v_texcoord0\n\t\t\n\t\t#include "
               "\"common.sh\"\n\t\t\n\t\tvoid main()\n\t\t{\n\t\t\tgl_Position = mul(u_modelViewProj, "
               "vec4(a_position, 1.0));\n\t\t\tv_texcoord0 = a_texcoord0;\n\t\t}\n\t}\n\t\n"
               "\tfragment\n\t{\n\t\t$input v_texcoord0\n\t\t\n\t\t#include \"common.sh\"\n\t\t\n\t\tvoid "
               "main()\n\t\t{\n\t\t\tgl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n\t\t}\n\t}\n}\n";
    }

    // Returns the placeholder, or null when several nodes are selected, even if a parent was
    // passed. The placeholder belongs to the tree and is deleted after naming, so a caller must
    // not keep the pointer.
    TreeNode* AssetsWindow::createFromTemplate(TemplateKind kind, TreeNode* parent)
    {
        if (treeView->selectedNodes.size() > 1)
            return nullptr;
        TreeNode* target = parent;
        // An explicit parent wins, then the one selected node, then the root.
        if (!target)
            target = treeView->selectedNodes.empty() ? treeView->root : treeView->selectedNodes.front();
        target->expanded = true;
        // A file cannot hold children, so its parent takes over: with "Props/a.png" selected, the
        // new asset goes into "Props".
        if (target != treeView->root && !IO::isDirectory(diskPath(TreeView::getNodePath(target))))
            target = target->parent ? target->parent : treeView->root;

        auto* placeholder = new TreeNode(treeView);
        placeholder->alias = "##" + generateUUID();
        placeholder->icon = getFileIcon(extensionOf(kind));
        placeholder->setEditMode(true, false);
        // The folder is captured as a handle because it may be deleted while the user is still
        // typing the name.
        placeholder->setOnRename([this, kind, folder = target->handle()](TreeNode* node, std::string) {
            return finishTemplate(kind, folder, node);
        });
        target->addChild(placeholder);
        refreshBrowser = true;
        browserItems.clear();
        return placeholder;
    }

    // Returns true on every path, failed writes included. It runs inside the placeholder's own
    // rename callback, so it must not delete that node directly; each removal is deferred.
    bool AssetsWindow::finishTemplate(TemplateKind kind, const TreeNode::Handle& target, TreeNode* placeholder)
    {
        TreeNode* folderNode = TreeNode::resolve(target);
        const std::string assets = Engine::getSingleton()->assetsPath;
        const std::string name = fromUtf8(placeholder->name);
        std::string folder = folderNode ? fromUtf8(TreeView::getNodePath(folderNode)) : std::string();
        // Folder "Props" and name "Crate" give "Props/Crate.material" for a material. An empty
        // folder path gets no slash, which keeps the result relative to the assets path.
        if (!folder.empty())
            folder += "/";
        std::string relative = folder + name;
        if (kind == TemplateKind::Animation)
            relative = AnimationClip::fileNameFor(relative);
        else
            relative += std::string(".") + extensionOf(kind);
        // Plain concatenation, so assetsPath has to end with a separator.
        const std::string full = assets + relative;

        auto removePlaceholder = [this, handle = placeholder->handle()](bool reload) {
            MainWindow::addDeferredAction([this, handle, reload, alive = treeView->handle()] {
                // The tree is checked before anything else, so that nothing of the window is used
                // once its tree is gone.
                if (!TreeView::resolve(alive))
                    return;
                if (TreeNode* doomed = TreeNode::resolve(handle))
                    removeNode(doomed);
                if (reload)
                    reloadFiles();
            });
        };
        // An existing file is never overwritten. In that case, or with an empty name or a vanished
        // folder, only the placeholder goes and no reload is needed.
        if (!folderNode || name.empty() || IO::fileExists(full))
        {
            removePlaceholder(false);
            return true;
        }

        bool written = false;
        switch (kind)
        {
        case TemplateKind::Script:
        {
            if (!writeUserText(full, scriptTemplate(withoutSpaces(name))))
                break;
            // Scripts use their own action because the order matters: the placeholder goes first,
            // the reload then lets the solution be regenerated with the new file, and only after
            // that does the rebuild start.
            MainWindow::addDeferredAction([this, handle = placeholder->handle(), alive = treeView->handle()] {
                if (!TreeView::resolve(alive))
                    return;
                if (TreeNode* doomed = TreeNode::resolve(handle))
                    removeNode(doomed);
                if (hooks.clearScriptsChanged)
                    hooks.clearScriptsChanged();
                reloadFiles();
                if (hooks.rebuildScripts)
                    hooks.rebuildScripts();
                else
                    APIManager::rebuildLibrary(APIManager::CompileConfiguration::Debug);
            });
            return true;
        }
        case TemplateKind::Material:
        {
            Material* material = Material::create(assets, relative);
            material->load();
            // A failed save throws. Catching it here lets the code go on to remove the
            // placeholder.
            try
            {
                material->save();
                written = true;
            }
            catch (const std::exception& e)
            {
                Debug::logError(Debug::savingError(full, "material") + e.what());
            }
            break;
        }
        case TemplateKind::Cubemap:
        {
            Cubemap* cubemap = Cubemap::create(assets, relative);
            written = cubemap->save();
            break;
        }
        case TemplateKind::Shader:
        {
            const std::string text = shaderTemplate(withoutSpaces(name));
            if (!writeUserText(full, text))
                break;
            written = true;
            Shader* shader = Shader::create(assets, relative);
            shader->loadFromSource(text);
            // Materials may already name this shader, for instance from before its file existed.
            // They are gathered first, so that setShader never runs while the asset table is being
            // walked.
            std::vector<Material*> users;
            for (const auto& [key, asset] : Asset::getLoadedAssets())
                if (asset && asset->getAssetType() == "Material")
                {
                    auto* material = static_cast<Material*>(asset);
                    if (material->getShader() && material->getShader()->getName() == relative)
                        users.push_back(material);
                }
            for (Material* material : users)
            {
                // Clearing first makes the second call a real change, even if the material already
                // holds this same shader object.
                material->setShader(nullptr);
                material->setShader(shader);
            }
            break;
        }
        case TemplateKind::Animation:
        {
            const std::string clipName = folder + name;
            // Clips are looked up by a name without the extension. If one is already loaded under
            // it, nothing is written and the placeholder is just removed.
            if (Asset::getLoadedAsset(assets, clipName))
                break;
            AnimationClip* clip = AnimationClip::create(assets, clipName);
            try
            {
                clip->save(clip->getLocation() + clip->getName());
                written = true;
            }
            catch (const std::exception& e)
            {
                Debug::logError(Debug::savingError(full, "animation") + e.what());
            }
            // Never registered: the file is what stays.
            delete clip;
            break;
        }
        }
        // Every case except a written script ends here; the reload is requested only if a file was
        // really produced.
        removePlaceholder(written);
        return true;
    }
}
