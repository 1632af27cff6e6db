#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gfx/gfx.h>

#include "Renderer/RendererEnums.h"

namespace GX
{
    class Material;
    class Shader;
    class SubMesh;
    class Transform;
    class Texture;

    // Simple geometry drawn through the frame's transient buffers: full-screen
    // quad, cached sphere, cube, wire shapes for gizmos and camera-facing
    // billboards. Every vertex is position then texture coordinate 0.
    class Primitives
    {
    public:
        struct Vertex
        {
            float x, y, z;
            float u, v;
        };

        struct SphereMesh
        {
            std::vector<glm::vec3> positions;
            std::vector<glm::vec3> normals;
            std::vector<glm::vec2> texCoords;
            std::vector<std::uint32_t> indices;
        };

        // Steps of a full circle and of the arrow ring's circle.
        static constexpr int circleSegments = 70;
        static constexpr int ringSegments = 32;
        static constexpr int gridLines = 64;

        // ---- Geometry (built on the processor; also used by the draws below)
        // The cached sphere of that many segments, built on first use.
        static const SphereMesh& getSphereMesh(int segments);
        static std::vector<Vertex> fullscreenQuadVertices();
        static std::vector<Vertex> cubeVertices();
        static std::vector<std::uint16_t> cubeIndices();
        static std::vector<Vertex> wireBoxVertices();
        static std::vector<std::uint16_t> wireBoxIndices();
        static std::vector<Vertex> circleVertices();
        static std::vector<Vertex> wireSphereVertices();
        // Along local Z; drawn turned onto Y.
        static std::vector<Vertex> wireCapsuleVertices(float height, float radius);
        // Opening towards -Z; drawn turned towards +Z.
        static std::vector<Vertex> wireConeVertices(float distance, float radius);
        static std::vector<Vertex> arrowRingVertices(float length, float radius);
        // Near and far rectangles at Z = -near and -far; drawn turned towards +Z.
        static std::vector<Vertex> cameraFrustumVertices(float fovDegrees, float nearClip, float farClip, float aspect);
        static std::vector<Vertex> gridVertices(float cellSize, const glm::vec3& cameraPosition);
        static std::vector<Vertex> billboardVertices();
        // Point size in the render state: the size as an integer, its low 4 bits.
        static std::uint64_t pointState(std::uint64_t state, float size);

        // ---- Drawing
        // Sets six full-screen quad vertices as stream 0; false when the frame has no room.
        static bool setFullscreenQuad();
        static void drawLines(const glm::mat4& transform, const std::vector<glm::vec3>& points, const glm::vec4& color,
                              gfx::ViewId view, std::uint64_t state, gfx::ProgramHandle program);
        static void drawWireBox(const glm::mat4& transform, const glm::vec4& color, gfx::ViewId view,
                                std::uint64_t state, gfx::ProgramHandle program);
        static void drawCube(const glm::mat4& transform, gfx::ViewId view, std::uint64_t state,
                             gfx::ProgramHandle program);
        static void drawSphere(const glm::mat4& transform, gfx::ViewId view, std::uint64_t state,
                               gfx::ProgramHandle program);
        static void drawCircle(const glm::mat4& transform, const glm::vec4& color, gfx::ViewId view,
                               gfx::ProgramHandle program);
        static void drawWireSphere(const glm::mat4& transform, const glm::vec4& color, gfx::ViewId view,
                                   gfx::ProgramHandle program);
        static void drawWireCapsule(const glm::mat4& transform, float height, float radius, const glm::vec4& color,
                                    gfx::ViewId view, gfx::ProgramHandle program);
        static void drawWireCone(const glm::mat4& transform, float distance, float radius, const glm::vec4& color,
                                 gfx::ViewId view, gfx::ProgramHandle program);
        static void drawArrowRing(const glm::mat4& transform, float length, float radius, const glm::vec4& color,
                                  gfx::ViewId view, gfx::ProgramHandle program);
        // An aspect of 0 or less takes the screen's.
        static void drawCameraFrustum(const glm::mat4& transform, float fovDegrees, float nearClip, float farClip,
                                      const glm::vec4& color, gfx::ViewId view, gfx::ProgramHandle program,
                                      float aspect = 0.0f);
        static void drawPoint(const glm::mat4& transform, float size, const glm::vec4& color, gfx::ViewId view,
                              std::uint64_t state, gfx::ProgramHandle program);
        static void drawGrid(const glm::mat4& transform, float cellSize, const glm::vec4& color, gfx::ViewId view,
                             gfx::ProgramHandle program, const glm::vec3& cameraPosition);
        // A quad facing the camera at the transform's world position; its
        // corners are kept for picking.
        static void drawBillboard(Transform* transform, Texture* texture, const glm::vec4& color, float size,
                                  gfx::ViewId view, gfx::ProgramHandle program, const glm::quat& cameraRotation);

        // Each sub-mesh with every pass of the material's shader compiled for
        // its define set; nothing without a shader. The callback runs before each submit.
        static void drawMesh(const glm::mat4& transform, const std::vector<SubMesh*>& subMeshes, Material* material,
                             gfx::ViewId view, const std::function<void()>& callback);
        // Sub-mesh i with material i (the default material when missing), only
        // where the shader's render path equals renderPath; the LOD index buffer
        // when lod names a level with indices.
        static void drawMeshWithMaterials(const glm::mat4& transform, const std::vector<SubMesh*>& subMeshes,
                                          const std::vector<Material*>& materials, gfx::ViewId view,
                                          RenderPath renderPath, const std::function<void()>& callback, int lod);

        static constexpr std::uint64_t meshState =
            GFX_STATE_WRITE_MASK | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        static constexpr std::uint64_t wireState = GFX_STATE_PT_LINES | GFX_STATE_WRITE_MASK |
                                                   GFX_STATE_DEPTH_TEST_ALWAYS | GFX_STATE_CULL_CW;
        static constexpr std::uint64_t gridState = GFX_STATE_PT_LINES | GFX_STATE_WRITE_MASK |
                                                   GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CCW;
        // The quad turned by the camera's rotation faces the camera with its counter-clockwise side.
        static constexpr std::uint64_t billboardState =
            GFX_STATE_WRITE_MASK | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;

    private:
        static std::map<int, SphereMesh>& sphereCache();
        static void submitSubMesh(const glm::mat4& transform, SubMesh* subMesh, gfx::IndexBufferHandle indices,
                                  Shader* shader, const std::string& defines, Material* material, gfx::ViewId view,
                                  const std::function<void()>& callback);
        static void submitLines(const glm::mat4& transform, const std::vector<Vertex>& vertices,
                                const glm::vec4& color, gfx::ViewId view, std::uint64_t state,
                                gfx::ProgramHandle program);
    };
}
