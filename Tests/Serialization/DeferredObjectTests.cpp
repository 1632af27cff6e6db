#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Filling.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/RecordPlan.h"
#include "Serialization/Records.h"

namespace
{
    using Bytes = std::shared_ptr<const std::vector<unsigned char>>;

    Bytes shared(const std::string& bytes)
    {
        return std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
    }

    // The message of a read, "ok" when it succeeds.
    template <typename Read>
    std::string outcome(Read read)
    {
        try
        {
            read();
            return "ok";
        }
        catch (const std::invalid_argument& e)
        {
            return e.what();
        }
    }

    // The scene with its deferred objects decoded in front of the others.
    GX::SScene decoded(const GX::SScene& scene)
    {
        GX::SScene result = scene;
        std::vector<GX::SGameObject> objects = scene.deferredObjects.decodeAll();
        objects.insert(objects.end(), scene.gameObjects.begin(), scene.gameObjects.end());
        result.gameObjects = std::move(objects);
        result.deferredObjects.clear();
        return result;
    }

    // Every cut of `good` from byte `from` on, every byte from there flipped
    // by three masks, and `good` itself.
    std::vector<std::string> damagedCopies(const std::string& good, size_t from)
    {
        std::vector<std::string> damaged;
        for (size_t cut = from; cut < good.size(); ++cut)
            damaged.push_back(good.substr(0, cut));
        for (size_t at = from; at < good.size(); ++at)
        {
            for (unsigned char mask : {0xA5, 0x01, 0x80})
            {
                std::string flipped = good;
                flipped[at] = static_cast<char>(flipped[at] ^ mask);
                damaged.push_back(flipped);
            }
        }
        damaged.push_back(good);
        return damaged;
    }

    // Reads each of `files` whole and from shared bytes, expecting the same
    // message and records; the number read with deferred objects.
    size_t expectReadsAlike(const std::vector<std::string>& files, const std::string& label)
    {
        size_t deferredReads = 0;
        for (const std::string& bytes : files)
        {
            GX::SScene whole, deferred;
            const std::string wholeOutcome =
                outcome([&] { GX::BinarySerializer::fromBytes(bytes, whole, "Scene"); });
            const std::string deferredOutcome =
                outcome([&] { GX::BinarySerializer::fromBytes(shared(bytes), deferred, "Scene"); });
            const bool sameRecords = decoded(deferred) == whole;
            EXPECT_EQ(deferredOutcome, wholeOutcome) << "size " << bytes.size() << label;
            EXPECT_TRUE(sameRecords) << "size " << bytes.size() << label;
            // The first difference is enough.
            if (deferredOutcome != wholeOutcome || !sameRecords)
                return deferredReads;
            if (!deferred.deferredObjects.empty())
                ++deferredReads;
        }
        return deferredReads;
    }

    // Objects with four elements of every component kind, all fields set.
    GX::SScene filledScene(bool withCloudSystems)
    {
        GX::SScene scene;
        Fixture::FillingSerializer filler;
        filler.fill(scene);
        for (GX::SGameObject& object : scene.gameObjects)
        {
            if (!withCloudSystems)
                object.cloudSystems.clear();
        }
        return scene;
    }
}

// Objects read from shared bytes are checked by plan and decode to exactly
// the records a whole read makes, every component kind included; a kind
// whose stored fields depend on its values is read whole.
TEST(DeferredObjects, DecodeAsAWholeReadDoes)
{
    for (bool withCloudSystems : {false, true})
    {
        const GX::SScene scene = filledScene(withCloudSystems);
        ASSERT_EQ(scene.gameObjects.size(), 4u);
        GX::SScene source = scene;
        const std::string bytes = GX::BinarySerializer::toBytes(source, "Scene");

        GX::SScene whole, deferred;
        GX::BinarySerializer::fromBytes(bytes, whole, "Scene");
        GX::BinarySerializer::fromBytes(shared(bytes), deferred, "Scene");
        EXPECT_TRUE(whole.deferredObjects.empty());
        EXPECT_EQ(deferred.objectCount(), 4u);
        EXPECT_EQ(deferred.deferredObjects.size(), withCloudSystems ? 0u : 4u);
        EXPECT_TRUE(decoded(deferred) == whole) << "cloud systems " << withCloudSystems;

        // Saved again, a deferred scene writes the same bytes.
        EXPECT_EQ(GX::BinarySerializer::toBytes(deferred, "Scene"), bytes);
    }
}

