#pragma once

#include <gtest/gtest.h>

#include "AssetScope.h"

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Renderer.h"

namespace testsupport
{
    // A clean engine and renderer state per case: the project settings given to
    // the renderer and restored afterwards, the engine's objects cleared and the
    // assets the case made deleted. The back end is the program's own.
    class RendererTest : public ::testing::Test
    {
    protected:
        AssetScope ownedAssets;
        GX::ProjectSettings savedSettings;

        void SetUp() override
        {
            savedSettings = GX::ProjectSettings::global();
            GX::Renderer::projectSettings = &GX::ProjectSettings::global();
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

        // A new object holding a new component of type C; returns the component.
        template <typename C>
        C* attach(GX::GameObject*& object)
        {
            object = GX::Engine::getSingleton()->createGameObject();
            auto* component = new C();
            object->addComponent(component);
            return component;
        }
    };
}
