#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Application/EngineServices.h"
#include "Core/Time.h"

namespace WindowDoubles
{
    // The engine's run-time services, recording every call of the later
    // subsystems in order.
    class RecordingServices : public GX::EngineServices
    {
    public:
        std::vector<std::string> calls;
        bool libraryOpens = true;
        bool sceneLoaded = false;
        std::string requestedScene;
        // Runs inside the scripts' "Update".
        std::function<void()> onUpdate;

        void initPhysics() override { calls.push_back("initPhysics"); }
        void initAudio() override { calls.push_back("initAudio"); }
        void initManagedApi() override { calls.push_back("initManagedApi"); }
        bool openLibrary() override
        {
            // Recorded before the answer is given, so a refused opening shows in the list too.
            calls.push_back("openLibrary");
            return libraryOpens;
        }
        void updateAudio() override { calls.push_back("updateAudio"); }
        // A query leaves no entry, so the expected lists need not allow for how often it is asked.
        bool isSceneLoaded() override { return sceneLoaded; }
        // std::to_string prints six decimals, so expected entries must be spelled that way: 0.1
        // becomes "0.100000".
        void updatePhysics(float scaled) override { calls.push_back("updatePhysics " + std::to_string(scaled)); }
        void updateNavigation(bool runtime) override { calls.push_back(runtime ? "navigation runtime" : "navigation"); }
        void callFunction(const std::string& method, const std::string& signature,
                          const std::vector<std::int32_t>& arguments) override
        {
            // The entry is the method, then the signature in brackets if there is one, then each
            // argument after a space: "Move" with "int" and 3 gives "Move(int) 3". A bare method
            // stays just its name, which is what count("Update") relies on.
            std::string entry = method;
            if (!signature.empty())
                entry += "(" + signature + ")";
            for (std::int32_t a : arguments)
                entry += " " + std::to_string(a);
            calls.push_back(entry);
            // Runs after the entry is stored, so calls made by the hook are listed behind
            // "Update".
            if (method == "Update" && onUpdate)
                onUpdate();
        }
        void destroyQueuedObjects() override { calls.push_back("destroyQueuedObjects"); }
        void updateTemporaryDecals(float scaled) override { calls.push_back("decals " + std::to_string(scaled)); }
        std::string takeRequestedScene() override
        {
            std::string scene;
            // Swapping with an empty string hands the request over and clears it in one step, so a
            // second take returns an empty name.
            scene.swap(requestedScene);
            return scene;
        }
        void loadScene(const std::string& assetsPath, const std::string& scene) override
        {
            calls.push_back("loadScene " + assetsPath + scene);
        }
        void releaseAudio() override { calls.push_back("releaseAudio"); }
        void shutdownPhysics() override { calls.push_back("shutdownPhysics"); }
        void clearNavigation() override { calls.push_back("clearNavigation"); }
        void unloadAssets() override
        {
            calls.push_back("unloadAssets");
            // The base version still runs, so this double does the engine's real unloading as well
            // as recording it.
            EngineServices::unloadAssets();
        }
        void destroyManagedObjects() override { calls.push_back("destroyManagedObjects"); }
        void closeLibrary() override { calls.push_back("closeLibrary"); }

        // Matches whole entries, arguments included: "decals" does not count "decals 0.100000".
        int count(const std::string& call) const
        {
            int n = 0;
            for (const auto& c : calls)
                n += c == call ? 1 : 0;
            return n;
        }
        // Keeps the order of the calls, not that of wanted, which lets a test check the relative
        // order of a few calls among many. A name listed twice in wanted yields its entries twice.
        std::vector<std::string> only(const std::vector<std::string>& wanted) const
        {
            std::vector<std::string> out;
            for (const auto& c : calls)
                for (const auto& w : wanted)
                    if (c == w)
                        out.push_back(c);
            return out;
        }
    };

    // Records the renderer and asset seams too, instead of starting the renderer.
    class RendererSeamServices : public RecordingServices
    {
    public:
        bool rendererStarts = true;

        void initAssets() override { calls.push_back("initAssets"); }
        // The context and the callback are ignored, so the callback is never invoked. A null
        // window gets an entry of its own, and rendererStarts set to false plays a failed start.
        bool initRenderer(SDL_Window* window, SDL_GLContext glContext, const std::function<void()>&) override
        {
            calls.push_back(window ? "initRenderer" : "initRenderer without a window");
            return rendererStarts;
        }
        void resizeRenderer(std::uint32_t width, std::uint32_t height) override
        {
            calls.push_back("resizeRenderer " + std::to_string(width) + " " + std::to_string(height));
        }
        void renderFrame() override { calls.push_back("renderFrame"); }
        // Unlike the parent's version this does not go on to the engine's unloading.
        void unloadAssets() override { calls.push_back("unloadAssets"); }
        void shutdownRenderer() override { calls.push_back("shutdownRenderer"); }
    };

    // A millisecond clock the test moves by hand.
    struct FakeClock
    {
        std::uint32_t now = 0;
        FakeClock()
        {
            // The source captures this object's address, so the clock must stay where it was
            // built. The destructor removes the source before that address goes stale. Use one
            // clock at a time, since a second replaces the first and the end of either clears the
            // source.
            GX::Time::tickSource = [this]() { return now; };
        }
        ~FakeClock() { GX::Time::tickSource = nullptr; }
    };
}
