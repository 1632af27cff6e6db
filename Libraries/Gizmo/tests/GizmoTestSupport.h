#pragma once

// A Dear ImGui context with a built font atlas and one full-screen window per
// frame, with the pointer driven by the test.

#include <functional>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

#include "gizmo/Gizmo.h"

namespace gizmotest
{
    class ImGuiFrames
    {
    public:
        ImGuiFrames(float width = 800.0f, float height = 600.0f)
        {
            context = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(width, height);
            io.DeltaTime = 1.0f / 60.0f;
            io.IniFilename = nullptr;
            unsigned char* pixels;
            int w, h;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        }
        ~ImGuiFrames() { ImGui::DestroyContext(context); }

        // One frame with the pointer at `pointer` and the left button as given.
        void frame(glm::vec2 pointer, bool leftDown, const std::function<void()>& draw)
        {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = ImVec2(pointer.x, pointer.y);
            io.MouseDown[0] = leftDown;
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("view", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs);
            gizmo::BeginFrame();
            draw();
            ImGui::End();
            ImGui::Render();
        }

    private:
        ImGuiContext* context;
    };

    // A perspective camera at `eye` looking at `target`, 0..1 depth.
    inline gizmo::View camera(glm::vec3 eye, glm::vec3 target = glm::vec3(0.0f), bool orthographic = false)
    {
        gizmo::View v;
        v.view = glm::lookAt(eye, target, std::abs(glm::normalize(target - eye).y) > 0.99f ? glm::vec3(0, 0, -1)
                                                                                            : glm::vec3(0, 1, 0));
        v.projection = orthographic ? glm::orthoRH_ZO(-8.0f, 8.0f, -6.0f, 6.0f, 0.1f, 100.0f)
                                    : glm::perspectiveRH_ZO(glm::radians(60.0f), 800.0f / 600.0f, 0.1f, 100.0f);
        v.rect = glm::vec4(0.0f, 0.0f, 800.0f, 600.0f);
        v.orthographic = orthographic;
        return v;
    }

    inline glm::vec2 screenOf(const gizmo::View& v, glm::vec3 p)
    {
        glm::vec4 clip = v.projection * v.view * glm::vec4(p, 1.0f);
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return glm::vec2(v.rect.x + (ndc.x * 0.5f + 0.5f) * v.rect.z, v.rect.y + (0.5f - ndc.y * 0.5f) * v.rect.w);
    }

    // World length of the handles at `p` (0.12 of the rectangle's height).
    inline float handleLength(const gizmo::View& v, glm::vec3 p)
    {
        glm::mat4 camera = glm::inverse(v.view);
        float pixels = glm::length(screenOf(v, p + glm::vec3(camera[0])) - screenOf(v, p));
        return std::max(30.0f, v.rect.w * 0.12f) / pixels;
    }
}
