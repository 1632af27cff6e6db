/*
 * Lets UI tests run canvases without a window, a GPU or a scripting runtime. A fixture installs a
 * fake scripting host and a Dear ImGui context around the engine singleton, then undoes both after
 * each case. A test builds objects, sets the input state and calls frame, which draws the canvases
 * and copies the resulting vertices and commands for inspection. Calls the elements make into
 * scripts end up in the fake host's list. The engine, input, font and asset state is global, so
 * teardown has to reset it.
 */
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Core/Services.h"
#include "Renderer/Renderer.h"
#include "UI/Canvas.h"
#include "UI/Font.h"
#include "UI/UIElement.h"
#include "UI/UIKinds.h"

namespace UITest
{
    // One static C# call the elements made.
    struct StaticCall
    {
        std::string description;
        MonoObject* object = nullptr;
        bool withInt = false;
        int intArgument = 0;
        float x = 0.0f, y = 0.0f;
    };

    // A scripting host that pretends to run: twins are fake addresses, every
    // static call is recorded.
    class RecordingScripting : public GX::ScriptingService
    {
    public:
        std::vector<StaticCall> calls;
        // Raised before each use, so twins get 0x1010, 0x1020 and so on: never null and all
        // different, which lets callsFor tell them apart. They are not real memory and must not be
        // dereferenced.
        std::uintptr_t nextObject = 0x1000;

        bool isRunning() const override { return true; }
        // Any class name is found, so elements do not stop at a failed lookup.
        MonoClass* getClass(const std::string&) override { return reinterpret_cast<MonoClass*>(0x10); }
        MonoObject* newObject(MonoClass*) override
        {
            nextObject += 0x10;
            return reinterpret_cast<MonoObject*>(nextObject);
        }
        std::uint32_t pin(MonoObject*) override { return 1; }
        void callStaticMethod(const std::string& description, MonoObject* object, bool withInt, int intArgument,
                              float x, float y) override
        {
            // The braces fill StaticCall by position, so its fields must stay in this order.
            calls.push_back({description, object, withInt, intArgument, x, y});
        }

        // The descriptions recorded for one twin, in order.
        std::vector<std::string> callsFor(MonoObject* object) const
        {
            std::vector<std::string> out;
            for (const StaticCall& call : calls)
                if (call.object == object)
                    out.push_back(call.description);
            return out;
        }
    };

    // A Dear ImGui context with a built font atlas, the recording scripting
    // host, the UI kinds and a clean engine per case; frames draw the
    // canvases into a full-window "BackbufferOutput" window as the game does.
    class UIFixture : public ::testing::Test
    {
    protected:
        // Belongs to the fixture while the services hold only a pointer to it, so TearDown has to
        // unregister it before the fixture is destroyed.
        RecordingScripting scripting;
        ImGuiContext* context = nullptr;
        GX::Engine& engine = *GX::Engine::getSingleton();
        std::string savedBuiltin;

        void SetUp() override
        {
            GX::Services::setScripting(&scripting);
            GX::registerUIKinds();
            context = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            // Called for its side effect: it builds the font atlas, which ImGui needs before
            // NewFrame when no renderer backend does it. The pixels are not used.
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
            // Stops ImGui from reading or writing a settings file, so window state does not carry
            // over between runs.
            io.IniFilename = nullptr;
            GX::InputManager::reset();
            engine.isRuntime = true;
            savedBuiltin = engine.builtinResourcesPath;
            // The build's built-in resources: they hold the default font.
            const char* bin = std::getenv("NORVA_BIN_DIR");
            // The trailing slash is needed because callers append names such as
            // "Fonts/default.ttf" directly. Without the variable, the path is relative to the
            // working directory.
            engine.builtinResourcesPath = std::string(bin ? bin : ".") + "/BuiltinResources/";
        }

        // Objects go first, while the fonts, assets, ImGui context and scripting host they may use
        // still exist. Then come the fonts and assets, and only then the context and the host.
        void TearDown() override
        {
            engine.clear();
            GX::Font::unloadAll();
            // Puts back the default in case a test lowered the limit.
            GX::Font::atlasLimit = 0;
            GX::Asset::unloadAll();
            ImGui::DestroyContext(context);
            GX::Services::setScripting(nullptr);
            GX::InputManager::reset();
            engine.isRuntime = true;
            engine.builtinResourcesPath = savedBuiltin;
        }

