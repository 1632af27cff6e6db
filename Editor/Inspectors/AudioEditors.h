#pragma once

#include <string>
#include <vector>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class AudioClip;
    class AudioSource;
    class Texture;
    class TreeNode;

    // The asset inspector of an audio clip: no rows, a preview that plays,
    // pauses, stops, loops and scrubs the clip on a 2D source of its own (it
    // belongs to no object, changes nothing else and records no undo step).
    class AudioClipEditor : public PropertyEditor
    {
    public:
        AudioClipEditor();
        // Stops and deletes the preview source.
        ~AudioClipEditor() override;

        // Stores the clip, makes the preview source (2D, its own pitch factor 1) and the preview.
        void init(AudioClip* clip);

        // The play / pause button: play when stopped, resume when paused, else pause.
        void onClickPlayPause();
        void onClickStop();
        // The slider moved to `percent`: the source jumps to that share of the length (whole seconds).
        void onChangePosition(int percent);

        // The position and length line ("00:09 / 01:15") and the slider's percentage for the preview source.
        std::string positionLine() const;
        int positionPercent() const;
        // The same for a position in seconds and a length in whole seconds (0 length: both read 0).
        static std::string positionLine(float seconds, int length);
        static int positionPercent(float seconds, int length);
        // "mm:ss" of whole seconds, each part at least two digits.
        static std::string clockText(int seconds);

        AudioClip* getClip() const { return clip; }
        AudioSource* getPreviewSource() const { return source; }

    private:
        void drawPreview();

        AudioClip* clip = nullptr;
        AudioSource* source = nullptr;
        Texture* playIcon = nullptr;
        Texture* pauseIcon = nullptr;
        Texture* stopIcon = nullptr;
    };

    // The inspector of audio listeners: the volume, which is the OpenAL listener gain.
    class AudioListenerEditor : public ComponentEditor
    {
    public:
        AudioListenerEditor();
        void init(std::vector<Component*> list) override;

    private:
        void onChangeVolume(Property* row, float value);
    };

    // The inspector of audio sources: clip, play on start, loop, 2D, pitch, volume and, for a first source
    // that is not 2D, the attenuation distances (OpenAL gets their whole parts).
    class AudioSourceEditor : public ComponentEditor
    {
    public:
        void init(std::vector<Component*> list) override;

    private:
        void onDropAudioClip(Property* row, TreeNode* dropped);
        void onChangePlayOnStart(Property* row, bool value);
        void onChangeLoop(Property* row, bool value);
        void onChangeIs2D(Property* row, bool value);
        void onChangePitch(Property* row, float value);
        void onChangeVolume(Property* row, float value);
        void onChangeMinDistance(Property* row, float value);
        void onChangeMaxDistance(Property* row, float value);
    };

    // New listener and source inspectors (the object inspector's makers).
    ComponentEditor* newAudioListenerEditor();
    ComponentEditor* newAudioSourceEditor();
}
