#pragma once

#include <gtest/gtest.h>

#include "AssetScope.h"

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Renderer.h"

// A clean engine and renderer state per case, the assets it made deleted
// afterwards; the recording back end is started once for the program
// (NorvaTestSupport).
class CameraLightTest : public ::testing::Test
{
protected:
    testsupport::AssetScope ownedAssets;
    GX::ProjectSettings savedSettings;

    void SetUp() override
    {
        savedSettings = GX::ProjectSettings::global();
        GX::Renderer::projectSettings = &GX::ProjectSettings::global();
        GX::Renderer::shadows.enabled = true;
        GX::Engine::getSingleton()->isRuntime = true;
    }

    void TearDown() override
    {
        GX::Engine::getSingleton()->clear();
        ownedAssets.release();
        GX::Renderer::projectSettings = nullptr;
        GX::ProjectSettings::global() = savedSettings;
        GX::Engine::getSingleton()->isRuntime = true;
    }

    template <typename C>
    C* attach(GX::GameObject*& object)
    {
        object = GX::Engine::getSingleton()->createGameObject();
        auto* component = new C();
        object->addComponent(component);
        return component;
    }
};
