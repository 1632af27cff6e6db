// The model library opened on first use, in a program that does not link it:
// not there at the start, opened by the first import; without it imports and
// exports fail with one error and nothing is written, and it comes back.
#include "ImportTestSupport.h"

#include "Import/ModelExporter.h"
#include "Import/ModelLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <fstream>

using namespace importtest;

namespace
{
    // Whether the model library is loaded into this process.
    bool libraryLoaded()
    {
        void* handle = dlopen(GX::ModelLibrary::defaultName, RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    int linesContaining(const std::vector<testsupport::LogLine>& log, const std::string& part)
    {
        return int(std::count_if(log.begin(), log.end(), [&part](const testsupport::LogLine& line) {
            return line.text.find(part) != std::string::npos;
        }));
    }

    const char* const unavailable = ": models can be neither imported nor exported";
}

class ModelLibraryUse : public ImportTest
{
protected:
    // A two-triangle quad written by hand (no model library), 3 units wide, 2 deep, 5 up.
    void writeQuad(const std::string& name)
    {
        std::filesystem::create_directories(assets + "Models");
        std::ofstream(assets + "Models/" + name) << "o Quad\nv 0 5 0\nv 3 5 0\nv 3 5 2\nv 0 5 2\nf 1 2 3\nf 1 3 4\n";
    }

    // The vertices and triangle corners of the meshes an instantiation attached.
    std::pair<std::vector<glm::vec3>, std::size_t> attachedGeometry() const
    {
        std::vector<glm::vec3> positions;
        std::size_t corners = 0;
        for (const TestMeshRenderer* renderer : attached)
            for (const GX::SubMesh* sub : renderer->mesh->subMeshes)
            {
                for (const GX::MeshVertex& vertex : sub->vertices)
                    positions.push_back(vertex.position);
                corners += sub->indices.size();
            }
        return {positions, corners};
    }
};

TEST_F(ModelLibraryUse, TheProgramStartsWithoutItAndTheFirstImportOpensIt)
{
    if (libraryLoaded())
        GTEST_SKIP() << "an earlier case of this process has imported a model";
    writeQuad("Quad.obj");
    EXPECT_FALSE(libraryLoaded());

    ASSERT_NE(GX::instantiateModel(assets, "Models/Quad.obj"), nullptr);
    EXPECT_TRUE(libraryLoaded());
    const auto [positions, corners] = attachedGeometry();
    EXPECT_EQ(corners, 6u);
    ASSERT_FALSE(positions.empty());
    const auto [low, high] = std::minmax_element(positions.begin(), positions.end(),
                                                 [](const glm::vec3& a, const glm::vec3& b) { return a.x < b.x; });
    EXPECT_FLOAT_EQ(high->x - low->x, 3.0f);
    EXPECT_FLOAT_EQ(positions.front().y, 5.0f);
    EXPECT_FALSE(loggedContaining("Model library unavailable"));
}

TEST_F(ModelLibraryUse, WithoutItImportsAndExportsFailWithOneErrorAndItComesBack)
{
    writeQuad("Quad.obj");
    ASSERT_FALSE(GX::ModelLibrary::reopen("libnorva-no-model-library.so.0"));
    EXPECT_TRUE(loggedContaining("Model library unavailable (libnorva-no-model-library.so.0"));
    EXPECT_FALSE(GX::ModelLibrary::ensureOpen());

    EXPECT_EQ(GX::instantiateModel(assets, "Models/Quad.obj"), nullptr);
    EXPECT_TRUE(loggedContaining("[" + assets + "Models/Quad.obj] Import error: Model library unavailable"));
    EXPECT_TRUE(attached.empty());
    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    const std::string exported = assets + "Exported.obj";
    GX::exportModel(exported, {object}, 1);
    EXPECT_FALSE(std::filesystem::exists(exported));
    EXPECT_EQ(linesContaining(log, unavailable), 1);

    // Back with the library, the same file imports and the export is written.
    ASSERT_TRUE(GX::ModelLibrary::reopen(GX::ModelLibrary::defaultName));
    GX::GameObject* quad = GX::instantiateModel(assets, "Models/Quad.obj");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(attachedGeometry().second, 6u);
    GX::exportModel(exported, {quad}, 1);
    EXPECT_TRUE(std::filesystem::exists(exported));
    EXPECT_EQ(linesContaining(log, unavailable), 1);
}
