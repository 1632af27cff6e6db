/*
 * Builds the asset browser's tree, loads its icons and does the file work behind it: thumbnails
 * cached on disk, moves that keep an existing target, and a saved window placement passed on to a
 * new name. The constructor makes the tree and init must follow it, since getFileIcon answers
 * known extensions from the icon fields that init fills. A thumbnail goes from getThumbnail
 * through makeThumbnailFile to savePngRgba and comes back as a texture loaded from the cache.
 * moveAssetItem tries a plain rename first and works down to copyChecked.
 */
#include "Windows/AssetsWindow.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <png.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Assets/Asset.h"
#include "Assets/ImageLibrary.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Layout/PanelLayout.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"

namespace fs = std::filesystem;

namespace GX
{
    AssetsWindow* assetsWindow = nullptr;

    // The order is tied to the pointer array in init, which fills the icon fields index by index:
    // entry 2, texture.png, goes to iconTexture. A new kind has to be added at the same place in
    // both.
    const char* const AssetsWindow::kindIconPaths[17] = {
        "Assets/folder.png",   "Assets/mesh.png",       "Assets/texture.png",    "Assets/material.png",
        "Assets/scene.png",    "Assets/shader.png",     "Assets/cubemap.png",    "Assets/cs.png",
        "Assets/audio_clip.png", "Assets/font.png",     "Assets/prefab.png",     "Assets/text.png",
        "Assets/animation_clip.png", "Inspector/terrain.png", "Other/package.png", "Toolbar/navmesh.png",
        "Assets/video_clip.png",
    };

    const char* const AssetsWindow::menuIconPaths[7] = {
        "Menu/rename.png",       "Menu/delete_object.png", "Menu/explorer.png",  "Menu/reload.png",
        "Menu/extract_anim.png", "Menu/extract_audio.png", "Menu/crop_anim.png",
    };

    // The callbacks hold a bare this, which stays valid because the window owns the tree and
    // deletes it in its destructor. The window publishes itself last, once the tree is ready.
    AssetsWindow::AssetsWindow()
    {
        treeView = new TreeView();
        treeView->name = TreeView::assetsTreeName;
        TreeNode* root = treeView->root;
        root->setSupportedFormats({"*.", "::GameObject"});
        root->isFolder = true;
        root->setOnDrop([this](TreeNode* target, TreeNode* dragged) { onNodeDrop(target, dragged); });
        treeView->onSelectionChanged = [this](std::vector<std::string> aliases) {
            onSelectionChanged(std::move(aliases));
        };
        assetsWindow = this;
    }

    AssetsWindow::~AssetsWindow()
    {
        // These are bare pointers to nodes of the tree, so they are dropped before the nodes are
        // deleted.
        browserItems.clear();
        delete treeView;
        treeView = nullptr;
        if (assetsWindow == this)
            assetsWindow = nullptr;
    }

    void AssetsWindow::init()
    {
        const std::string root = MainWindow::editorIconRoot.empty() ? IO::getExecutableDir() : MainWindow::editorIconRoot;
        if (IO::fileExists(root + "Editor/Icons/Toolbar/add.png"))
            iconAdd = Texture::load(root, "Editor/Icons/Toolbar/add.png", false, Texture::CompressionNone, true, true);
        Texture** kinds[17] = {&iconFolder,   &iconMesh,          &iconTexture,  &iconMaterial, &iconScene,
                               &iconShader,   &iconCubemap,       &iconScript,   &iconAudioClip, &iconFont,
                               &iconPrefab,   &iconText,          &iconAnimationClip, &iconTerrain, &iconPackage,
                               &iconNavMesh,  &iconVideoClip};
        for (int i = 0; i < 17; ++i)
            *kinds[i] = MainWindow::loadEditorIcon(kindIconPaths[i]);
        for (int i = 0; i < 7; ++i)
            menuIcons[i] = MainWindow::loadEditorIcon(menuIconPaths[i]);
        // The flag covers this one walk. Later calls of reloadFiles run with it off, so they leave
        // alone the temporary file of a prefab save still under way.
        removingSaveTemporaries = true;
        reloadFiles();
        removingSaveTemporaries = false;
    }

