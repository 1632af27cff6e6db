#pragma once

#include <string>

#include "Layout/PanelLayout.h"
#include "Widgets/UiReport.h"

namespace GX
{
    // Marks a docked panel's tab button for the interface report as "Tab/" + name (when the report is on).
    inline void markPanelTab(const char* name)
    {
        if (!UiReport::enabled())
            return;
        ImVec2 min, max;
        if (PanelLayout::main().tabRect(name, min, max))
            UiReport::markRect(std::string("Tab/") + name, min.x, min.y, max.x - min.x, max.y - min.y);
    }
}
