#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssetScope.h"

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Renderer.h"

// A program the recording back end accepts (made once for the test program).
gfx::ProgramHandle testProgram();

// A clean engine and renderer state per case, with the errors and warnings
// logged during the case; the assets it made are deleted afterwards.
class PipelineTest : public ::testing::Test
{
protected:
    testsupport::AssetScope ownedAssets;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    GX::ProjectSettings savedSettings;

    void SetUp() override
    {
        savedSettings = GX::ProjectSettings::global();
        GX::Renderer::projectSettings = &GX::ProjectSettings::global();
        GX::Engine::getSingleton()->isRuntime = true;
        GX::Debug::errorListener = [this](std::string message) { errors.push_back(std::move(message)); };
        GX::Debug::warningListener = [this](std::string message) { warnings.push_back(std::move(message)); };
    }

    void TearDown() override
    {
        GX::Debug::errorListener = nullptr;
        GX::Debug::warningListener = nullptr;
        GX::Engine::getSingleton()->clear();
        ownedAssets.release();
        GX::Renderer::projectSettings = nullptr;
        GX::ProjectSettings::global() = savedSettings;
    }

    bool logged(const std::vector<std::string>& lines, const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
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
