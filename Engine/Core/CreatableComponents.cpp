/*
 * Keeps the registered component kinds in one list, which add and find search by exact name.
 */
#include "Core/CreatableComponents.h"

namespace GX
{
    std::vector<CreatableComponents::Kind>& CreatableComponents::kinds()
    {
        // Built on first use, so registration does not depend on static initialisation order.
        static std::vector<Kind> list;
        return list;
    }

    void CreatableComponents::add(Kind kind)
    {
        for (Kind& existing : kinds())
        {
            if (existing.name == kind.name)
            {
                existing = std::move(kind);
                return;
            }
        }
        // Growth may move the elements, so do not keep a pointer from find across an add.
        kinds().push_back(std::move(kind));
    }

    const CreatableComponents::Kind* CreatableComponents::find(const std::string& name)
    {
        for (const Kind& kind : kinds())
        {
            if (kind.name == name)
                return &kind;
        }
        return nullptr;
    }
}