    bool AssetsWindow::isFolderNode(TreeNode* node) const
    {
        return node && (node == treeView->root || node->isFolder);
    }

    std::string AssetsWindow::diskPath(const std::string& nodePath) const
    {
        // Node paths are UTF-8, and so is the active code page.
        return Engine::getSingleton()->assetsPath + nodePath;
    }

    // ---- Icons and thumbnails

    Texture* AssetsWindow::getFileIcon(std::string extension)
    {
        if (!defaultFileIcon)
            defaultFileIcon = MainWindow::loadEditorIcon("Assets/file.png");
        if (extension.empty())
            return iconFolder;
        // The shared tables are tested before the exact names below, so an extension found in both
        // takes its icon from the table.
        if (tableContains(modelFileExtensions, extension))
            return iconMesh;
        if (tableContains(imageFileExtensions, extension))
            return iconTexture;
        if (tableContains(audioFileExtensions, extension))
            return iconAudioClip;
        if (tableContains(videoFileExtensions, extension))
            return iconVideoClip;
        struct Exact
        {
            const char* extension;
            Texture* AssetsWindow::*icon;
        };
        // Holds pointers to members, not textures: the table is built once, at the first call that
        // gets here, yet each lookup reads this window's icon field as it is then.
        static const Exact exact[] = {
            {"material", &AssetsWindow::iconMaterial}, {"scene", &AssetsWindow::iconScene},
            {"shader", &AssetsWindow::iconShader},     {"cubemap", &AssetsWindow::iconCubemap},
            {"cs", &AssetsWindow::iconScript},         {"ttf", &AssetsWindow::iconFont},
            {"otf", &AssetsWindow::iconFont},          {"prefab", &AssetsWindow::iconPrefab},
            {"txt", &AssetsWindow::iconText},          {"animation", &AssetsWindow::iconAnimationClip},
            {"terrain", &AssetsWindow::iconTerrain},   {"package", &AssetsWindow::iconPackage},
            {"navmesh", &AssetsWindow::iconNavMesh},
        };
        for (const Exact& entry : exact)
            if (extension == entry.extension)
                return this->*entry.icon;
        return defaultFileIcon;
    }

    namespace
    {
        // libpng calls this for each piece of output. The io pointer is the vector given to
        // png_set_write_fn, so the whole image gathers in memory before the disk is touched.
        void appendPngBytes(png_structp png, png_bytep data, png_size_t length)
        {
            auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
            out->insert(out->end(), data, data + length);
        }

        // The 32 bpp bitmap as an 8-bit RGBA PNG file (a cache file: written aside, then renamed into place).
        bool savePngRgba(FIBITMAP* bitmap, const std::string& target)
        {
            const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
            std::vector<unsigned char> file;
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png ? png_create_info_struct(png) : nullptr;
            if (!info)
            {
                png_destroy_write_struct(&png, nullptr);
                return false;
            }
            std::vector<unsigned char> row(std::size_t(width) * 4);
            // libpng reports an error by jumping back to this line, so a failure in the write
            // calls below ends in this branch. file and row are constructed before it, so the jump
            // skips no destructor and both are released on return.
            if (setjmp(png_jmpbuf(png)))
            {
                png_destroy_write_struct(&png, &info);
                return false;
            }
            png_set_write_fn(png, &file, appendPngBytes, nullptr);
            png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (unsigned y = 0; y < height; ++y)
            {
                // FreeImage keeps the bottom row first, each pixel as B, G, R, A in memory.
                const BYTE* source = FreeImage_GetScanLine(bitmap, int(height - 1 - y));
                for (unsigned x = 0; x < width; ++x)
                {
                    row[x * 4 + 0] = source[x * 4 + FI_RGBA_RED];
                    row[x * 4 + 1] = source[x * 4 + FI_RGBA_GREEN];
                    row[x * 4 + 2] = source[x * 4 + FI_RGBA_BLUE];
                    row[x * 4 + 3] = source[x * 4 + FI_RGBA_ALPHA];
                }
                png_write_row(png, row.data());
            }
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            // Written aside and renamed into place, so a reader never meets half a file.
            const std::string aside = target + ".part" + std::to_string(::getpid());
            FILE* out = std::fopen(aside.c_str(), "wb");
            if (!out)
                return false;
            const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
            // fclose is tested because buffered bytes may reach the disk only there. The
            // conditions run in order, so the rename happens only after a complete write and
            // close; otherwise the part file is deleted.
            if (std::fclose(out) != 0 || !written || std::rename(aside.c_str(), target.c_str()) != 0)
            {
                std::remove(aside.c_str());
                return false;
            }
            return true;
        }

    }

