// The list of internal calls as a whole: its names, handlers and classes,
// and the registration table generated from it.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Scripting/InternalCallTable.h"

namespace
{
    // One accepted line of the list, cut down to the columns the tests compare: fields 0, 1 and 3
    // of four. className and method together form the name of a call and must be unique, while
    // handlers may be shared, which is why the first test expects 513 entries but only 463
    // handlers.
    struct Entry
    {
        std::string className, method, handler;
    };

    // For text of nothing but blanks both searches return npos, so the check on first has to come
    // before substr, which throws when its start lies past the end. For " a b\r" first is 1 and
    // last is 3, which gives the three characters "a b".
    std::string trim(const std::string& text)
    {
        const std::size_t first = text.find_first_not_of(" \t\r");
        const std::size_t last = text.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    std::vector<Entry> readList()
    {
        // A list that cannot be opened yields no lines and so an empty result; the entry count in
        // the first test then fails.
        std::ifstream file(NORVA_CALL_LIST);
        std::vector<Entry> entries;
        std::string line;
        while (std::getline(file, line))
        {
            line = trim(line);
            // Tested after trimming, so an indented '#' line is skipped as well, and line[0] is
            // read only when there is a character.
            if (line.empty() || line[0] == '#')
                continue;
            std::vector<std::string> fields;
            std::stringstream parts(line);
            std::string field;
            while (std::getline(parts, field, '|'))
                fields.push_back(trim(field));
            // EXPECT does not end the function: a malformed line is reported with its text and
            // left out, and reading goes on. A line ending in '|' has no fourth field, because
            // getline yields nothing after the last separator.
            EXPECT_EQ(fields.size(), 4u) << line;
            if (fields.size() == 4)
                entries.push_back({fields[0], fields[1], fields[3]});
        }
        return entries;
    }
}

TEST(InternalCallCounts, NamesHandlersAndClassesOfTheWholeApi)
{
    const std::vector<Entry> entries = readList();
    EXPECT_EQ(entries.size(), 513u);
    std::set<std::string> handlers, names;
    std::map<std::string, int> perClass;
    std::vector<std::string> withParameters;
    for (const Entry& e : entries)
    {
        handlers.insert(e.handler);
        names.insert(e.className + "::" + e.method);
        ++perClass[e.className];
        // Only a method written with its parameter list contains '('.
        if (e.method.find('(') != std::string::npos)
            withParameters.push_back(e.className + "::" + e.method);
    }
    // The set drops repeats, so equal sizes mean that no class and method pair occurs twice.
    EXPECT_EQ(names.size(), entries.size()) << "a name is listed twice";
    EXPECT_EQ(handlers.size(), 463u);
    const std::map<std::string, int> expected = {
        {"QualitySettings", 33}, {"Rigidbody", 27},      {"TextInput", 26},      {"AudioSource", 25},
        {"Transform", 25},       {"Material", 24},       {"SubMesh", 24},        {"GameObject", 23},
        {"Button", 16},          {"HingeJoint", 16},     {"Light", 16},          {"VideoPlayer", 16},
        {"UIElement", 15},       {"Camera", 14},         {"FreeJoint", 14},      {"MonoBehaviour", 14},
        {"ConeTwistJoint", 12},  {"FixedJoint", 10},     {"Input", 10},          {"NavMeshAgent", 10},
        {"PlayerPrefs", 10},     {"RenderTexture", 10},  {"Text", 10},           {"Animation", 9},
        {"Mesh", 9},             {"Time", 8},            {"MeshRenderer", 7},    {"Spline", 7},
        {"Vehicle", 6},          {"Quaternion", 5},      {"AudioListener", 4},   {"CapsuleCollider", 4},
        {"Collider", 4},         {"Component", 4},       {"Cursor", 4},          {"ParticleEmitter", 4},
        {"Texture", 4},          {"GUI", 3},             {"Application", 2},     {"BoxCollider", 2},
        {"Graphics", 2},         {"Image", 2},           {"LayerMask", 2},       {"MeshCollider", 2},
        {"ParticleSystem", 2},   {"Physics", 2},         {"Random", 2},          {"RenderSettings", 2},
        {"SceneManager", 2},     {"Screen", 2},          {"SphereCollider", 2},  {"Asset", 1},
        {"Canvas", 1},           {"Debug", 1},           {"Prefab", 1},          {"Shader", 1}};
    EXPECT_EQ(expected.size(), 56u);
    // Comparing whole maps catches a missing class and an unexpected one as well as a wrong count.
    EXPECT_EQ(perClass, expected);
    const std::vector<std::string> overloads = {
        "Material::.ctor(string)", "Mesh::RemoveSubMesh(NorvaEngine.SubMesh)", "Mesh::RemoveSubMesh(int)",
        "Graphics::INTERNAL_captureScreenshot(string)",
        "Graphics::INTERNAL_blit(NorvaEngine.Material,NorvaEngine.RenderTexture,bool)"};
    EXPECT_EQ(std::set<std::string>(withParameters.begin(), withParameters.end()),
              std::set<std::string>(overloads.begin(), overloads.end()));
    // The sets above hide a repeated overload; the plain count does not.
    EXPECT_EQ(withParameters.size(), 5u);
}

TEST(InternalCallCounts, TheRegistrationTableHoldsEveryListedNameInOrder)
{
    // Vectors rather than sets, so a call that is moved, missing or repeated in the table fails
    // the comparison.
    std::vector<std::string> listed, registered;
    for (const Entry& e : readList())
        listed.push_back("NorvaEngine." + e.className + "::" + e.method);
    for (const GX::InternalCalls::InternalCall* call = GX::InternalCalls::begin(); call != GX::InternalCalls::end();
         ++call)
    {
        registered.push_back(call->name);
        EXPECT_NE(call->function, nullptr) << call->name;
    }
    EXPECT_EQ(registered, listed);
}
