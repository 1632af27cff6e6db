#pragma once

// Test objects of the hierarchy panel's cases.

#include <string>
#include <utility>

#include "Components/Component.h"

namespace HierarchyTest
{
    // A component that only has a type name.
    class TypedComponent : public GX::Component
    {
    public:
        explicit TypedComponent(std::string type) : type(std::move(type)) {}
        std::string getComponentType() const override { return type; }

    private:
        std::string type;
    };
}
