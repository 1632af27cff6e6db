// The light inspector: the rows of the first light's type and shadow flag,
// rebuilt in the frame of the change, the setters' rules on application and
// undo, and an edit that survives saving and reopening the scene.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Inspectors/LightEditor.h"
#include "InspectorTestSupport.h"
#include "Renderer/Light.h"

namespace
{
    // Edits lights through the inspector's own rows and compares the light, the row and the newest
    // undo record after the edit. A test creates its lights, shows them with showLights, then
    // types or picks in a row found by its label; labels() gives the rows in display order. The
    // three places may differ on purpose: a light can hold a corrected value while the row or the
    // record keeps the entry. Undo and redo rebuild the rows from the lights, so a row or editor
    // pointer taken earlier has to be fetched again.
    class LightInspector : public TestSupport::InspectorTest
    {
    protected:
        GX::LightEditor* showLights(const std::vector<GX::Light*>& list) { return inspect<GX::LightEditor>(list); }
        // A spot light of those cone angles.
        GX::Light* spot(float outer, float inner)
        {
            GX::Light* light = withComponent<GX::Light>("Spot");
            light->setType(GX::LightType::Spot);
            light->setOuterRadius(outer);
            light->setInnerRadius(inner);
            return light;
        }
        const std::vector<std::string> common = {"Type", "Render mode", "Color", "Intensity", "Lightstyle (a-z)",
                                                 "Lightstyle steps/sec"};
        std::vector<std::string> with(std::vector<std::string> rest) const
        {
            // Starts from the six shared rows, so comparing the result with labels() checks their
            // order as well as their presence.
            std::vector<std::string> list = common;
            list.insert(list.end(), rest.begin(), rest.end());
            return list;
        }
    };
}

TEST_F(LightInspector, TheTypeDecidesTheAreaRowsAfterTheFrameAndUndoRestoresTheTypeNotTheBias)
{
    GX::Light* light = withComponent<GX::Light>("Lamp");
    // Differs from the defaults 0.002 and 0.00001 met below, so an overwritten bias shows.
    light->bias = 0.05f;
    showLights({light});
    EXPECT_EQ(labels(), with({"Radius", "Cast shadows", "Shadow bias"}));

    pick(row<GX::PropComboBox>("Type"), 1);
    EXPECT_EQ(labels(), with({"Outer angle", "Inner angle", "Range", "Cast shadows", "Shadow bias"}));
    EXPECT_EQ(light->getType(), GX::LightType::Spot);
    EXPECT_FLOAT_EQ(light->bias, 0.002f);

    pick(row<GX::PropComboBox>("Type"), 2);
    EXPECT_EQ(labels(), with({"Cast shadows", "Shadow bias"}));
    EXPECT_FLOAT_EQ(light->bias, 0.00001f);

    undo();
    EXPECT_EQ(light->getType(), GX::LightType::Spot);
    EXPECT_FLOAT_EQ(light->bias, 0.002f) << "the type's default, not the bias before";
    EXPECT_EQ(labels(), with({"Outer angle", "Inner angle", "Range", "Cast shadows", "Shadow bias"}));
    undo();
    EXPECT_EQ(light->getType(), GX::LightType::Point);
    // A point light's default is 0.002 too; the 0.05 set by hand does not come back once the type
    // has changed.
    EXPECT_FLOAT_EQ(light->bias, 0.002f);
}

TEST_F(LightInspector, CastShadowsOffDropsTheBiasRowAndTheMaps)
{
    GX::Light* light = withComponent<GX::Light>("Lamp");
    showLights({light});
    typeInto(row("Shadow bias"), "0.25");
    EXPECT_FLOAT_EQ(light->bias, 0.25f);
    ui->click(valueColumn(row("Cast shadows"), 10.0f), draw());
    frame();
    EXPECT_FALSE(light->castShadows);
    EXPECT_EQ(undoName(), "Change light cast shadows");
    EXPECT_EQ(row("Shadow bias"), nullptr);
    EXPECT_TRUE(light->shadowTextures.empty());
    EXPECT_TRUE(light->shadowFrameBuffers.empty());
    undo();
    EXPECT_TRUE(light->castShadows);
    ASSERT_NE(row<GX::PropFloat>("Shadow bias"), nullptr);
    // The light kept the 0.25 while its row was away, and the rebuilt row reads it from there.
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Shadow bias")->value, 0.25f);
}

TEST_F(LightInspector, TheStyleIsFilteredInTheLightsWhileTheRowKeepsWhatWasTyped)
{
    GX::Light* a = withComponent<GX::Light>("A");
    GX::Light* b = withComponent<GX::Light>("B");
    // Gives the two lights different styles, so undo has to restore each light's own.
    b->setLightStyle("zz");
    showLights({a, b});
    typeInto(row("Lightstyle (a-z)"), "Ab1-c");
    // The A is lowered and the 1 and the hyphen are dropped: "Ab1-c" becomes "abc".
    EXPECT_EQ(a->getLightStyle(), "abc");
    EXPECT_EQ(b->getLightStyle(), "abc");
    EXPECT_EQ(row<GX::PropString>("Lightstyle (a-z)")->value, "Ab1-c");
    const GX::UndoData& step = *GX::Undo::records.back();
    // Slot 1 holds the values after the edit, keyed by component pointer; here it is the filtered
    // text.
    EXPECT_EQ(step.stringData[1].at(static_cast<GX::Component*>(a)), "abc");
    undo();
    EXPECT_EQ(a->getLightStyle(), "");
    EXPECT_EQ(b->getLightStyle(), "zz");
    redo();
    EXPECT_EQ(b->getLightStyle(), "abc");
    EXPECT_EQ(row<GX::PropString>("Lightstyle (a-z)")->value, "abc") << "rebuilt from the light";
}

