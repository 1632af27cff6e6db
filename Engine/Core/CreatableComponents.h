#pragma once

#include <functional>
#include <string>
#include <vector>

namespace GX
{
    class Component;

    // Component types that scripts may add by their short C# class name. Each
    // subsystem registers its own at start-up.
    class CreatableComponents
    {
    public:
        struct Kind
        {
            std::string name;
            // Only one per object: adding again returns the existing one.
            bool single = true;
            std::function<Component*()> create;
        };

        // Registers a kind, replacing one of the same name.
        static void add(Kind kind);
        // The kind of that name, or null.
        static const Kind* find(const std::string& name);

    private:
        static std::vector<Kind>& kinds();
    };
}