// Every cut and every damaged byte of a scene fails from shared bytes with
// the message of a whole read and leaves the same records behind; what the
// plan does not cover (older object versions) is read whole.
TEST(DeferredObjects, DamagedScenesFailAsAWholeReadDoes)
{
    // Unique name, parent and light style of each object (no style: no light).
    const struct
    {
        const char* uniqueName;
        const char* parent;
        const char* lightStyle;
    } objects[] = {{"u0", "", nullptr}, {"u1", "u0", "flicker"}, {"u2", "u0", nullptr}};
    GX::SScene scene;
    for (const auto& entry : objects)
    {
        GX::SGameObject record;
        record.name = std::string("Object ") + entry.uniqueName;
        record.uniqueName = entry.uniqueName;
        record.parentName = entry.parent;
        GX::SMeshRenderer renderer;
        renderer.meshName = "Primitives/UnitScaleV1/cube.mesh";
        renderer.materialNames = {"Materials/A.material", ""};
        record.meshRenderers = {renderer};
        if (entry.lightStyle)
            record.lights.emplace_back().lightStyle = entry.lightStyle;
        scene.gameObjects.push_back(record);
    }
    const std::string good = GX::BinarySerializer::toBytes(scene, "Scene");
    const size_t deferredReads = expectReadsAlike(damagedCopies(good, 0), "");
    EXPECT_GT(deferredReads, good.size());
}

// Objects laid out alike are checked against a layout learned from the
// first of them (and, in a run of the same string lengths, against the
// offsets of the one before): in a list of mostly one layout, of few
// layouts, and of a layout per object (given up, later objects checked by
// the plan alone), every cut and damaged byte of the last objects fails or
// decodes exactly as a whole read does.
TEST(DeferredObjects, DamagedLaterObjectsFailAsAWholeReadDoes)
{
    // Layouts by material name count (and a light on every fifth object):
    // two, four that are all kept, and one per object (given up after a while).
    for (int materialLayouts : {1, 2, 48})
    {
        GX::SScene scene;
        for (int i = 0; i < 48; ++i)
        {
            GX::SGameObject record;
            record.name = "Object " + std::to_string(i);
            record.uniqueName = "u" + std::to_string(i);
            GX::SMeshRenderer renderer;
            renderer.meshName = "Primitives/Cube.mesh";
            renderer.materialNames.assign(static_cast<size_t>(i % materialLayouts), "Materials/A.material");
            record.meshRenderers = {renderer};
            if (i % 5 == 0)
                record.lights.emplace_back();
            scene.gameObjects.push_back(record);
        }
        const std::string good = GX::BinarySerializer::toBytes(scene, "Scene");

        // The bytes of the last three objects and the scene fields after them.
        const size_t from = good.size() - 3 * (good.size() / scene.gameObjects.size());
        const size_t deferredReads =
            expectReadsAlike(damagedCopies(good, from), ", " + std::to_string(materialLayouts) + " layouts");
        EXPECT_GT(deferredReads, good.size() - from);
    }
}

// A plan is recorded per record type from its serialize: the same plan
// every time, and a list of a kind it cannot plan still reads when empty.
TEST(DeferredObjects, PlansAreRecordedOnce)
{
    const GX::RecordPlan& plan = GX::Archive::planOf<GX::SGameObject>();
    EXPECT_EQ(&plan, &GX::Archive::planOf<GX::SGameObject>());

    GX::SGameObject object;
    object.name = "Plain";
    object.monoScripts.emplace_back().fields.emplace_back().stringListValue = {"a", "b"};
    GX::SScene scene;
    scene.gameObjects = {object, object};
    const std::string bytes = GX::BinarySerializer::toBytes(scene, "Scene");
    GX::SScene deferred;
    GX::BinarySerializer::fromBytes(shared(bytes), deferred, "Scene");
    ASSERT_EQ(deferred.deferredObjects.size(), 2u);
    GX::SGameObject back;
    deferred.deferredObjects.decode(1, back);
    EXPECT_TRUE(back == object);
}
