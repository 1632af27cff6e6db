/*
 * Defines the engine's fixed name tables and the small tests that read them. The tables are plain
 * lists searched from the front with exact, case-sensitive comparison, so a caller prepares the
 * text first: an extension in lower case without its dot, a C# type with its namespace. The two
 * type tests build on the same membership test, and each adds one rule of its own.
 */
#include "Core/EngineTables.h"

#include <algorithm>

namespace GX
{
    // These lists are filled while the program's static objects are initialised, so no static
    // initialiser in another source file may rely on them.
    const std::vector<std::string> multipleComponentTypes = {"BoxCollider", "SphereCollider", "CapsuleCollider",
                                                             "NavMeshObstacle", "MonoScript"};

    const std::vector<std::string> audioFileExtensions = {"ogg", "wav", "mp3"};

    const std::vector<std::string> videoFileExtensions = {"mp4", "avi", "wmv", "3gp", "mkv"};

    const std::vector<std::string> imageFileExtensions = {"jpg", "png", "jpeg", "bmp", "psd", "tga", "gif",
                                                          "pic", "ppm", "pgm", "hdr", "dds", "tif"};

    const std::vector<std::string> modelFileExtensions = {
        "3d",  "3ds",  "3mf", "ac",  "ac3d", "acc",  "amj", "ase", "ask", "b3d", "blend", "bvh",
        "cms", "cob",  "dae", "dxf", "enff", "fbx",  "gltf", "hmb", "ifc", "irr", "lwo",  "lws",
        "lxo", "m3d",  "md2", "md3", "md5",  "mdc",  "mdl", "mesh", "mot", "ms3d", "ndo", "nff",
        "obj", "off",  "ogex", "ply", "pmx", "prj",  "q3o", "q3s", "raw", "scn", "sib",  "smd",
        "stp", "stl",  "ter", "uc",  "vta",  "x",    "x3d", "xgl", "zgl",
        // glTF's binary form and zipped Collada, as models usually ship
        "glb", "zae"};

    const std::vector<std::string> managedReferenceClassNames = {
        "NorvaEngine.Transform",       "NorvaEngine.Animation",      "NorvaEngine.AudioListener",
        "NorvaEngine.AudioSource",     "NorvaEngine.VideoPlayer",    "NorvaEngine.NavMeshAgent",
        "NorvaEngine.NavMeshObstacle", "NorvaEngine.Spline",         "NorvaEngine.BoxCollider",
        "NorvaEngine.CapsuleCollider", "NorvaEngine.MeshCollider",   "NorvaEngine.SphereCollider",
        "NorvaEngine.TerrainCollider", "NorvaEngine.ConeTwistJoint", "NorvaEngine.FixedJoint",
        "NorvaEngine.FreeJoint",       "NorvaEngine.HingeJoint",     "NorvaEngine.Rigidbody",
        "NorvaEngine.Vehicle",         "NorvaEngine.Camera",         "NorvaEngine.Light",
        "NorvaEngine.MeshRenderer",    "NorvaEngine.ParticleSystem", "NorvaEngine.Terrain",
        "NorvaEngine.Water",           "NorvaEngine.Button",         "NorvaEngine.Canvas",
        "NorvaEngine.Image",           "NorvaEngine.Mask",           "NorvaEngine.Text",
        "NorvaEngine.TextInput"};

    const std::string primitiveMeshFolder = "Primitives/UnitScaleV1/";

    std::array<SceneWindow*, 2> extraSceneViews = {nullptr, nullptr};

    bool tableContains(const std::vector<std::string>& table, const std::string& value)
    {
        // In the image table "png" is found, but "PNG" and ".png" are not; an empty table gives
        // false.
        return std::find(table.begin(), table.end(), value) != table.end();
    }

    bool isManagedReferenceType(const std::string& typeName)
    {
        // GameObject is not in the table, so it is tested by itself. A bare "Transform" without
        // the namespace gives false.
        return typeName == "NorvaEngine.GameObject" || tableContains(managedReferenceClassNames, typeName);
    }

    bool canAddComponentType(const std::vector<std::string>& existingTypes, const std::string& typeName)
    {
        // With {"Camera", "BoxCollider"} present, another "BoxCollider" passes the first test,
        // "Camera" fails both and "Light" passes the second.
        return tableContains(multipleComponentTypes, typeName) || !tableContains(existingTypes, typeName);
    }
}