TEST_F(LightInspector, SpotAnglesStayOrderedInTheLightsAndTheRows)
{
    GX::Light* light = spot(45.0f, 30.0f);
    GX::LightEditor* editor = showLights({light});
    typeInto(editor->innerAngleRow, "60");
    // 60 exceeds the outer 45, so the outer angle is raised along with it, in the light and in its
    // row.
    EXPECT_FLOAT_EQ(light->getInnerRadius(), 60.0f);
    EXPECT_FLOAT_EQ(light->getOuterRadius(), 60.0f);
    EXPECT_FLOAT_EQ(editor->outerAngleRow->value, 60.0f);

    typeInto(editor->outerAngleRow, "200");
    // The outer angle stops at 179; 20 then falls below the inner 60 and pulls it down to 20.
    EXPECT_FLOAT_EQ(light->getOuterRadius(), 179.0f);
    typeInto(editor->outerAngleRow, "20");
    EXPECT_FLOAT_EQ(light->getOuterRadius(), 20.0f);
    EXPECT_FLOAT_EQ(light->getInnerRadius(), 20.0f);
    EXPECT_FLOAT_EQ(editor->innerAngleRow->value, 20.0f);
}

TEST_F(LightInspector, AnInnerAngleEditUndoesAndRedoesOnTheLightAndTheRow)
{
    GX::Light* light = spot(45.0f, 30.0f);
    GX::LightEditor* editor = showLights({light});
    typeInto(editor->innerAngleRow, "20");
    EXPECT_FLOAT_EQ(light->getInnerRadius(), 20.0f);
    EXPECT_FLOAT_EQ(light->getOuterRadius(), 45.0f);
    EXPECT_EQ(undoName(), "Change light inner radius");

    undo();
    EXPECT_FLOAT_EQ(light->getInnerRadius(), 30.0f);
    EXPECT_FLOAT_EQ(light->getOuterRadius(), 45.0f);
    // Undo put a new editor in place, so the old pointer is replaced before a row is read.
    editor = static_cast<GX::LightEditor*>(current());
    EXPECT_FLOAT_EQ(editor->innerAngleRow->value, 30.0f) << "the row rebuilt from the light";
    EXPECT_FLOAT_EQ(editor->outerAngleRow->value, 45.0f);
    redo();
    EXPECT_FLOAT_EQ(light->getInnerRadius(), 20.0f);
    EXPECT_FLOAT_EQ(light->getOuterRadius(), 45.0f);
    editor = static_cast<GX::LightEditor*>(current());
    EXPECT_FLOAT_EQ(editor->innerAngleRow->value, 20.0f);
}

TEST_F(LightInspector, ANegativeRadiusStoresZeroWhileTheRecordKeepsTheEntry)
{
    GX::Light* a = withComponent<GX::Light>("A");
    GX::Light* b = withComponent<GX::Light>("B");
    a->radius = 3.0f;
    b->radius = 8.0f;
    showLights({a, b});
    typeInto(row("Radius"), "-5");
    EXPECT_FLOAT_EQ(a->radius, 0.0f);
    EXPECT_FLOAT_EQ(b->radius, 0.0f);
    // The record keeps -5, and redo sends it through the same rule again, which gives 0 once more.
    EXPECT_FLOAT_EQ(GX::Undo::records.back()->floatData[1].at(static_cast<GX::Component*>(b)), -5.0f);
    undo();
    EXPECT_FLOAT_EQ(a->radius, 3.0f);
    EXPECT_FLOAT_EQ(b->radius, 8.0f);
    redo();
    EXPECT_FLOAT_EQ(b->radius, 0.0f);
}

TEST_F(LightInspector, TheStyleSpeedIsClampedAndANonFiniteOneBecomesTen)
{
    GX::Light* light = withComponent<GX::Light>("Lamp");
    showLights({light});
    auto* speed = row<GX::PropFloat>("Lightstyle steps/sec");
    ASSERT_NE(speed, nullptr);
    EXPECT_FLOAT_EQ(speed->minValue, 0.0f);
    EXPECT_FLOAT_EQ(speed->maxValue, 120.0f);
    // NaN compares false with any number, so limits alone cannot place it and it gets the fixed
    // 10; 500 and -3 end at the limits 120 and 0, 42 passes.
    const struct { float entered, stored; } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 10.0f}, {500.0f, 120.0f}, {-3.0f, 0.0f}, {42.0f, 42.0f}};
    for (const auto& c : cases)
    {
        speed = row<GX::PropFloat>("Lightstyle steps/sec");
        // Calling the handler directly brings 500 or NaN past the row's own limits to the editor's
        // code.
        speed->onChange(speed, c.entered);
        EXPECT_FLOAT_EQ(light->getLightStyleSpeed(), c.stored) << c.entered;
        // Unlike the radius, the speed is recorded after clamping: 500 is stored as 120.
        EXPECT_FLOAT_EQ(GX::Undo::records.back()->floatData[1].begin()->second, c.stored) << "the applied value";
    }
}

TEST_F(LightInspector, AnIntensityEditSurvivesSavingAndReopening)
{
    GX::Light* light = withComponent<GX::Light>("Lamp");
    showLights({light});
    typeInto(row("Intensity"), "5");
    GX::Light* reopened = saveAndReopen<GX::Light>("Lamp", "Light");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->intensity, 5.0f);
}
