#pragma once

#include <cstdint>
#include <string>

#include "Components/Component.h"

namespace GX
{
    // A script component: a game object's instance of a script class of the
    // game assembly. Its twin is the script object that receives the events.
    class MonoScript final : public Component
    {
    public:
        MonoScript() = default;
        ~MonoScript() override { ++deletions; }

        // Counts deleted script components, so that walks over a list of
        // scripts notice a deletion made by a script call.
        static inline std::uint64_t deletions = 0;

        std::string getComponentType() const override { return "MonoScript"; }
        Component* onClone() override;

        const std::string& getClassName() const { return className; }
        // Binds the script class of that name and, while the library is open,
        // makes the twin (its constructor runs); an unknown name leaves no twin.
        void setClassName(const std::string& name);
        // The class is stale once the library closes.
        void clearScriptClass() { managedClass = nullptr; }

        // Set by the first "Start" sent to the script.
        bool started = false;

    private:
        std::string className;
    };

    // Registers the "MonoScript" kind of scene and prefab files (class name only).
    void registerMonoScriptKind();
}
