// Unit tests run on the renderer layer's recording back end: it is set up
// before the first case and shut down after the last.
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
            ASSERT_TRUE(gfx::init(init));
        }
        void TearDown() override { gfx::shutdown(); }
    };

    [[maybe_unused]] ::testing::Environment* const environment =
        ::testing::AddGlobalTestEnvironment(new RecordingBackend());
}

// Named by the library's link options, so that every program linking the
// library keeps this file and its environment.
extern "C" const int norvaRecordingBackend = 1;