        GX::GameObject* object(GX::GameObject* parent = nullptr, glm::vec3 position = glm::vec3(0.0f))
        {
            GX::GameObject* made = engine.createGameObject();
            if (parent)
                made->getTransform()->setParent(parent->getTransform());
            made->getTransform()->setPosition(position);
            return made;
        }

        template <typename C>
        C* add(GX::GameObject* owner)
        {
            auto* component = new C();
            owner->addComponent(component);
            return component;
        }

        // The mouse at window pixel (x, y), with buttons going down or up this frame.
        void mouse(float x, float y)
        {
            // Fractions are cut off: 10.9 becomes pixel 10.
            GX::InputManager::cursorRelativePosition = {int(x), int(y)};
        }
        // Sets both the held state and the one-frame state. A click takes two frames: mouse,
        // press, frame, release, frame.
        void press(int button)
        {
            GX::InputManager::mouseButtons[button] = true;
            GX::InputManager::mouseButtonsDown[button] = true;
        }
        void release(int button)
        {
            GX::InputManager::mouseButtons[button] = false;
            GX::InputManager::mouseButtonsUp[button] = true;
        }

        // One game-window frame of w x h pixels: every canvas drawn; the
        // one-frame input states cleared afterwards.
        void frame(float w = 960.0f, float h = 540.0f, bool endInput = true, glm::vec2 correction = glm::vec2(0.0f))
        {
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(w, h);
            // ImGui expects a positive time step, so a fixed sixtieth of a second is given.
            io.DeltaTime = 1.0f / 60.0f;
            ImGui::NewFrame();
            // Without padding and border the window's content starts at (0, 0), so vertex
            // positions equal window pixels. Both pushes are undone by the PopStyleVar(2) below.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
            ImGui::Begin("BackbufferOutput", nullptr,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                             ImGuiWindowFlags_NoMouseInputs);
            lastDrawList = ImGui::GetWindowDrawList();
            const int firstVertex = lastDrawList->VtxBuffer.Size;
            // ImGui keeps a command open at the end of the list, and the canvases may draw into
            // it. Starting one back includes it: with one command present, the copy starts at
            // index 0.
            const int firstCommand = lastDrawList->CmdBuffer.Size - 1;
            GX::Renderer::renderCanvases(engine.getGameObjects(), correction);
            // Copies before End, while the list holds just what was drawn so far.
            snapshot(firstVertex, firstCommand);
            ImGui::End();
            ImGui::PopStyleVar(2);
            // Ends the frame without ImGui::Render, as no draw data is needed.
            ImGui::EndFrame();
            // Passing endInput as false keeps the one-frame input states, so a further frame sees
            // the same press or release.
            if (endInput)
                GX::InputManager::updateEndFrame();
        }

        // The vertices and commands the canvases added in the last frame.
        std::vector<ImDrawVert> vertices;
        std::vector<ImDrawCmd> commands;
        ImDrawList* lastDrawList = nullptr;
        void snapshot(int firstVertex, int firstCommand)
        {
            // The copy is renumbered from zero, while the indices in lastDrawList still count from
            // the start of its whole vertex buffer. Subtract the first vertex when matching the
            // two.
            vertices.assign(lastDrawList->VtxBuffer.begin() + firstVertex, lastDrawList->VtxBuffer.end());
            commands.assign(lastDrawList->CmdBuffer.begin() + std::max(firstCommand, 0), lastDrawList->CmdBuffer.end());
        }
    };

    // A draw list of its own for drawing routines called directly.
    class DrawListFixture : public UIFixture
    {
    protected:
        ImDrawList* list = nullptr;

        void SetUp() override
        {
            UIFixture::SetUp();
            // Needs the context made by the base SetUp, whose shared data the list points to.
            list = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
            // Sets up the first draw command, which the pushes below modify.
            list->_ResetForNewFrame();
            // A clip rectangle far larger than the test frames, so that clipping seen in a test
            // comes from the routine being tested.
            list->PushClipRect(ImVec2(-8192.0f, -8192.0f), ImVec2(8192.0f, 8192.0f), false);
            list->PushTextureID(nullptr);
        }
        void TearDown() override
        {
            // The list goes before the base destroys the context that owns its shared data.
            IM_DELETE(list);
            UIFixture::TearDown();
        }
    };
}
