// A frame of game UI: renderCanvases over 1 000 elements (600 texts of 24
// characters, 300 sliced images, 100 buttons) with the mouse over the
// canvas; and drawText per glyph beside Dear ImGui's ImDrawList::AddText of
// the same strings, every glyph drawn by both. Each checks the vertices it drew.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gfx/gfx.h>
#include <imgui.h>

#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Renderer/Renderer.h"
#include "UI/Button.h"
#include "UI/Canvas.h"
#include "UI/Font.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/Utf8.h"

namespace
{
    const char* const sample = "The quick brown fox 1234";

    // The glyphs of the sample that draw a quad (all but the blanks).
    int drawnGlyphs()
    {
        int glyphs = 0;
        for (const char* c = sample; *c; ++c)
            glyphs += *c != ' ';
        return glyphs;
    }

    // The renderer layer's recording back end, a Dear ImGui context and the
    // default font from the source tree, made once.
    void setUp()
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        gfx::Init init;
        init.type = gfx::RendererType::Noop;
        gfx::init(init);
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // The build's built-in resources: they hold the default font.
        const char* bin = std::getenv("NORVA_BIN_DIR");
        GX::Engine::getSingleton()->builtinResourcesPath =
            std::string(bin && *bin ? bin : NORVA_BENCH_BIN_DIR) + "/BuiltinResources/";
    }

    void beginWindow()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1920.0f, 1080.0f));
        ImGui::Begin("BackbufferOutput", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMouseInputs);
    }

    void endWindow()
    {
        ImGui::End();
        ImGui::EndFrame();
    }

    // Reports the vertices a frame drew; fewer than `least` (the font did not
    // load, say) is an error, not a figure.
    void reportVertices(benchmark::State& state, int vertices, int least)
    {
        if (vertices < least)
            state.SkipWithError(("vertices drawn " + std::to_string(vertices) + ", at least " +
                                 std::to_string(least) + " expected")
                                    .c_str());
        else
            state.counters["vertices"] = vertices;
    }

    void BM_RenderCanvasesThousandElements(benchmark::State& state)
    {
        setUp();
        GX::Engine& engine = *GX::Engine::getSingleton();
        GX::GameObject* root = engine.createGameObject();
        root->addComponent(new GX::Canvas());
        std::vector<std::uint8_t> pixels(64 * 64 * 4, 255);
        GX::Texture* texture = GX::Texture::create("system/bench/", "slice", 64, 64, GX::Texture::FormatBGRA8,
                                                   pixels.data(), std::int32_t(pixels.size()), false);
        for (float& b : texture->border)
            b = 16.0f;
        for (int i = 0; i < 1000; ++i)
        {
            GX::GameObject* object = engine.createGameObject();
            object->getTransform()->setParent(root->getTransform());
            object->getTransform()->setPosition(glm::vec3(float(i % 20) * 96.0f + 48.0f, float(i / 20) * 21.0f + 10.0f, 0));
            GX::UIElement* element = nullptr;
            if (i % 10 < 6)
            {
                auto* text = new GX::Text();
                text->setText(sample);
                element = text;
            }
            else if (i % 10 < 9)
            {
                auto* image = new GX::Image();
                image->setTexture(texture);
                image->setImageType(GX::ImageType::Sliced);
                element = image;
            }
            else
                element = new GX::Button();
            object->addComponent(element);
            element->setSize(glm::vec2(90.0f, 20.0f));
        }
        GX::InputManager::cursorRelativePosition = {960, 540};
        // The first frame builds the glyph set and stores the canvas size.
        beginWindow();
        GX::Renderer::renderCanvases(engine.getGameObjects(), glm::vec2(0.0f));
        endWindow();
        int vertices = 0;
        for (auto _ : state)
        {
            beginWindow();
            GX::Renderer::renderCanvases(engine.getGameObjects(), glm::vec2(0.0f));
            vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
            benchmark::DoNotOptimize(vertices);
            endWindow();
        }
        // Every glyph of the texts, the nine quads of each sliced image, a quad per button.
        reportVertices(state, vertices, 4 * (600 * drawnGlyphs() + 300 * 9 + 100));
        state.SetItemsProcessed(state.iterations() * 1000);
        engine.clear();
        delete texture;
    }
    BENCHMARK(BM_RenderCanvasesThousandElements)->Unit(benchmark::kMillisecond);

    // 600 strings of 24 characters into one draw list; items are glyphs.
    void BM_DrawTextPerGlyph(benchmark::State& state)
    {
        setUp();
        const std::u32string text = GX::Utf8::toUtf32(sample);
        GX::TextStyle style;
        style.fontSize = 14.0f;
        style.fontResolution = 32.0f;
        int vertices = 0;
        for (auto _ : state)
        {
            beginWindow();
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (int i = 0; i < 600; ++i)
            {
                const float x = float(i % 20) * 96.0f, y = float(i / 20) * 21.0f;
                GX::Text::drawText(list, GX::UIRect{x, y, x + 90.0f, y + 20.0f}, text, style, glm::vec4(1));
            }
            vertices = list->VtxBuffer.Size;
            benchmark::DoNotOptimize(vertices);
            endWindow();
        }
        reportVertices(state, vertices, 4 * drawnGlyphs() * 600);
        state.SetItemsProcessed(state.iterations() * 600 * 24);
    }
    BENCHMARK(BM_DrawTextPerGlyph)->Unit(benchmark::kMicrosecond);

    void BM_ImDrawListAddTextPerGlyph(benchmark::State& state)
    {
        setUp();
        int vertices = 0;
        for (auto _ : state)
        {
            beginWindow();
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (int i = 0; i < 600; ++i)
            {
                const float x = float(i % 20) * 96.0f, y = float(i / 20) * 21.0f;
                // Wide enough for the whole string, so that every glyph is drawn, as drawText does.
                list->PushClipRect(ImVec2(x, y), ImVec2(x + 400.0f, y + 20.0f), false);
                list->AddText(ImGui::GetFont(), 14.0f, ImVec2(x, y), IM_COL32_WHITE, sample);
                list->PopClipRect();
            }
            vertices = list->VtxBuffer.Size;
            benchmark::DoNotOptimize(vertices);
            endWindow();
        }
        reportVertices(state, vertices, 4 * drawnGlyphs() * 600);
        state.SetItemsProcessed(state.iterations() * 600 * 24);
    }
    BENCHMARK(BM_ImDrawListAddTextPerGlyph)->Unit(benchmark::kMicrosecond);
}
