#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GX
{
    class AssetsWindow;
    class DialogProgress;
    class Texture;
    class TreeNode;
    class TreeView;

    // Whether a relative path may name a file of a package: not empty, no
    // leading "/", no ":" or "\\"; each "/"-separated component not empty,
    // "." or "..", not ending in "." or a space, without < > " | ? * or a
    // control character, and not a device name (CON, PRN, AUX, NUL, COM1-9,
    // LPT1-9 before its first "."). Packages travel between systems, so the
    // rules hold on every one.
    bool validPackagePath(const std::string& path);

    // A package entry's name with "\\" made "/" and one trailing "/" removed.
    std::string normalizePackageEntryName(const std::string& raw);

    // Whether `name` collides with a listed file name (all lower-cased): equal
    // to one, below one, or (for a file) above one.
    bool packageNameCollides(const std::map<std::string, std::string>& entries, const std::string& name,
                             bool directory);

    // The "Export Assets" / "Import Assets" dialog: the Assets tree (export)
    // or a package's entries (import) with check boxes; the checked files are
    // written into a ".package" zip file or extracted into the Assets folder,
    // never over an existing file. Export and import run as deferred actions
    // with a progress window and report to the console. Main thread only.
    class DialogAssetExporter
    {
    public:
        enum class Mode : int
        {
            Import = 0,
            Export = 1,
        };

        // Closed, export mode; makes the package progress window ("Exporting package").
        DialogAssetExporter();
        ~DialogAssetExporter();
        DialogAssetExporter(const DialogAssetExporter&) = delete;
        DialogAssetExporter& operator=(const DialogAssetExporter&) = delete;

        // Opens the dialog: export lists the asset browser's tree, import asks
        // for a package and lists it (closed when none was chosen).
        void show(Mode mode);
        // Draws the dialog; once per frame.
        void update();

        // Copies the rows below `from` (the asset browser's) below `to`, checked, with new aliases.
        void copyTree(TreeNode* from, TreeNode* to);
        // Sets the node and all its descendants.
        void setCheckedRecursive(TreeNode* node, bool checked);
        // Appends the checked files below the node (relative paths), depth first in row order;
        // unchecked folders are still searched.
        void collectCheckedFiles(std::vector<std::string>& out, TreeNode* node);

        // Lists the package at `path` into the tree and `entries` (the import branch of `show`).
        void listPackage(const std::string& path);
        // Writes the checked files into the package at `path` (its extension must be "package"); a file reached
        // through a link that leads outside the project is left out with a warning naming the link.
        void exportPackage(std::string path);
        // Extracts the checked entries of the listed package into the Assets folder.
        void importPackage();

        bool visible = false;
        bool checkAll = true;
        Mode mode = Mode::Export;
        // The listed package ("/" separators).
        std::string packagePath;
        // Listed files: normalized entry name to the name stored in the archive.
        std::map<std::string, std::string> entries;
        std::unique_ptr<TreeView> tree;

        // The asset browser whose tree export lists and whose icons rows get (set by the main window).
        AssetsWindow* assets = nullptr;
        // The asset rescan after a complete import (the main window's restore; set by it).
        std::function<void()> rescanAssets;
        // The progress window of export and import.
        std::unique_ptr<DialogProgress> progress;
        // Runs after an import's first check of a path, before anything is created (tests swap folders here).
        static std::function<void(const std::string& path)> beforeCreate;

    private:
        // A checked row with its check box, its checking passed on, not draggable or renamable.
        TreeNode* newRow(TreeNode* parent, const std::string& name, Texture* icon);
        // The icon of a name by its extension (the folder icon without one).
        Texture* iconFor(const std::string& name);
    };
}
