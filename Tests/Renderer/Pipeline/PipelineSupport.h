#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RendererTest.h"

#include "Core/Debug.h"

// A program the recording back end accepts (made once for the test program).
gfx::ProgramHandle testProgram();

// The shared renderer case with the errors and warnings logged during it.
class PipelineTest : public testsupport::RendererTest
{
protected:
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

    void SetUp() override
    {
        RendererTest::SetUp();
        GX::Debug::errorListener = [this](std::string message) { errors.push_back(std::move(message)); };
        GX::Debug::warningListener = [this](std::string message) { warnings.push_back(std::move(message)); };
    }

    void TearDown() override
    {
        GX::Debug::errorListener = nullptr;
        GX::Debug::warningListener = nullptr;
        RendererTest::TearDown();
    }

    bool logged(const std::vector<std::string>& lines, const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};
