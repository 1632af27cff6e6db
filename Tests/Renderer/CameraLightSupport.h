#pragma once

#include "RendererTest.h"

// The shared renderer case with shadows on; the recording back end is started
// once for the program (NorvaTestSupport).
class CameraLightTest : public testsupport::RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        GX::Renderer::shadows.enabled = true;
    }
};