    bool makeThumbnailFile(const std::string& source, const std::string& target)
    {
        FREE_IMAGE_FORMAT format = FreeImage_GetFileType(source.c_str(), 0);
        if (format == FIF_UNKNOWN)
            return false;
        FIBITMAP* image = FreeImage_Load(format, source.c_str(), 0);
        if (!image)
            return false;
        if (FreeImage_GetImageType(image) != FIT_BITMAP || FreeImage_GetBPP(image) != 32)
        {
            std::string why;
            FIBITMAP* converted = ImageLibrary::to32Bits(image, why);
            FreeImage_Unload(image);
            image = converted;
            if (!image)
                return false;
        }
        bool saved = false;
        // The proportions are not kept: a 64 x 32 image is reduced by 4 across and by 2 down.
        if (FIBITMAP* small = FreeImage_Rescale(image, 16, 16, FILTER_BOX))
        {
            // FreeImage itself drops the alpha channel of an opaque image; the cache keeps 32 bpp.
            saved = FreeImage_GetBPP(small) == 32 && savePngRgba(small, target);
            FreeImage_Unload(small);
        }
        FreeImage_Unload(image);
        return saved;
    }

    // The cache repeats the folders of the assets tree below Temp/IconCache and gives each file
    // the extension .png, so Walls/brick.jpg is kept as Walls/brick.png. A cached file is used as
    // it stands, without comparing dates; passing rebuild is what refreshes it.
    Texture* AssetsWindow::getThumbnail(std::string path, bool rebuild)
    {
        Engine& engine = *Engine::getSingleton();
        const std::string source = engine.assetsPath + path;
        if (!IO::fileExists(source))
            return nullptr;
        const std::string name = IO::getFileNameWithoutExtension(path) + ".png";
        const std::string folder = engine.rootPath + "Temp/IconCache/" + IO::getFilePath(path);
        const std::string thumbnail = folder + name;
        std::string folderPath = IO::replaceSlashes(folder);
        if (folderPath.empty() || folderPath.back() != '/')
            folderPath += "/";
        if (!IO::dirExists(folderPath))
            IO::createDir(folderPath, true);
        if (rebuild && IO::fileExists(thumbnail))
            IO::deleteFile(thumbnail);
        if (!IO::fileExists(thumbnail))
            makeThumbnailFile(source, thumbnail);
        if (!IO::fileExists(thumbnail))
            return nullptr;
        // The asset loaded under this name came from the earlier file, so it is unloaded before
        // the load below. This comes after the null return, so when no new file could be made the
        // loaded texture stays in place.
        if (rebuild)
            if (Asset* old = Asset::getLoadedAsset(folder, name))
            {
                old->persistent = false;
                old->unload();
            }
        return Texture::load(folder, name, false, Texture::CompressionNone, true, false);
    }

    // ---- Moves that never replace

    bool pathWithin(const std::string& inner, const std::string& outer)
    {
        // With outer Art/Car, inner Art/Car/Wheel gives true and inner Art/Cargo gives false,
        // where a prefix test on the text would accept both. The test works on the names alone: it
        // resolves no links and respects case. An outer path without components contains any inner
        // one.
        const fs::path a = fs::path(IO::replaceSlashes(inner)).lexically_normal();
        const fs::path b = fs::path(IO::replaceSlashes(outer)).lexically_normal();
        auto ai = a.begin();
        for (auto bi = b.begin(); bi != b.end(); ++bi)
        {
            if (bi->empty())
                continue;  // the trailing separator of a folder path
            if (ai == a.end() || *ai != *bi)
                return false;
            ++ai;
        }
        return true;
    }

