/*
 * Generates the corners and faces of brush shapes that fit in the box from -1 to 1, and measures
 * their bounds. Each generator replaces the whole vertex list and face list; faces refer to
 * corners by index and carry their own texture coordinates, so neighbours share corners without
 * sharing coordinates. All faces list their corners counter-clockwise as seen from outside.
 * Whoever changes the vertices has to call updateBounds afterwards, which gives real bounds only
 * once the brush has an object with a transform.
 */
#include "CSG/CSGBrush.h"

#include <algorithm>
#include <cmath>

#include "Components/Transform.h"
#include "Core/GameObject.h"

namespace GX
{
    namespace
    {
        constexpr double pi = 3.14159265358979323846;

        // Subdivisions the generators can build: a ring needs three corners, a
        // sphere two stacks; more than 64 is never applied by the Editor and a
        // damaged file must not make millions of faces.
        int ringCount(int segments) { return std::clamp(segments, 3, 64); }
        // With two stacks there is exactly one ring between the poles, the least that both caps
        // can attach to.
        int stackCount(int stacks) { return std::clamp(stacks, 2, 64); }

        // The two lists run in parallel, one coordinate pair per corner, so callers must pass
        // equal counts. Both triangles and quads are built here.
        CSGBrush::Face makeFace(std::initializer_list<std::uint32_t> indices, std::initializer_list<glm::vec2> uvs,
                                Material* material)
        {
            CSGBrush::Face face;
            face.indices = indices;
            face.uvs = uvs;
            face.material = material;
            return face;
        }
    }

    // The clone is a newly constructed model; no state is carried over from this one.
    Component* CSGModel::onClone() { return new CSGModel(); }

    CSGBrush::CSGBrush() { buildCube(); }

    // The constructor's cube was built before there was a transform to measure with, so the bounds
    // are taken here.
    void CSGBrush::onAttach()
    {
        attached = true;
        updateBounds();
    }

    void CSGBrush::onStateChanged() { updateBounds(); }

    Component* CSGBrush::onClone()
    {
        auto* clone = new CSGBrush();
        // The type is assigned directly because setBrushType would regenerate the shape and lose
        // edited corners or faces. The cube made by the constructor is overwritten by the copies
        // below, and the faces keep pointing to the same materials.
        clone->brushType = brushType;
        clone->operation = operation;
        clone->castShadows = castShadows;
        clone->segments = segments;
        clone->stacks = stacks;
        clone->vertices = vertices;
        clone->faces = faces;
        clone->updateBounds();
        return clone;
    }

    // Discards the current geometry for the four known types. Any other number is stored too, but
    // leaves vertices and faces as they were.
    void CSGBrush::setBrushType(int type)
    {
        brushType = type;
        switch (type)
        {
        case int(Type::Cube): buildCube(); break;
        case int(Type::Sphere): buildSphere(); break;
        case int(Type::Cone): buildCone(); break;
        case int(Type::Cylinder): buildCylinder(); break;
        default: break;
        }
        updateBounds();
    }

    // Generators must call this before clearing the faces, or the material to carry over is gone.
    Material* CSGBrush::firstFaceMaterial() const { return faces.empty() ? nullptr : faces.front().material; }

