/*
 * Checks the quads that images add to an ImGui draw list: positions, texture coordinates, colours
 * and draw commands. Most tests call the static drawImage straight on the fixture's list and look
 * at what was added behind the earlier vertices. One test instead renders a canvas with a mask and
 * an image through a whole frame, to see the scale and the clip rectangle applied. The last one
 * checks that clones keep their fields.
 */
#include <vector>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "UI/Image.h"
#include "UITestSupport.h"

namespace
{
    using namespace UITest;

    class ImageTest : public DrawListFixture
    {
    protected:
        // Makes an opaque white square texture with the same border, in texels, on all sides. The
        // name is built from the side alone, so two textures of one size in a test would ask for
        // the same name.
        GX::Texture* texture(int side, float border)
        {
            std::vector<std::uint8_t> pixels(std::size_t(side * side * 4), 255);
            GX::Texture* made = GX::Texture::create("system/ui-tests/", "slice" + std::to_string(side), side, side,
                                                    GX::Texture::FormatBGRA8, pixels.data(),
                                                    std::int32_t(pixels.size()), false);
            for (float& b : made->border)
                b = border;
            return made;
        }
    };

    // The list may already hold vertices, so the counts are relative to `before`. Vertices 0 and 2
    // of a quad are opposite corners, here (10, 20) and (110, 70). The second call has alpha 0, so
    // the count stays at 4.
    TEST_F(ImageTest, WithoutTextureAFilledRectangleAndNothingAtAlphaZero)
    {
        const int before = list->VtxBuffer.Size;
        GX::Image::drawImage(list, GX::UIRect{10, 20, 110, 70}, nullptr, glm::vec4(1, 0, 0, 1),
                             GX::ImageType::Simple, 1.0f);
        ASSERT_EQ(list->VtxBuffer.Size - before, 4);
        EXPECT_EQ(list->VtxBuffer[before].pos.x, 10.0f);
        EXPECT_EQ(list->VtxBuffer[before + 2].pos.y, 70.0f);
        EXPECT_EQ(list->VtxBuffer[before].col, IM_COL32(255, 0, 0, 255));
        GX::Image::drawImage(list, GX::UIRect{10, 20, 110, 70}, nullptr, glm::vec4(1, 0, 0, 0),
                             GX::ImageType::Simple, 1.0f);
        EXPECT_EQ(list->VtxBuffer.Size - before, 4);
    }

    // The top left corner gets v = 1 and the bottom right v = 0. The quad's command has six
    // indices, two triangles, and carries the texture's id.
    TEST_F(ImageTest, SimpleImageIsFlippedVertically)
    {
        GX::Texture* t = texture(16, 0.0f);
        const int before = list->VtxBuffer.Size;
        GX::Image::drawImage(list, GX::UIRect{0, 0, 32, 32}, t, glm::vec4(1), GX::ImageType::Simple, 1.0f);
        ASSERT_EQ(list->VtxBuffer.Size - before, 4);
        EXPECT_EQ(list->VtxBuffer[before].uv.x, 0.0f);
        EXPECT_EQ(list->VtxBuffer[before].uv.y, 1.0f);
        EXPECT_EQ(list->VtxBuffer[before + 2].uv.x, 1.0f);
        EXPECT_EQ(list->VtxBuffer[before + 2].uv.y, 0.0f);
        bool drawn = false;
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            drawn = drawn || (cmd.TextureId == ImGui_ImplGfx_TextureId(t->handle) && cmd.ElemCount == 6);
        EXPECT_TRUE(drawn);
    }

    // A scale and the four inner lines expected for it, in pixels of the 200 x 100 rectangle.
    struct SliceCase
    {
        float scale;
        float xL, xR, yT, yB;
    };

    // ImageTest already derives from the test base class, so the parameter comes in through
    // WithParamInterface; TestWithParam would add that base a second time.
    class SliceTest : public ImageTest, public ::testing::WithParamInterface<SliceCase>
    {
    };