    namespace
    {
        // Copies `from` to `to` (which must not exist) with its contents; each file checked by size.
        bool copyChecked(const fs::path& from, const fs::path& to, std::string& error)
        {
            std::error_code ec;
            // symlink_status looks at the entry itself, so a link to a folder is not walked as a
            // folder, and a link back up the tree cannot send the recursion in circles.
            const fs::file_status status = fs::symlink_status(from, ec);
            if (ec)
            {
                error = ec.message();
                return false;
            }
            if (fs::is_directory(status))
            {
                // create_directory gives false without an error when the folder is already there,
                // so an empty ec here means that the target exists.
                if (!fs::create_directory(to, ec))
                {
                    error = ec ? ec.message() : "the target exists";
                    return false;
                }
                // An error while stepping ends the loop too, so ec is read once more afterwards to
                // tell a finished walk from a broken one.
                for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
                    if (!copyChecked(it->path(), to / it->path().filename(), error))
                        return false;
                if (ec)
                    error = ec.message();
                return !ec;
            }
            if (!fs::copy_file(from, to, fs::copy_options::none, ec))
            {
                error = ec ? ec.message() : "the target exists";
                return false;
            }
            if (fs::file_size(from, ec) != fs::file_size(to, ec) || ec)
            {
                error = ec ? ec.message() : "the copy is incomplete";
                return false;
            }
            return true;
        }
    }

    std::string moveAssetItem(const std::string& from, const std::string& to)
    {
        // The flag makes the test for an existing target and the rename one atomic step, so an
        // item that appears at the last moment is not overwritten.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        // Saved at once, since the calls below may change errno.
        const int failure = errno;
        std::error_code ec;
        // A dangling link counts as an existing target, and so does one whose state cannot be
        // read: in both cases the type is something other than not_found.
        if (failure == EEXIST || fs::symlink_status(to, ec).type() != fs::file_type::not_found)
            return std::strerror(EEXIST);
        // EXDEV means that the two paths lie on different file systems; EINVAL and ENOSYS are the
        // answers where the no-replace flag is not supported. These go on to a fallback, while
        // other failures are returned as text.
        if (failure != EXDEV && failure != EINVAL && failure != ENOSYS)
            return std::strerror(failure);
        if (failure != EXDEV)
        {
            // A file system without the no-replace flag: a hard link cannot replace; folders are renamed after the test.
            if (!fs::is_directory(from, ec))
            {
                // Both names refer to the same file until the unlink, so the content stays
                // reachable throughout. EPERM, the answer of a file system without hard links, and
                // EXDEV go on to the copy; other errors end the move.
                if (::link(from.c_str(), to.c_str()) == 0)
                    return ::unlink(from.c_str()) == 0 ? std::string() : std::strerror(errno);
                if (errno != EXDEV && errno != EPERM)
                    return std::strerror(errno);
            }
            else if (::rename(from.c_str(), to.c_str()) == 0)
                return {};
        }
        std::string error;
        if (!copyChecked(from, to, error))
        {
            fs::remove_all(to, ec);
            return error;
        }
        fs::remove_all(from, ec);
        return ec ? ec.message() : std::string();
    }

    // ---- Saved placement of a renamed window

    void adoptLegacyWindowSettings(const std::string& windowName, const std::string& legacyName)
    {
        // A window that was already begun has its placement, so this call has an effect only
        // before the first Begin of windowName.
        if (!ImGui::GetCurrentContext() || ImGui::FindWindowByName(windowName.c_str()))
            return;
        PanelLayout& layout = PanelLayout::main();
        // A docked legacy window passes on its place in the layout: the new name is docked at the
        // same leaf, and the floating position is not looked at.
        if (!layout.findLeaf(windowName))
            if (PanelLayout::Node* leaf = layout.findLeaf(legacyName))
            {
                layout.dock(windowName, leaf);
                return;
            }
        if (ImGui::FindWindowSettings(ImHashStr(windowName.c_str())))
            return;
        ImGuiWindowSettings* legacy = ImGui::FindWindowSettings(ImHashStr(legacyName.c_str()));
        if (!legacy)
            return;
        // Both calls apply to whichever window is begun next, so the Begin of windowName has to
        // follow before that of another window.
        ImGui::SetNextWindowPos(ImVec2(legacy->Pos.x, legacy->Pos.y), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(legacy->Size.x, legacy->Size.y), ImGuiCond_Always);
    }
}
