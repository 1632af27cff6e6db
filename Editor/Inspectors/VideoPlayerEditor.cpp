/*
 * Builds the rows for a selection of video players and writes edits back to them with undo. The
 * rows show the first player's values, while a change is applied to the whole selection. A dropped
 * clip has its own undo path, which stores clip names as strings and loads the clips again on undo
 * or redo; the two flags go through recordChange.
 */
#include "Inspectors/VideoPlayerEditor.h"

#include "Audio/VideoClip.h"
#include "Audio/VideoPlayer.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Inspectors/ComponentEdit.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    namespace
    {
        // Turns a key made by Edit::keyOf, as stored in the undo maps, back into its player.
        VideoPlayer& player(void* key) { return Edit::target<Component, VideoPlayer>(key); }

        // Gives the player the clip at `path` (empty: none), opening it when it loads.
        void assignClip(VideoPlayer& p, const std::string& path)
        {
            VideoClip* clip = path.empty() ? nullptr : VideoClip::load(Engine::getSingleton()->assetsPath, path, true);
            p.setVideoClip(clip);
            // A path that gives no clip still clears the player's old one; only the opening is
            // skipped.
            if (clip)
                p.open();
        }

        // Index picks the map to apply: 0 holds the clips from before the change, 1 the new ones.
        // As a template parameter it gives undo and redo a plain function each, with nothing to
        // capture.
        template <std::size_t Index>
        void applyClips(UndoData* u)
        {
            if (u->stringData.size() > Index)
                for (const auto& [key, path] : u->stringData[Index])
                    assignClip(player(key), path);
            refreshCurrentInspector();
        }

        // Null for an empty list, and also when the first entry is null. The cast is unchecked, so
        // the list must hold video players only.
        const VideoPlayer* firstPlayer(const std::vector<Component*>& components)
        {
            return components.empty() ? nullptr : static_cast<const VideoPlayer*>(components.front());
        }
    }

    VideoPlayerEditor::VideoPlayerEditor() { setName("VideoPlayerEditor"); }

    ComponentEditor* newVideoPlayerEditor() { return new VideoPlayerEditor(); }

    std::string VideoPlayerEditor::clipText(const Asset* clip)
    {
        if (!clip || !clip->loaded)
            return "None";
        return toInterfaceText(IO::getFileName(clip->getName()));
    }

    void VideoPlayerEditor::init(std::vector<Component*> list)
    {
        // The list is moved away here, so the code below reads components instead.
        ComponentEditor::init(std::move(list));
        const VideoPlayer* first = firstPlayer(components);
        if (!first)
            return;

        auto* clip = new PropButton(this, "Video clip", clipText(first->getVideoClip()));
        clip->setSupportedFormats(videoFileExtensions);
        clip->setOnDrop([this](TreeNode* row, TreeNode* dropped) { onDropVideoClip(row, dropped); });
        clip->setOnClick([this](Property* row) { onClickVideoClip(row); });
        clip->image = MainWindow::loadEditorIcon("Assets/video_clip.png");
        addProperty(clip);

        Edit::addRow<PropBool>(this, "Play on start", first->getPlayOnStart(), &VideoPlayerEditor::onChangePlayOnStart);
        Edit::addRow<PropBool>(this, "Loop", first->getLoop(), &VideoPlayerEditor::onChangeLoop);
    }

    void VideoPlayerEditor::onClickVideoClip(Property*)
    {
        const VideoPlayer* first = firstPlayer(components);
        const VideoClip* clip = first ? first->getVideoClip() : nullptr;
        if (clip && clip->loaded && assetsWindow)
            assetsWindow->focusOnFile(clip->getName());
    }

    void VideoPlayerEditor::onDropVideoClip(TreeNode* row, TreeNode* dropped)
    {
        if (!dropped)
            return;
        // Node paths hold interface text, so the path is converted back before it is used to load
        // a file.
        const std::string path = fromInterfaceText(TreeView::getNodePath(dropped));
        if (auto* button = dynamic_cast<PropButton*>(row))
            button->text = toInterfaceText(IO::getFileName(path));

        UndoData* u = Edit::beginChange("Change video player file", &applyClips<0>, &applyClips<1>);
        auto& maps = Edit::values<std::string>(*u);
        // Loaded once, before the loop, so that the selected players share one clip.
        VideoClip* clip = VideoClip::load(Engine::getSingleton()->assetsPath, path, true);
        for (Component* component : components)
        {
            if (!component)
                continue;
            auto* p = static_cast<VideoPlayer*>(component);
            void* key = Edit::keyOf<Component>(component);
            // The old name must be taken before setVideoClip replaces the clip. A player without a
            // clip stores an empty string, which assignClip reads as "none" on undo.
            maps[0][key] = p->getVideoClip() ? p->getVideoClip()->getName() : std::string();
            maps[1][key] = path;
            p->setVideoClip(clip);
            if (clip)
                p->open();
        }
    }

    void VideoPlayerEditor::onChangePlayOnStart(Property*, bool value)
    {
        // The two lambdas are the only link to the field: one reads the flag from a player, the
        // other writes it.
        recordChange<VideoPlayer>(
            "Change video player play on start", value, [](const VideoPlayer& p) { return p.getPlayOnStart(); },
            [](VideoPlayer& p, bool v) { p.setPlayOnStart(v); });
    }

    void VideoPlayerEditor::onChangeLoop(Property*, bool value)
    {
        recordChange<VideoPlayer>(
            "Change video player loop", value, [](const VideoPlayer& p) { return p.getLoop(); },
            [](VideoPlayer& p, bool v) { p.setLoop(v); });
    }
}
