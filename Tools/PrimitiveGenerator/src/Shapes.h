#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace primgen
{
    // One triangle mesh with per-vertex normals and one UV set; counter-clockwise
    // triangles face outward, y is up.
    struct Shape
    {
        std::string name;
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;
        std::vector<glm::vec2> uvs;
        std::vector<std::uint32_t> indices;
    };

    Shape makeCube();       // 1 x 1 x 1
    Shape makeSphere();     // diameter 1
    Shape makeCapsule();    // diameter 1, height 2
    Shape makeCylinder();   // diameter 1, height 2
    Shape makeCone();       // base diameter 1, height 2
    Shape makePyramid();    // square base 1 x 1, height 1
    Shape makePlane();      // 10 x 10 on the xz plane, facing +y
    Shape makeTorus();      // 1 across, tube diameter 0.25
    Shape makeTube();       // outer diameter 1, inner 0.7, height 1
    Shape makeTeapot();     // the classic Bezier-patch teapot

    // All primitives in the order the engine lists them.
    std::vector<Shape> makeAllShapes();

    // Makes every triangle agree with the surface orientation given by its
    // vertex normals, and drops triangles of zero area.
    void orientTriangles(Shape& shape);
}
