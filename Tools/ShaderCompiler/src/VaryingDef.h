#pragma once

#include <string>
#include <vector>

namespace shaderc
{
    // One declaration of the varying definition file:
    //   [flat|smooth|noperspective|centroid ...] TYPE NAME : SEMANTIC [= DEFAULT];
    struct Varying
    {
        std::string qualifiers;  // interpolation qualifiers, blank-separated
        std::string type;
        std::string name;
        std::string semantic;
        std::string defaultValue;  // expression text, empty when none
        int line = 0;
    };

    struct VaryingDef
    {
        std::vector<Varying> entries;
        const Varying* find(const std::string& name) const;
    };

    // Parses the file's text; on a malformed declaration returns false with
    // "line: message" in error.
    bool parseVaryingDef(const std::string& text, VaryingDef& out, int& errorLine, std::string& error);
}