    // Unlike the other shapes, a cube does not carry over the old material: its faces all start
    // with null. Corners 0 to 3 lie at z = 1 and 4 to 7 behind them at z = -1, in the same order.
    void CSGBrush::buildCube()
    {
        vertices = {{1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                    {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
        faces.clear();
        const glm::vec2 a(0, 0), b(1, 0), c(1, 1), d(0, 1);
        faces.push_back(makeFace({0, 1, 2, 3}, {c, d, a, b}, nullptr));
        faces.push_back(makeFace({7, 6, 5, 4}, {a, b, c, d}, nullptr));
        faces.push_back(makeFace({0, 4, 5, 1}, {a, b, c, d}, nullptr));
        faces.push_back(makeFace({2, 6, 7, 3}, {a, b, c, d}, nullptr));
        faces.push_back(makeFace({3, 7, 4, 0}, {a, b, c, d}, nullptr));
        faces.push_back(makeFace({1, 5, 6, 2}, {c, d, a, b}, nullptr));
    }

    void CSGBrush::buildSphere()
    {
        Material* material = firstFaceMaterial();
        vertices.clear();
        faces.clear();
        // The limits apply to this build only: a brush with 100 segments gets 64 but keeps 100 in
        // its field.
        const int n = ringCount(segments);
        const int m = stackCount(stacks);
        const float a = 1.0f / float(n);
        const float b = 1.0f / float(m);

        vertices.emplace_back(0.0f, 1.0f, 0.0f);
        // Only the m - 1 inner rings are made here, since each pole is a single corner. With n = 8
        // and m = 4 that is 1 + 3 * 8 + 1 = 26 corners, and the bottom pole is index 25.
        for (int i = 1; i < m; ++i)
        {
            const double phi = double(i) * pi / double(m);
            for (int j = 0; j < n; ++j)
            {
                const double theta = double(j) * 2.0 * pi / double(n);
                vertices.emplace_back(float(std::cos(theta) * std::sin(phi)), float(std::cos(phi)),
                                      float(std::sin(theta) * std::sin(phi)));
            }
        }
        vertices.emplace_back(0.0f, -1.0f, 0.0f);
        const std::uint32_t last = std::uint32_t(vertices.size() - 1);
        // Rings count from 1 below the top pole, and j wraps so that the last face closes onto the
        // first corner. With n = 8, ring(2, 8) is 1 + 8 + 0 = 9, the same as ring(2, 0).
        auto ring = [n](int i, int j) { return std::uint32_t(1 + (i - 1) * n + (j % n)); };

        for (int j = 0; j < n; ++j)
        {
            // Texture u runs from 1 down to 0 around the ring. It comes from the unwrapped j, so
            // with n = 4 the last face spans 0.25 to 0 although its corners wrap.
            const float fj = float(j);
            faces.push_back(makeFace({0, ring(1, j + 1), ring(1, j)},
                                     {{1.0f - (fj * a + a), 1.0f},
                                      {1.0f - (fj * a + a), float(m - 1) * b},
                                      {1.0f - fj * a, float(m - 1) * b}},
                                     material));
        }
        // There are m - 2 bands of quads between the caps. With m = 2 the limit is -1 and the loop
        // is skipped, which relies on i and m being signed.
        for (int i = 0; i <= m - 3; ++i)
        {
            const float vu = 1.0f - float(i + 1) * b;
            const float vl = 1.0f - (float(i + 1) * b + b);
            for (int j = 0; j < n; ++j)
            {
                const float fj = float(j);
                faces.push_back(makeFace({ring(i + 1, j), ring(i + 1, j + 1), ring(i + 2, j + 1), ring(i + 2, j)},
                                         {{1.0f - fj * a, vu},
                                          {1.0f - (fj * a + a), vu},
                                          {1.0f - (fj * a + a), vl},
                                          {1.0f - fj * a, vl}},
                                         material));
            }
        }
        for (int j = 0; j < n; ++j)
        {
            const float fj = float(j);
            faces.push_back(makeFace({last, ring(m - 1, j), ring(m - 1, j + 1)},
                                     {{1.0f - (fj * a + a), 0.0f}, {1.0f - fj * a, b}, {1.0f - (fj * a + a), b}},
                                     material));
        }
    }

    void CSGBrush::buildCone()
    {
        Material* material = firstFaceMaterial();
        vertices.clear();
        faces.clear();
        const int n = ringCount(segments);
        const float a = 1.0f / float(n);
        for (int k = 0; k < n; ++k)
        {
            const float angle = float(double(float(k) / float(n)) * 2.0 * pi);
            vertices.emplace_back(std::cos(angle), -1.0f, std::sin(angle));
        }
        // Reversing the ring makes the angle fall as the index rises. The index order used in the
        // faces below depends on this to point outwards; without it the cone would be inside out.
        std::reverse(vertices.begin(), vertices.end());
        vertices.emplace_back(0.0f, 1.0f, 0.0f);
        vertices.emplace_back(0.0f, -1.0f, 0.0f);
        // The ring fills indices 0 to n - 1, so the two corners added after it are n and n + 1.
        const std::uint32_t apex = std::uint32_t(n);
        const std::uint32_t centre = std::uint32_t(n + 1);
        for (int i = 0; i < n; ++i)
        {
            const float c = a * float(i);
            const std::uint32_t here = std::uint32_t(i);
            const std::uint32_t next = std::uint32_t((i + 1) % n);
            // Each step adds one side triangle up to the apex and one base triangle to the centre,
            // 2n faces in all.
            faces.push_back(makeFace({apex, here, next}, {{c + a, 1.0f}, {c, 0.0f}, {c + a, 0.0f}}, material));
            faces.push_back(makeFace({next, here, centre}, {{c + a, 0.0f}, {c, 0.0f}, {c, 1.0f}}, material));
        }
    }

    void CSGBrush::buildCylinder()
    {
        Material* material = firstFaceMaterial();
        vertices.clear();
        faces.clear();
        const int n = ringCount(segments);
        const float b = 1.0f / float(n);
        const double s = std::sin(pi / 2.0);
        vertices.emplace_back(0.0f, 1.0f, 0.0f);
        // The layout is top centre 0, top ring 1 to n, bottom ring n + 1 to 2n, bottom centre 2n +
        // 1. With n = 8 the bottom centre is 17.
        for (float y : {1.0f, -1.0f})
        {
            for (int j = 0; j < n; ++j)
            {
                const double theta = double(j) * 2.0 * pi / double(n);
                vertices.emplace_back(float(std::cos(theta) * s), y, float(std::sin(theta) * s));
            }
        }
        vertices.emplace_back(0.0f, -1.0f, 0.0f);
        const std::uint32_t un = std::uint32_t(n);
        const std::uint32_t bottom = 2 * un + 1;

        for (std::uint32_t c = 0; c < un; ++c)
        {
            const float f = float(c) * b;
            // The texture is split by height into thirds: top cap above 2/3, side between 1/3 and
            // 2/3, bottom cap below 1/3.
            faces.push_back(makeFace({0, (c + 1) % un + 1, c + 1},
                                     {{1.0f - (f + b), 1.0f}, {1.0f - (f + b), 0.6666667f}, {1.0f - f, 0.6666667f}},
                                     material));
        }
        for (std::uint32_t e = 1; e <= un; ++e)
        {
            const float f = float(e - 1) * b;
            // e is already the one-based corner index, so e % un + 1 is the next corner with wrap.
            // With n = 8 and e = 8 the quad is 8, 1, 9, 16.
            faces.push_back(makeFace({e, e % un + 1, un + e % un + 1, un + e},
                                     {{1.0f - f, 0.6666666f},
                                      {1.0f - (f + b), 0.6666666f},
                                      {1.0f - (f + b), 0.3333333f},
                                      {1.0f - f, 0.3333333f}},
                                     material));
        }
        for (std::uint32_t h = 0; h < un; ++h)
        {
            const float t = float(h) * b;
            faces.push_back(makeFace({bottom, un + h + 1, un + (h + 1) % un + 1},
                                     {{1.0f - (t + b), 0.0f}, {1.0f - t, 0.33333334f}, {1.0f - (t + b), 0.33333334f}},
                                     material));
        }
    }

    void CSGBrush::updateBounds()
    {
        localBounds.setNull();
        worldBounds.setNull();
        // Without a transform both boxes stay null, the local one included.
        if (!gameObject || !gameObject->getTransform())
            return;
        const glm::mat4 world = gameObject->getTransform()->getTransformMatrix();
        for (const glm::vec3& v : vertices)
        {
            localBounds.mergePoint(v);
            // Each corner is transformed on its own instead of the finished local box, which keeps
            // the world box tight. A cube turned 45 degrees about y reaches about 1.414 in x. The
            // w of 1 lets the translation apply.
            worldBounds.mergePoint(glm::vec3(world * glm::vec4(v, 1.0f)));
        }
    }
}
