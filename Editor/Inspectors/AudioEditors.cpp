/*
 * Builds the inspector panels for sound: a clip preview driven by a private source, and property
 * rows for listeners and sources. Rows take their starting values from the first selected
 * component. An edit runs from the row's callback to a handler, which gives recordChange a getter
 * and a setter. Clip drops fill their own undo step with paths, since a clip is restored by
 * loading it again. The preview stores no playback state and asks its source each time it draws.
 */
#include "Inspectors/AudioEditors.h"

#include <cmath>
#include <cstdio>

#include <imgui.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Inspectors/ComponentEdit.h"
#include "Shell/MainWindow.h"
#include "UI/ImGuiWidgets.h"
#include "Widgets/Property.h"
#include "Widgets/UiReport.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    namespace
    {
        // An empty path gives null without calling the loader, so "no clip" can travel through the
        // undo maps as an empty string.
        AudioClip* loadAudioClip(const std::string& path)
        {
            return path.empty() ? nullptr : AudioClip::load(Engine::getSingleton()->assetsPath, path, true);
        }
        // A clip that is assigned but not flagged as loaded counts as none: the clip row then
        // reads "None" and a click on it does nothing.
        AudioClip* loadedClipOf(const AudioSource& source)
        {
            AudioClip* clip = source.getAudioClip();
            return clip && clip->loaded ? clip : nullptr;
        }

        // The undo step's way to put a clip back. It starts from a path, so the step holds no clip
        // pointer, and it ends with the same set and refresh pair that a drop performs.
        void setClip(AudioSource& source, const std::string& path)
        {
            source.setAudioClip(loadAudioClip(path));
            source.onRefresh();
        }

        // A 16 x 16 icon button (the icon's rows flipped), or a text button while the icon is missing.
        bool iconButton(Texture* icon, int id, const char* fallback)
        {
            if (!icon)
            {
                // ImGui derives a button's identity from its label and the ID stack, so the pushed
                // id keeps this button apart from others with the same text.
                ImGui::PushID(id);
                const bool pressed = ImGui::Button(fallback);
                ImGui::PopID();
                return pressed;
            }
            return ImGui::ImageButtonWithID(ImGui_ImplGfx_TextureId(icon->handle), ImVec2(16.0f, 16.0f), id,
                                            ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
        }
    }

    // ---- Audio clip preview

    AudioClipEditor::AudioClipEditor() { setName("AudioClipEditor"); }

    AudioClipEditor::~AudioClipEditor()
    {
        if (source)
            source->stop();
        // Deleting null does nothing, so an editor whose init never ran needs no check here.
        delete source;
    }

    // The clip is only borrowed, as nothing here deletes it, while the source made below belongs
    // to this editor.
    void AudioClipEditor::init(AudioClip* value)
    {
        clip = value;
        delete source;
        source = new AudioSource();
        source->setAudioClip(clip);
        source->onRefresh();
        source->setIs2D(true);
        source->setOwnTimeFactor(true, 1.0f);
        playIcon = MainWindow::loadEditorIcon("Other/play.png");
        pauseIcon = MainWindow::loadEditorIcon("Other/pause.png");
        stopIcon = MainWindow::loadEditorIcon("Other/stop.png");
        // The callback captures this, so it must not be called after the editor is gone. Icons
        // that came back null are fine, because iconButton falls back to text.
        setPreviewFunction([this] { drawPreview(); });
    }

    // The paused test sits inside the playing branch, so resuming relies on a paused source still
    // reporting isPlaying(). Testing in another order would need the same care in drawPreview,
    // which picks its icon from the same two flags.
    void AudioClipEditor::onClickPlayPause()
    {
        if (!source)
            return;
        if (!source->isPlaying())
            source->play();
        else if (source->isPaused())
            source->resume();
        else
            source->pause();
    }

    void AudioClipEditor::onClickStop()
    {
        if (source)
            source->stop();
    }

    // The fraction is cut off, not rounded: 50 percent of a 75 second clip is 37.5, so playback
    // jumps to second 37.
    void AudioClipEditor::onChangePosition(int percent)
    {
        if (source)
            source->setPlaybackPosition(static_cast<int>(float(percent) / 100.0f * float(source->getTotalLength())));
    }

    // Minutes are not carried into hours: 75 gives "01:15" and 3600 gives "60:00".
    std::string AudioClipEditor::clockText(int seconds)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%02d:%02d", seconds / 60, seconds % 60);
        return text;
    }

    // Casting NaN, infinity or a huge float to int is undefined, so non-finite positions are
    // replaced by 0 before the cast. A length of 0 or less also forces the position to 0. For
    // example, 9.8 seconds of 75 reads "00:09 / 01:15".
    std::string AudioClipEditor::positionLine(float seconds, int length)
    {
        const int position = length > 0 && std::isfinite(seconds) && seconds > 0.0f ? static_cast<int>(seconds) : 0;
        return clockText(position) + " / " + clockText(length > 0 ? length : 0);
    }

    // Seconds are cut to a whole number before dividing, so the slider moves in step with the text
    // line. At 37.9 seconds of 75 this is 37 / 75, or 49 percent, where the uncut value would give
    // 50. The early return also keeps a zero length out of the division.
    int AudioClipEditor::positionPercent(float seconds, int length)
    {
        if (length <= 0 || !std::isfinite(seconds) || seconds <= 0.0f)
            return 0;
        return static_cast<int>(float(static_cast<int>(seconds)) / float(length) * 100.0f);
    }

    // Before init there is no source, and the line reads "00:00 / 00:00".
    std::string AudioClipEditor::positionLine() const
    {
        return source ? positionLine(source->getPlaybackPosition(), source->getTotalLength()) : positionLine(0.0f, 0);
    }

    int AudioClipEditor::positionPercent() const
    {
        return source ? positionPercent(source->getPlaybackPosition(), source->getTotalLength()) : 0;
    }

    // ImGui widgets are issued anew on each draw, so every control reads its value from the source
    // first and writes back only when the user changed it.
    void AudioClipEditor::drawPreview()
    {
        if (!source)
            return;
        ImGui::Dummy(ImVec2(10.0f, 10.0f));
        ImGui::TextUnformatted(clip ? clip->getName().c_str() : "");
        ImGui::Dummy(ImVec2(10.0f, 10.0f));

        // Pause is offered only while sound is advancing. A paused source shows Play, which
        // matches onClickPlayPause resuming it.
        const bool showPause = source->isPlaying() && !source->isPaused();
        if (iconButton(showPause ? pauseIcon : playIcon, 1, showPause ? "Pause" : "Play"))
            onClickPlayPause();
        UiReport::markItem("Inspector/Play");
        ImGui::SameLine();
        if (iconButton(stopIcon, 2, "Stop"))
            onClickStop();
        UiReport::markItem("Inspector/Stop");
        ImGui::SameLine();
        // The checkbox toggles this local copy and returns true only when clicked, so the source
        // is not written on every draw.
        bool loop = source->getLoop();
        if (ImGui::Checkbox("Loop", &loop))
            source->setLoop(loop);

        ImGui::Dummy(ImVec2(10.0f, 10.0f));
        ImGui::TextUnformatted(positionLine().c_str());
        UiReport::markItem("Inspector/Position: " + positionLine());
        // The slider also works on a copy. Its empty format string hides the number, since the
        // line above already shows the time, and "##" hides the label while keeping an ID.
        int percent = positionPercent();
        if (ImGui::SliderInt("##sound_position", &percent, 0, 100, ""))
            onChangePosition(percent);
    }

    // ---- Audio listener

    AudioListenerEditor::AudioListenerEditor() { setName("AudioListenerEditor"); }

    ComponentEditor* newAudioListenerEditor() { return new AudioListenerEditor(); }

    void AudioListenerEditor::init(std::vector<Component*> list)
    {
        // The list is moved away here, so the code below must read components instead.
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        auto* volume = Edit::addRow<PropFloat>(this, "Volume", static_cast<AudioListener*>(components.front())->getVolume(),
                                               &AudioListenerEditor::onChangeVolume);
        // These limits belong to the row. The handler passes on whatever value reaches it.
        volume->minValue = 0.0f;
        volume->maxValue = 1.0f;
    }

    void AudioListenerEditor::onChangeVolume(Property*, float value)
    {
        // Neither lambda captures anything, so the recorded accessors do not depend on this editor
        // staying alive.
        recordChange<AudioListener>(
            "Change audio listener volume", value, [](const AudioListener& l) { return l.getVolume(); },
            [](AudioListener& l, float v) { l.setVolume(v); });
    }

    // ---- Audio source

    ComponentEditor* newAudioSourceEditor() { return new AudioSourceEditor(); }

    void AudioSourceEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const AudioSource& source = *static_cast<AudioSource*>(components.front());

        // Only the first source decides what the rows show, even when several are selected.
        AudioClip* clip = loadedClipOf(source);
        auto* clipRow = new PropButton(this, "Audio clip", clip ? IO::getFileName(clip->getName()) : "None");
        clipRow->image = MainWindow::loadEditorIcon("Assets/audio_clip.png");
        clipRow->setSupportedFormats(audioFileExtensions);
        clipRow->setOnDrop([this](TreeNode* row, TreeNode* dropped) { onDropAudioClip(static_cast<Property*>(row), dropped); });
        // The callback looks the clip up at click time instead of capturing it, so after a drop or
        // an undo it focuses on the clip assigned now. Both the selection and the assets window
        // are checked because either may be missing by then.
        clipRow->setOnClick([this](Property*) {
            if (components.empty() || !assetsWindow)
                return;
            if (AudioClip* shown = loadedClipOf(*static_cast<AudioSource*>(components.front())))
                assetsWindow->focusOnFile(shown->getName());
        });
        addProperty(clipRow);

        Edit::addRow<PropBool>(this, "Play on start", source.getPlayOnStart(), &AudioSourceEditor::onChangePlayOnStart);
        Edit::addRow<PropBool>(this, "Loop", source.getLoop(), &AudioSourceEditor::onChangeLoop);
        Edit::addRow<PropBool>(this, "2D", source.getIs2D(), &AudioSourceEditor::onChangeIs2D);
        Edit::addRow<PropFloat>(this, "Pitch", source.getPitch(), &AudioSourceEditor::onChangePitch);
        auto* volume = Edit::addRow<PropFloat>(this, "Volume", source.getVolume(), &AudioSourceEditor::onChangeVolume);
        volume->minValue = 0.0f;
        volume->maxValue = 1.0f;
        // The distance rows depend on the 2D flag, which is why onChangeIs2D asks for the rows to
        // be rebuilt.
        if (!source.getIs2D())
        {
            Edit::addRow<PropFloat>(this, "Min distance", source.getMinDistance(), &AudioSourceEditor::onChangeMinDistance);
            Edit::addRow<PropFloat>(this, "Max distance", source.getMaxDistance(), &AudioSourceEditor::onChangeMaxDistance);
        }
    }

    // Records paths instead of going through recordChange, because the value to restore is a file
    // and not the clip pointer.
    void AudioSourceEditor::onDropAudioClip(Property* row, TreeNode* dropped)
    {
        const std::string path = droppedAssetPath(dropped);
        if (auto* button = dynamic_cast<PropButton*>(row))
            button->text = IO::getFileName(path);
        // Loaded once, before the loop, and the same clip is then assigned to every selected
        // source.
        AudioClip* clip = loadAudioClip(path);
        // The accessor takes a path and goes through setClip, so replaying the step loads the file
        // again.
        UndoData* u = Edit::beginChange<Component, AudioSource, std::string>(
            "Change audio source file", [](AudioSource& s, const std::string& p) { setClip(s, p); });
        auto& maps = Edit::values<std::string>(*u);
        for (Component* c : components)
        {
            auto& source = *static_cast<AudioSource*>(c);
            // maps[0] holds the old path and maps[1] the new one. The old path has to be read
            // before setAudioClip replaces the clip it comes from.
            maps[0][c] = assetPath(source.getAudioClip());
            // When loading gave null, an empty path is recorded. setClip turns that back into
            // null, so a redo ends in the same state as this loop.
            maps[1][c] = clip ? path : std::string();
            source.setAudioClip(clip);
            source.onRefresh();
        }
    }

    void AudioSourceEditor::onChangePlayOnStart(Property*, bool value)
    {
        recordChange<AudioSource>(
            "Change audio source play on start", value, [](const AudioSource& s) { return s.getPlayOnStart(); },
            [](AudioSource& s, bool v) { s.setPlayOnStart(v); });
    }

    void AudioSourceEditor::onChangeLoop(Property*, bool value)
    {
        recordChange<AudioSource>(
            "Change audio source loop", value, [](const AudioSource& s) { return s.getLoop(); },
            [](AudioSource& s, bool v) { s.setLoop(v); });
    }

    void AudioSourceEditor::onChangeIs2D(Property*, bool value)
    {
        // Rebuild makes the distance rows appear or vanish along with the flag. The other handlers
        // here change no row layout and leave that argument out.
        recordChange<AudioSource>(
            "Change audio source is 2D", value, [](const AudioSource& s) { return s.getIs2D(); },
            [](AudioSource& s, bool v) { s.setIs2D(v); }, Rows::Rebuild);
    }

    void AudioSourceEditor::onChangePitch(Property*, float value)
    {
        recordChange<AudioSource>(
            "Change audio source pitch", value, [](const AudioSource& s) { return s.getPitch(); },
            [](AudioSource& s, float v) { s.setPitch(v); });
    }

    void AudioSourceEditor::onChangeVolume(Property*, float value)
    {
        recordChange<AudioSource>(
            "Change audio source volume", value, [](const AudioSource& s) { return s.getVolume(); },
            [](AudioSource& s, float v) { s.setVolume(v); });
    }

    void AudioSourceEditor::onChangeMinDistance(Property*, float value)
    {
        recordChange<AudioSource>(
            "Change audio source min distance", value, [](const AudioSource& s) { return s.getMinDistance(); },
            [](AudioSource& s, float v) { s.setMinDistance(v); });
    }

    void AudioSourceEditor::onChangeMaxDistance(Property*, float value)
    {
        recordChange<AudioSource>(
            "Change audio source max distance", value, [](const AudioSource& s) { return s.getMaxDistance(); },
            [](AudioSource& s, float v) { s.setMaxDistance(v); });
    }
}
