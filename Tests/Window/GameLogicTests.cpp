#include <gtest/gtest.h>

#include "Core/Engine.h"
#include "Core/Window.h"
#include "WindowDoubles.h"

using WindowDoubles::RecordingServices;

namespace
{
    int fixedUpdates(const RecordingServices& services)
    {
        return services.count("FixedUpdate");
    }
}

TEST(GameLogic, HundredMillisecondFrameRunsElevenFixedUpdatesThenUpdate)
{
    RecordingServices services;
    GX::Window::updateGameLogic(services, 100 / 1000.0f, 1.0f);
    std::vector<std::string> expected(11, "FixedUpdate");
    expected.insert(expected.end(), {"Update", "destroyQueuedObjects", "decals 0.100000", "destroyQueuedObjects"});
    EXPECT_EQ(services.calls, expected);
}

TEST(GameLogic, NoFixedUpdateWithoutScaledTime)
{
    struct Case
    {
        float deltaTime;
        float timeScale;
    };
    for (const Case c : {Case{0.1f, 0.0f}, Case{0.0f, 1.0f}})
    {
        RecordingServices services;
        for (int frame = 0; frame < 3; ++frame)
            GX::Window::updateGameLogic(services, c.deltaTime, c.timeScale);
        EXPECT_EQ(fixedUpdates(services), 0) << c.deltaTime << " " << c.timeScale;
        EXPECT_EQ(services.count("Update"), 3);
    }
}

TEST(GameLogic, FixedUpdatesCatchUpWithoutCap)
{
    RecordingServices services;
    GX::Window::updateGameLogic(services, 0.005f, 1.0f);
    EXPECT_EQ(fixedUpdates(services), 1);  // 0 < 0.005
    GX::Window::updateGameLogic(services, 0.004f, 1.0f);
    EXPECT_EQ(fixedUpdates(services), 1);  // 0.01 is not below 0.009
    GX::Window::updateGameLogic(services, 2.0f, 1.0f);
    EXPECT_GE(fixedUpdates(services), 200);
}

TEST(GameLogic, RequestedSceneIsTakenOnce)
{
    GX::Engine::getSingleton()->assetsPath = "/game/Assets/";
    RecordingServices services;
    services.requestedScene = "Scenes/Two.scene";
    GX::Window::updateGameLogic(services, 0.0f, 1.0f);
    GX::Window::updateGameLogic(services, 0.0f, 1.0f);
    EXPECT_EQ(services.count("loadScene /game/Assets/Scenes/Two.scene"), 1);
    GX::Engine::getSingleton()->assetsPath.clear();
}

TEST(GameLogic, BothProgramsRunOnTheEngineServicesOnceInstalled)
{
    GX::RuntimeServices::set(nullptr);
    EXPECT_EQ(dynamic_cast<GX::EngineServices*>(&GX::RuntimeServices::get()), nullptr)
        << "the core's defaults start no renderer";
    GX::Application::installServices();
    EXPECT_EQ(&GX::RuntimeServices::get(), &GX::Application::services());
    GX::RuntimeServices::set(nullptr);
}