    TEST_P(SliceTest, SlicedBordersKeepTheirSizeTimesScaleAndTheCoordinatesStay)
    {
        const SliceCase c = GetParam();
        GX::Texture* t = texture(64, 16.0f);
        const GX::UIRect rect{0, 0, 200, 100};
        const int before = list->VtxBuffer.Size;
        GX::Image::drawImage(list, rect, t, glm::vec4(1), GX::ImageType::Sliced, c.scale);
        ASSERT_EQ(list->VtxBuffer.Size - before, 36);
        // Quad 4 is the centre: its corners are the four inner lines.
        const ImDrawVert& a = list->VtxBuffer[before + 16];
        const ImDrawVert& b = list->VtxBuffer[before + 18];
        EXPECT_FLOAT_EQ(a.pos.x, c.xL);
        EXPECT_FLOAT_EQ(b.pos.x, c.xR);
        EXPECT_FLOAT_EQ(a.pos.y, c.yT);
        EXPECT_FLOAT_EQ(b.pos.y, c.yB);
        // The coordinates depend on the texture alone: 16 of 64 texels is 0.25 from each edge,
        // whatever the scale. As v is flipped, the upper line has 0.75.
        EXPECT_FLOAT_EQ(a.uv.x, 0.25f);
        EXPECT_FLOAT_EQ(b.uv.x, 0.75f);
        EXPECT_FLOAT_EQ(a.uv.y, 0.75f);
        EXPECT_FLOAT_EQ(b.uv.y, 0.25f);
        // The first quad is the top-left corner from (0, 1).
        EXPECT_FLOAT_EQ(list->VtxBuffer[before].uv.y, 1.0f);
        EXPECT_FLOAT_EQ(list->VtxBuffer[before].pos.x, 0.0f);
        // One draw command of the texture for all nine quads.
        int commands = 0;
        unsigned elements = 0;
        // Nine quads of two triangles make 54 indices. Commands without elements are passed over,
        // as a draw list can hold empty ones.
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            if (cmd.TextureId == ImGui_ImplGfx_TextureId(t->handle) && cmd.ElemCount > 0)
            {
                ++commands;
                elements += cmd.ElemCount;
            }
        EXPECT_EQ(commands, 1);
        EXPECT_EQ(elements, 54u);
    }

    // The border is 16 times the scale. At scale 2 it is 32, which puts the inner lines at 32 and
    // 200 - 32 = 168 across, and at 32 and 100 - 32 = 68 down.
    INSTANTIATE_TEST_SUITE_P(Scales, SliceTest,
                             ::testing::Values(SliceCase{1.0f, 16, 184, 16, 84}, SliceCase{2.0f, 32, 168, 32, 68}));

    // A 960 x 540 window halves the canvas. The image, 1000 wide around x = 960, starts at 460 and
    // so at pixel 230. The mask, 400 wide around the same point, runs from 760 to 1160, which
    // clips to pixels 380 to 580, inside the image on both sides.
    TEST_F(ImageTest, ImageRendersAtTheCanvasScaleAndMaskDrawsNothing)
    {
        GX::GameObject* root = object();
        auto* canvas = add<GX::Canvas>(root);
        GX::GameObject* maskObject = object(root, glm::vec3(960, 540, 0));
        auto* mask = add<GX::Mask>(maskObject);
        mask->setSize(glm::vec2(400, 400));
        auto* image = add<GX::Image>(object(maskObject, glm::vec3(960, 540, 0)));
        image->setSize(glm::vec2(1000, 100));
        image->setColor(glm::vec4(0, 1, 0, 1));
        frame(960.0f, 540.0f);
        EXPECT_FLOAT_EQ(canvas->scale, 0.5f);
        // The mask adds nothing; the image's quad lies under the mask's clip rectangle.
        ASSERT_EQ(vertices.size(), 4u);
        EXPECT_FLOAT_EQ(vertices[0].pos.x, (960.0f - 500.0f) * 0.5f);
        bool clipped = false;
        for (const ImDrawCmd& cmd : commands)
            if (cmd.ElemCount > 0)
                clipped = clipped || (cmd.ClipRect.x == (960.0f - 200.0f) * 0.5f && cmd.ClipRect.z == 580.0f);
        EXPECT_TRUE(clipped);
    }

    TEST_F(ImageTest, CloneCopiesTheImageFields)
    {
        GX::Texture* t = texture(16, 0.0f);
        auto* image = add<GX::Image>(object());
        image->setTexture(t);
        image->setImageType(GX::ImageType::Sliced);
        image->setSize(glm::vec2(5, 6));
        image->setRaycastTarget(false);
        // The clone refers to the same texture; only the pointer is copied.
        std::unique_ptr<GX::Image> copy(static_cast<GX::Image*>(image->onClone()));
        EXPECT_EQ(copy->getTexture(), t);
        EXPECT_EQ(copy->getImageType(), GX::ImageType::Sliced);
        EXPECT_EQ(copy->getSize(), glm::vec2(5, 6));
        EXPECT_FALSE(copy->getRaycastTarget());
        // The mask's clone is held by its base type, so the name shows that the object behind it
        // is still a mask.
        std::unique_ptr<GX::Component> mask(add<GX::Mask>(object())->onClone());
        EXPECT_EQ(mask->getComponentType(), "Mask");
    }
}
