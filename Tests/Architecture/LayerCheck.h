#pragma once

#include <string>
#include <vector>

// The include check of the engine's layers: the table of ARCHITECTURE.md and the
// includes of every source file under Libraries/, Engine/, Player/ and Editor/.
namespace LayerCheck
{
    struct Layer
    {
        std::string name;
        // Folders end in "/"; other paths are file stems (".h" and ".cpp").
        std::vector<std::string> paths;
    };

    struct Result
    {
        int files = 0;
        int includes = 0;
        // "file:line: text" for each include of a higher layer, "file: text" for a
        // file without a layer.
        std::vector<std::string> violations;
    };

    // The layers of the fenced "layers" block, lowest first; empty without one.
    std::vector<Layer> readTable(const std::string& text);

    // The index of the layer of a path relative to the source root, or -1.
    // The most specific path decides: a file stem, then the longest folder.
    int layerOf(const std::vector<Layer>& layers, const std::string& relativePath);

    // Checks the source tree at `root` against its ARCHITECTURE.md.
    Result check(const std::string& root);
}
