#pragma once

#include "atlas/Atlas.h"

#include <cstdint>
#include <vector>

namespace atlas::detail
{
    // One parameterised chart of a mesh, in world units with its bounding box
    // starting at (0, 0).
    struct ChartData
    {
        std::vector<std::uint32_t> faces;        // source faces
        std::vector<std::uint32_t> vertexSource; // chart vertex -> source vertex
        std::vector<double> u, v;                // chart vertex coordinates
        std::vector<std::uint32_t> corners;      // 3 chart vertices per face
        double width = 0.0, height = 0.0;
        double area = 0.0; // surface area of the faces
    };

    struct MeshCharts
    {
        std::vector<ChartData> charts;
        std::vector<std::int32_t> faceChart;   // per face: chart in `charts`, -1 when degenerate
        std::vector<std::uint32_t> facePlace;  // per face: its position in that chart's `faces`
    };

    MeshCharts buildCharts(const Atlas::Source& mesh, const ChartOptions& options, bool rotateToAxis);

    struct PackItem
    {
        std::uint32_t width = 0, height = 0;
    };

    struct Placement
    {
        std::uint32_t x = 0, y = 0;
        bool rotated = false; // placed as height x width
    };

    // Skyline packing of the items into [0, width) x [0, maxHeight) with
    // `padding` texels between items and from every edge. Returns false when an
    // item does not fit; otherwise `usedWidth`/`usedHeight` give the smallest
    // rectangle (right and top padding included) that holds the placements.
    bool packSkyline(const std::vector<PackItem>& items, std::uint32_t padding, std::uint32_t width,
                     std::uint32_t maxHeight, bool allowRotation, std::vector<Placement>& placements,
                     std::uint32_t& usedWidth, std::uint32_t& usedHeight);
}
