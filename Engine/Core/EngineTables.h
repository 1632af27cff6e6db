#pragma once

#include <array>
#include <string>
#include <vector>

#include "Math/Angles.h"

namespace GX
{
    // Component types an object may hold more than once.
    extern const std::vector<std::string> multipleComponentTypes;

    // File kinds by lower-case extension without the dot.
    extern const std::vector<std::string> audioFileExtensions;
    extern const std::vector<std::string> videoFileExtensions;
    extern const std::vector<std::string> imageFileExtensions;
    extern const std::vector<std::string> modelFileExtensions;

    // C# types whose script fields refer to a game object (besides
    // "NorvaEngine.GameObject" itself).
    extern const std::vector<std::string> managedReferenceClassNames;

    // Library sub-folder of the cached unit-scale primitive meshes.
    extern const std::string primitiveMeshFolder;

    // Exact membership test against one of the tables above.
    bool tableContains(const std::vector<std::string>& table, const std::string& value);

    // Whether a script field of this C# type holds a game-object reference.
    bool isManagedReferenceType(const std::string& typeName);

    // Whether `typeName` may be added to an object whose components have the
    // given types (the paste rule of the object inspector).
    bool canAddComponentType(const std::vector<std::string>& existingTypes, const std::string& typeName);

    // Slots for the Editor's additional scene views (null when free).
    class SceneWindow;
    extern std::array<SceneWindow*, 2> extraSceneViews;
}
