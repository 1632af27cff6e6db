/*
 * Gives each CSG test an empty scene on top of process-wide state, and puts that state back
 * afterwards. `SetUp` saves and replaces the globals, the builders hang objects into the engine's
 * scene, and the measuring helpers read what the manager made of them. The builders don't call for
 * a rebuild themselves: a test must do so before it measures, or it sees the state of the last
 * rebuild. `TearDown` has to undo everything `SetUp` changed, because engine and manager are
 * singletons that outlive the test.
 */
#pragma once

// Shared set-up of the CSG tests: a scratch project with the source tree's
// built-in resources, the CSG kinds and manager installed, materials that
// compile no shaders, logged errors captured, and small scene builders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <glm/glm.hpp>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Serialization/Scene.h"
#include "Support/CapturedLog.h"
#include "Support/ScratchProject.h"

namespace csgtest
{
    class CSGTest : public ::testing::Test, public testsupport::CapturedLog
    {
    protected:
        GX::Engine& engine = *GX::Engine::getSingleton();
        GX::CSGManager& manager = GX::CSGManager::getSingleton();

        // The services are installed before the asset set-up that is called through them, and the
        // scratch project exists before the tests load materials from it.
        void SetUp() override
        {
            GX::Application::installServices();
            GX::Application::services().initAssets();
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const char* source = std::getenv("NORVA_SOURCE_DIR");
            // Process id, suite and test name together make the folder unique, so test processes
            // running side by side don't share files.
            scratch.emplace(std::filesystem::temp_directory_path() /
                                ("norva-csg-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                                 info->name()),
                            std::string(source ? source : ".") + "/BuiltinResources/");
            // Saved before it is overwritten, as is the shader hook below, so that `TearDown` can
            // restore what other suites in this process expect.
            savedRuntime = engine.isRuntime;
            engine.isRuntime = false;
            savedCompile = GX::Material::compileShader;
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            // Lightmaps are looked up in a folder named after the loaded scene, so the lightmap
            // test depends on this exact path.
            GX::Scene::loadedScene = "Scenes/Room.scene";
            // Comes last, so capturing begins once the set-up has done its work.
            captureLog();
        }

        // Works from users to used: the manager's geometries point to models and materials, so
        // they go before the scene objects and the assets. The scratch project goes last.
        void TearDown() override
        {
            manager.clear();
            engine.clear();
            GX::Asset::unloadAll();
            GX::Debug::clearListeners();
            GX::Material::compileShader = savedCompile;
            GX::Scene::loadedScene.clear();
            engine.isRuntime = savedRuntime;
            scratch.reset();
        }

        GX::GameObject* object(const std::string& name, GX::GameObject* parent = nullptr)
        {
            GX::GameObject* o = engine.createGameObject();
            o->setName(name);
            // Without a parent the object stays at the top level of the scene.
            if (parent)
                o->getTransform()->setParent(parent->getTransform());
            return o;
        }

        // The model starts without brushes, and such a model gets no geometry from a rebuild.
        GX::CSGModel* model(const std::string& name = "Model")
        {
            GX::GameObject* o = object(name);
            auto* m = new GX::CSGModel();
            o->addComponent(m);
            return m;
        }

        // A brush object under `parent` at `position` with `scale`.
        GX::CSGBrush* brush(GX::GameObject* parent, const std::string& name, int type = 0,
                            glm::vec3 position = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f),
                            bool subtract = false)
        {
            GX::GameObject* o = object(name, parent);
            // Position and scale are set after the parent, so they apply to the object where it
            // will stay.
            o->getTransform()->setPosition(position);
            o->getTransform()->setScale(scale);
            auto* b = new GX::CSGBrush();
            o->addComponent(b);
            // Fills the brush with the vertices and faces of its shape, which is why tests can
            // edit them as soon as this returns. Type 0 is a cube with a side of 2 at scale 1, so
            // its volume is 8.
            b->setBrushType(type);
            // 1 subtracts the brush from what came before it, 0 adds it.
            b->operation = subtract ? 1 : 0;
            return b;
        }

        // The same for a brush directly under a model. The defaults are written out in both
        // overloads and have to be kept equal.
        GX::CSGBrush* brush(GX::CSGModel* parent, const std::string& name, int type = 0,
                            glm::vec3 position = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f),
                            bool subtract = false)
        {
            return brush(parent->getGameObject(), name, type, position, scale, subtract);
        }

        // The enclosed volume of a model's geometry (0 without one).
        double volume(GX::CSGModel* m) const
        {
            GX::CSGGeometry* geometry = manager.findGeometry(m);
            if (!geometry)
                return 0.0;
            // Adds up the signed volumes of the tetrahedra between the origin and each triangle.
            // The corners (1,0,0), (0,1,0), (0,0,1) give 1/6. In a closed mesh the parts outside
            // the solid cancel out, so its position doesn't matter; faces that point inward make
            // the sum negative.
            double v = 0.0;
            for (GX::CSGGeometry::SubMesh* s : geometry->subMeshes)
                for (std::size_t i = 0; i + 2 < s->indices.size(); i += 3)
                {
                    // Widened to double before multiplying, so that rounding stays far below the
                    // tests' tolerance of 1e-4 even away from the origin.
                    const glm::dvec3 a(s->vertices[s->indices[i]].position);
                    const glm::dvec3 b(s->vertices[s->indices[i + 1]].position);
                    const glm::dvec3 c(s->vertices[s->indices[i + 2]].position);
                    v += glm::dot(a, glm::cross(b, c)) / 6.0;
                }
            return v;
        }

        std::size_t triangles(GX::CSGModel* m) const
        {
            GX::CSGGeometry* geometry = manager.findGeometry(m);
            std::size_t n = 0;
            if (geometry)
                for (GX::CSGGeometry::SubMesh* s : geometry->subMeshes)
                    n += s->indices.size() / 3;
            // Counted from the indices, because vertices may be shared after a full rebuild.
            return n;
        }

        // The error lines that begin with `prefix`.
        std::vector<std::string> errorsStartingWith(const std::string& prefix) const
        {
            std::vector<std::string> out;
            // `rfind` with position 0 can match only at the start of the line, which makes it a
            // prefix test that doesn't search the rest.
            for (const testsupport::LogLine& line : log)
                if (line.type == GX::Debug::Error && line.text.rfind(prefix, 0) == 0)
                    out.push_back(line.text);
            return out;
        }

        // Optional because its path needs the running test's name, known only in `SetUp`, and
        // because `TearDown` has to end it at a fixed point.
        std::optional<TestSupport::ScratchProject> scratch;

    private:
        bool savedRuntime = true;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
    };
}
