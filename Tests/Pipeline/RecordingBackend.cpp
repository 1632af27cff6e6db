// The unit cases draw through the renderer layer's recording back end.
#include <gfx/gfx.h>
#include <gtest/gtest.h>

namespace
{
    class RecordingBackend : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            init.resolution.width = 320;
            init.resolution.height = 240;
            ASSERT_TRUE(gfx::init(init));
        }
        void TearDown() override { gfx::shutdown(); }
    };

    // Registration happens during static initialisation, before main runs the tests, so the
    // renderer is up before the first case draws. GoogleTest owns the environment after this call
    // and deletes it itself.
    [[maybe_unused]] ::testing::Environment* const environment =
        ::testing::AddGlobalTestEnvironment(new RecordingBackend());
}
