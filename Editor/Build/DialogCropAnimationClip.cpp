/*
 * Draws the "Crop animation clip" dialog and turns a frame range of one clip into a saved clip
 * beside it. Opening the dialog stores the source's location and name rather than its pointer, and
 * both drawing and cropping look the clip up again through these strings, so a clip that is no
 * longer registered ends the dialog instead of leaving a dangling pointer. Cropping either saves a
 * new clip or moves the new keys into a clip already registered under the target name, then tells
 * the opener through a callback.
 */
#include "Build/DialogCropAnimationClip.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <stdexcept>

#include "Assets/AnimationClip.h"
#include "Core/Debug.h"
#include "Core/IO.h"

namespace GX
{
    namespace
    {
        // A borderless two-column group: the label, then the widget filling the second column.
        void beginRow(const char* id)
        {
            ImGui::BeginColumns(id, 2, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
        }

        void spacedSeparator()
        {
            ImGui::Dummy(ImVec2(5.0f, 5.0f));
            ImGui::Separator();
            ImGui::Dummy(ImVec2(5.0f, 5.0f));
        }

        // Plus and minus step by 1, or by 100 with Ctrl held. InputScalar takes the steps by
        // pointer, hence the named constants. Width -1 stretches the field to the right edge of
        // its column.
        bool frameField(const char* id, int32_t& value)
        {
            const int32_t step = 1, fastStep = 100;
            ImGui::SetNextItemWidth(-1.0f);
            return ImGui::InputScalar(id, ImGuiDataType_S32, &value, &step, &fastStep, "%d");
        }
    }

    AnimationClip* DialogCropAnimationClip::source() const
    {
        // The dynamic_cast also gives null when the asset found under that name is not an
        // animation clip.
        if (sourceName.empty())
            return nullptr;
        return dynamic_cast<AnimationClip*>(Asset::getLoadedAsset(sourceLocation, sourceName));
    }

    void DialogCropAnimationClip::open(AnimationClip* clip, std::function<void()> whenCropped)
    {
        // Cleared before the null test, so opening without a clip also makes the source lookup
        // return null.
        sourceLocation.clear();
        sourceName.clear();
        visible = clip != nullptr;
        if (!clip)
            return;
        if (!clip->loaded)
            clip->load();
        sourceLocation = clip->getLocation();
        sourceName = clip->getName();
        onCropped = std::move(whenCropped);
        clipName = "New animation";
        startFrame = 0;
        endFrame = 100;
        sourceTitle = IO::getFileName(sourceName);
    }

    bool DialogCropAnimationClip::crop()
    {
        AnimationClip* from = source();
        if (!from)
            return false;
        // The new clip goes into the source's own folder: source "Anim/run.animation" with the
        // name "walk" gives "Anim/walk", saved as "Anim/walk.animation".
        const std::string name = IO::getFilePath(sourceName) + clipName;
        const std::string fileName = AnimationClip::fileNameFor(name);
        if (!Asset::checkName(sourceLocation, fileName))
            return false;
        // A matching name would make the source the registered target below, and the swap would
        // take away its full set of keys.
        if (fileName == sourceName)
        {
            Debug::logError(Debug::savingError(sourceLocation + fileName, "animation") +
                            "the cropped clip would replace its own source");
            return false;
        }
        // A clip of that name already registered takes the cropped keys; otherwise a new one is saved.
        auto* registered = dynamic_cast<AnimationClip*>(Asset::getLoadedAsset(sourceLocation, fileName));
        // With a registered clip of the target name, the result is only a carrier for the keys and
        // gets the suffix ".crop", so that two clips don't share one name.
        AnimationClip* cropped =
            AnimationClip::createFromFrameRange(from, startFrame, endFrame, registered ? name + ".crop" : name);
        AnimationClip* target = cropped;
        if (registered)
        {
            // The registered object stays in place, so pointers to it held elsewhere remain valid.
            // The old nodes move into the carrier.
            std::swap(registered->nodes, cropped->nodes);
            for (AnimationClipNode* node : registered->nodes)
                node->clip = registered;
            // The nodes' back pointers were redirected above because the carrier they came from is
            // deleted further down.
            registered->duration = cropped->duration;
            registered->framesPerSecond = cropped->framesPerSecond;
            target = registered;
        }
        bool saved = true;
        try
        {
            target->save(sourceLocation + name);
        }
        catch (const std::exception& e)
        {
            Debug::logError(Debug::savingError(sourceLocation + fileName, "animation") + e.what());
            saved = false;
        }
        // Deleted in both cases: it is either the carrier or the new clip itself, whose keys are
        // in the file by now if the save succeeded.
        delete cropped;
        if (saved && onCropped)
            onCropped();
        return saved;
    }

    void DialogCropAnimationClip::update()
    {
        if (!visible)
            return;
        AnimationClip* clip = source();
        if (!clip)
        {
            visible = false;
            return;
        }
        // 310 by 220, taller when the font needs more room for the buttons.
        ImGui::SetNextWindowSizeConstraints(ImVec2(310.0f, 220.0f), ImVec2(310.0f, FLT_MAX));
        if (!ImGui::Begin("Crop animation clip", nullptr,
                          ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                              ImGuiWindowFlags_AlwaysAutoResize))
        {
            // ImGui wants End for each Begin, even when Begin returns false.
            ImGui::End();
            return;
        }
        ImGui::TextUnformatted(sourceTitle.c_str());
        spacedSeparator();
        beginRow("##crop_animation_clip_c_1");
        ImGui::TextUnformatted("Duration:");
        ImGui::NextColumn();
        ImGui::Text("%f", double(clip->duration));
        ImGui::EndColumns();
        beginRow("##crop_animation_clip_c_2");
        ImGui::TextUnformatted("Frames per second:");
        ImGui::NextColumn();
        ImGui::Text("%f", double(clip->framesPerSecond));
        ImGui::EndColumns();
        spacedSeparator();
        beginRow("##crop_animation_clip_c_3");
        ImGui::TextUnformatted("Name");
        ImGui::NextColumn();
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputText("##animName", &clipName);
        ImGui::EndColumns();
        beginRow("##crop_animation_clip_c_3");
        ImGui::TextUnformatted("Start frame");
        ImGui::NextColumn();
        frameField("##animStartFrame", startFrame);
        ImGui::EndColumns();
        beginRow("##crop_animation_clip_c_3");
        ImGui::TextUnformatted("End frame");
        ImGui::NextColumn();
        frameField("##animEndFrame", endFrame);
        ImGui::EndColumns();
        spacedSeparator();
        if (ImGui::Button("Cancel"))
            visible = false;
        ImGui::SameLine();
        if (ImGui::Button("OK"))
        {
            // Hidden before cropping, so the dialog closes even when the crop is refused; the
            // reason is then found only in the log.
            visible = false;
            crop();
        }
        ImGui::End();
    }
}
