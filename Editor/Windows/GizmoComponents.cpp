// The wire shapes of the selected objects' components, drawn in the gizmo
// camera's pass.
#include "Windows/Gizmo.h"

#include <deque>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "CSG/CSGBrush.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Effects/DecalRenderer.h"
#include "Effects/Water.h"
#include "Math/Angles.h"
#include "Navigation/NavMeshObstacle.h"
#include "Particles/ParticleSystem.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/Joint.h"
#include "Physics/SphereCollider.h"
#include "Physics/Vehicle.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"
#include "Terrain/Terrain.h"
#include "Terrain/TerrainVegetation.h"

namespace GX
{
    namespace
    {
        // Colour tells the shapes apart by source: white for cameras and bounding boxes, red for
        // decals, green for colliders, blue for particle emitters and brush edges, yellow for
        // joint anchors, cyan for navigation obstacles and vehicle wheels. Lights use their own
        // colour and outlines the renderer's outline colour.
        const glm::vec4 white(1, 1, 1, 1);
        const glm::vec4 red(1, 0, 0, 1);
        const glm::vec4 green(0, 1, 0, 1);
        const glm::vec4 blue(0, 0, 1, 1);
        const glm::vec4 yellow(1, 1, 0, 1);
        const glm::vec4 cyan(0, 1, 1, 1);

        // The same state that Pass::add uses by default, named so that drawBounds callers can
        // choose between it and depthTested.
        constexpr std::uint64_t onTop = Primitives::wireState;
        // With the less-or-equal depth test, lines behind nearer geometry in the view are hidden.
        // The vegetation boxes and the brush edges use it.
        constexpr std::uint64_t depthTested =
            GFX_STATE_PT_LINES | GFX_STATE_WRITE_MASK | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        // Point topology is part of the state, so Kind::Point shapes must pass this one; the
        // default of add is meant for wire lines.
        constexpr std::uint64_t points = GFX_STATE_PT_POINTS | GFX_STATE_WRITE_MASK | GFX_STATE_DEPTH_TEST_ALWAYS;

        using Kind = ComponentShape::Kind;

        // The views of one pass and the shapes collected for it.
        struct Pass
        {
            std::uint16_t scene = 0;
            std::uint16_t overlay = 0;
            std::uint16_t outline = 0;
            // Borrowed, not owned: it has to be set before the first add, which dereferences it
            // without a check, and the vector must outlive the pass.
            std::vector<ComponentShape>* shapes = nullptr;

            // Appends a shape and returns a reference to it, so that the caller can fill in what
            // the kind needs beyond the common fields (a to d, points, renderer). The reference
            // points into the vector, and a later add may reallocate it, so finish one shape
            // before adding the next.
            ComponentShape& add(Kind kind, const glm::mat4& matrix, const glm::vec4& color, std::uint16_t view,
                                std::uint64_t state = Primitives::wireState)
            {
                ComponentShape& shape = shapes->emplace_back();
                shape.kind = kind;
                shape.matrix = matrix;
                shape.color = color;
                shape.view = view;
                shape.state = state;
                return shape;
            }
        };

        // Rotates first, then moves. Scale is left out on purpose of the result: callers that want
        // it multiply it in on the right, while lights and cameras keep their size however the
        // object is scaled.
        glm::mat4 translateRotate(Transform* transform)
        {
            return glm::translate(glm::mat4(1.0f), transform->getPosition()) * glm::mat4_cast(transform->getRotation());
        }

        // The box's wire box: translated to its centre, scaled by its half size.
        void drawBounds(const AxisAlignedBox& box, Pass& pass, gfx::ViewId view, std::uint64_t state)
        {
            // A box with infinite or NaN limits has no usable centre or size and would put those
            // values into the matrix, so it yields no shape.
            if (!box.isFinite())
                return;
            // The unit box reaches from -1 to 1, hence the half size. A box from (0,0,0) to
            // (4,2,2) has centre (2,1,1) and half size (2,1,1), so the unit corner (1,1,1) lands
            // on (4,2,2).
            const glm::mat4 model =
                glm::translate(glm::mat4(1.0f), box.getCenter()) * glm::scale(glm::mat4(1.0f), box.getHalfSize());
            pass.add(Kind::WireBox, model, white, view, state);
        }

        // Adds one shape chosen by the light's type. The pointer comes from a dynamic_cast in the
        // collector, so null means that the component's type string and its class disagree; the
        // other helpers that test their pointer do so for the same reason.
        void drawLight(Light* light, Transform* transform, Pass& pass)
        {
            if (!light)
                return;
            const glm::vec4 color = light->color;
            switch (light->type)
            {
                case LightType::Point:
                    // A sphere looks the same under any rotation, so position and radius are
                    // enough.
                    pass.add(Kind::WireSphere,
                             glm::translate(glm::mat4(1.0f), transform->getPosition()) *
                                 glm::scale(glm::mat4(1.0f), glm::vec3(light->radius)),
                             color, pass.scene);
                    break;
                case LightType::Spot:
                {
                    ComponentShape& cone = pass.add(Kind::WireCone, translateRotate(transform), color, pass.scene);
                    cone.a = light->radius;
                    // The end radius is the angle in radians times the cone's length, an arc
                    // length. With an outer angle of 30 degrees and a radius of 10 it is 30 * pi /
                    // 180 * 10, about 5.24.
                    cone.b = light->getOuterRadius() * DEG2RAD * light->radius;
                    break;
                }
                    break;
                case LightType::Directional:
                {
                    ComponentShape& ring = pass.add(Kind::ArrowRing, translateRotate(transform), color, pass.scene);
                    // A directional light's symbol has a fixed size; the light's radius is not
                    // read, and the rotation alone carries the information.
                    ring.a = 1.0f;
                    ring.b = 0.35f;
                    break;
                }
                    break;
            }
        }

        // Perspective cameras give a frustum, which is built from the lens values at draw time;
        // other projections give a plain box whose matrix already holds the whole volume.
        void drawCamera(Camera* shown, Transform* transform, Pass& pass)
        {
            if (!shown)
                return;
            const float nearClip = shown->getNearClipDistance(), farClip = shown->getFarClipDistance();
            if (shown->getProjectionType() == ProjectionType::Perspective)
            {
                ComponentShape& frustum = pass.add(Kind::Frustum, translateRotate(transform), white, pass.scene);
                frustum.a = shown->getFov();
                frustum.b = nearClip;
                frustum.c = farClip;
                frustum.d = shown->getAspectRatio();
                return;
            }
            const float size = shown->getOrthographicSize();
            // The orthographic size is half the view's height, so it fits the -1..1 box directly.
            // Size 5, aspect 2, near 1 and far 101 give half extents (10, 5, 50).
            const glm::vec3 halfExtents(size * shown->getAspectRatio(), size, (farClip - nearClip) * 0.5f);
            // The middle translation acts in the camera's own space and moves the box along local
            // +Z to midway between the clip planes. With near 1 and far 101 the centre is at 51,
            // and a half depth of 50 makes the box run from 1 to 101.
            const glm::mat4 model = translateRotate(transform) *
                                    glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, (nearClip + farClip) * 0.5f)) *
                                    glm::scale(glm::mat4(1.0f), halfExtents);
            pass.add(Kind::WireBox, model, white, pass.scene);
        }

        void drawEmitters(ParticleSystem* system, Transform* transform, bool showBounds, Pass& pass)
        {
            if (!system)
                return;
            // The full matrix is used here, so emitter shapes grow with the object's scale, unlike
            // those of lights and cameras.
            const glm::mat4 world = transform->getTransformMatrix();
            for (int i = 0; i < system->getEmitterCount(); ++i)
            {
                ParticleEmitter* emitter = system->getEmitter(i);
                if (!emitter)
                    continue;
                switch (emitter->shape)
                {
                    case ParticleEmitterShape::Box:
                        // The size serves as half extents: a size of (1,1,1) at object scale 1
                        // draws a box two units wide.
                        pass.add(Kind::WireBox, world * glm::scale(glm::mat4(1.0f), emitter->size), blue,
                                 pass.overlay);
                        break;
                    case ParticleEmitterShape::Sphere:
                        pass.add(Kind::WireSphere, world * glm::scale(glm::mat4(1.0f), glm::vec3(emitter->radius)),
                                 blue, pass.overlay);
                        break;
                    case ParticleEmitterShape::Circle:
                        pass.add(Kind::Circle, world * glm::scale(glm::mat4(1.0f), glm::vec3(emitter->radius)), blue,
                                 pass.overlay);
                        break;
                    // A point emitter has no extent to show, but its bounds can still be added by
                    // the loop below.
                    case ParticleEmitterShape::Point:
                        break;
                }
            }
            if (!showBounds)
                return;
            // A second pass over the emitters puts the boxes after all emitter shapes in the list.
            // They go to the scene view, while the shapes themselves go to the overlay view.
            for (int i = 0; i < system->getEmitterCount(); ++i)
                if (ParticleEmitter* emitter = system->getEmitter(i))
                    drawBounds(emitter->getBounds(true), pass, pass.scene, onTop);
        }

        // Centre, rotation and scale of a collider shape on its object.
        glm::mat4 colliderMatrix(Collider* collider, Transform* transform, const glm::vec3& scale)
        {
            // The offset is scaled, then rotated, then added to the position. With position
            // (5,0,0), scale 2, a turn of 90 degrees about Y and offset (1,0,0), the offset
            // becomes (2,0,0), then (0,0,-2), and the centre is (5,0,-2).
            const glm::vec3 centre = transform->getPosition() +
                                     transform->getRotation() * (collider->getOffsetPosition() * transform->getScale());
            // The offset rotation stands to the right of the object's, so it turns the shape
            // within the object's frame. The scale comes first of all and therefore acts along the
            // collider's own axes.
            return glm::translate(glm::mat4(1.0f), centre) *
                   glm::mat4_cast(transform->getRotation() * collider->getOffsetRotation()) *
                   glm::scale(glm::mat4(1.0f), scale);
        }

        // Marks both anchors of a joint, each carried to the world by the matrix of the object it
        // belongs to. Where the two anchors coincide, the points do as well.
        void drawJoint(Joint* joint, Transform* transform, Pass& pass)
        {
            if (!joint)
                return;
            // The other object is found by its unique name on every call, so no pointer to it is
            // kept. If the name finds nothing, neither anchor is drawn.
            GameObject* connected = Engine::getSingleton()->getGameObjectByUniqueName(joint->getConnectedObjectName());
            if (!connected || !connected->getTransform())
                return;
            // The fourth component is 1 so that the matrix's translation applies to the anchor;
            // with 0 it would be treated as a direction.
            const glm::vec3 connectedAnchor =
                glm::vec3(connected->getTransform()->getTransformMatrix() * glm::vec4(joint->getConnectedAnchor(), 1.0f));
            const glm::vec3 anchor = glm::vec3(transform->getTransformMatrix() * glm::vec4(joint->getAnchor(), 1.0f));
            pass.add(Kind::Point, glm::translate(glm::mat4(1.0f), connectedAnchor), yellow, pass.overlay, points).a =
                40.0f;
            pass.add(Kind::Point, glm::translate(glm::mat4(1.0f), anchor), yellow, pass.overlay, points).a = 40.0f;
        }

        void drawObstacle(NavMeshObstacle* obstacle, Transform* transform, Pass& pass)
        {
            if (!obstacle)
                return;
            // The same order as in colliderMatrix: scale the offset, rotate it, add the position.
            // An obstacle has no rotation of its own, so the object's rotation is used alone
            // below.
            const glm::vec3 centre =
                transform->getPosition() + transform->getRotation() * (obstacle->getOffset() * transform->getScale());
            const glm::mat4 model = glm::translate(glm::mat4(1.0f), centre) * glm::mat4_cast(transform->getRotation()) *
                                    glm::scale(glm::mat4(1.0f), obstacle->getSize() * transform->getScale());
            pass.add(Kind::WireBox, model, cyan, pass.overlay);
        }

        // Four independent switches of the gizmo decide what is added, and with all of them off a
        // terrain yields nothing. The vegetation switches add one box per batch or tree mesh, so 3
        // grass layers of 100 patches can add 300 shapes.
        void drawTerrain(Terrain* terrain, const Gizmo& gizmo, Pass& pass)
        {
            if (!terrain)
                return;
            if (gizmo.showBounds)
                drawBounds(terrain->getBounds(true), pass, pass.scene, onTop);
            if (gizmo.showGrassBounds)
                for (TerrainGrassData* layer : terrain->getGrassLayers())
                    if (layer)
                        for (TerrainGrassData::Batch* patch : layer->batches)
                            if (patch)
                                drawBounds(patch->getBounds(true), pass, pass.scene, depthTested);
            if (gizmo.showTreesBounds)
                for (TerrainTreeData* layer : terrain->getTreeLayers())
                    if (layer)
                        for (TerrainTreeData::TreeMesh* tree : layer->trees)
                            if (tree)
                                drawBounds(tree->getBounds(true), pass, pass.scene, depthTested);
            if (gizmo.showDetailMeshesBounds)
                for (TerrainDetailMeshData* layer : terrain->getDetailMeshLayers())
                    if (layer)
                        for (TerrainDetailMeshData::Batch* batch : layer->batches)
                            if (batch)
                                drawBounds(batch->getBounds(true), pass, pass.scene, depthTested);
        }

        // The brush's edges as one line list: a triangle's three, any other face the four of its first corners.
        void drawBrush(CSGBrush* brush, Transform* transform, Pass& pass)
        {
            if (!brush)
                return;
            std::vector<glm::vec3> lines;
            const auto vertexCount = std::uint32_t(brush->vertices.size());
            for (const CSGBrush::Face& face : brush->faces)
            {
                // An index count of 3 gives 3 corners, 4 gives 4, and 6 gives 4, so indices past
                // the fourth do not contribute edges.
                const std::size_t corners = face.indices.size() == 3 ? 3 : std::min<std::size_t>(face.indices.size(), 4);
                // A single corner would otherwise produce a line from the vertex to itself.
                if (corners < 2)
                    continue;
                for (std::size_t i = 0; i < corners; ++i)
                {
                    // The remainder closes the loop: with 4 corners, i = 3 pairs corner 3 with
                    // corner 0.
                    const std::uint32_t a = face.indices[i], b = face.indices[(i + 1) % corners];
                    // An index beyond the vertex list drops just the edges that touch it; the
                    // face's other edges stay.
                    if (a >= vertexCount || b >= vertexCount)
                        continue;
                    // Vertices are pushed two at a time, which keeps the list a valid sequence of
                    // line pairs. They remain in the brush's local space, and the shape's matrix
                    // places them.
                    lines.push_back(brush->vertices[a]);
                    lines.push_back(brush->vertices[b]);
                }
            }
            if (lines.empty())
                return;
            pass.add(Kind::Lines, translateRotate(transform) * glm::scale(glm::mat4(1.0f), transform->getScale()), blue,
                     pass.overlay, depthTested)
                .points = std::move(lines);
        }

        // Adds three shapes per wheel: a point at the connection, a line for the suspension and a
        // circle for the wheel. All are given in the vehicle's local space and placed by its full
        // matrix, so the object's scale affects them.
        void drawVehicle(Vehicle* vehicle, Transform* transform, Pass& pass)
        {
            if (!vehicle)
                return;
            const glm::mat4 world = transform->getTransformMatrix();
            for (const Vehicle::WheelInfo& wheel : vehicle->getWheels())
            {
                // A wheel whose connected object cannot be found is left out altogether, while the
                // remaining wheels are still drawn.
                if (!Engine::getSingleton()->getGameObjectByUniqueName(wheel.connectedObjectName))
                    continue;
                const glm::vec3 point = wheel.connectionPoint;
                pass.add(Kind::Point, world * glm::translate(glm::mat4(1.0f), point), cyan, pass.overlay, points).a = 10.0f;
                // Normalizing a zero vector would give NaN, so an unset direction falls back to
                // straight down.
                const glm::vec3 direction =
                    glm::length(wheel.direction) > 0.0f ? glm::normalize(wheel.direction) : glm::vec3(0, -1, 0);
                // The line ends at the suspension's rest length. From point (1,0,2) with direction
                // (0,-2,0) and rest length 0.5, the direction becomes (0,-1,0) and the end
                // (1,-0.5,2).
                pass.add(Kind::Lines, world, cyan, pass.overlay).points = {
                    point, point + direction * wheel.suspensionRestLength};
                // The circle's plane (local XY) turned so that its normal is the axle.
                const glm::vec3 axle = glm::length(wheel.axle) > 0.0f ? glm::normalize(wheel.axle) : glm::vec3(1, 0, 0);
                // The shortest turn from +Z to the axle; both vectors must have unit length, which
                // the line above ensures. For an axle of (1,0,0) it is 90 degrees about Y.
                const glm::quat facing = glm::rotation(glm::vec3(0, 0, 1), axle);
                // Read from the right: the unit circle is scaled to the wheel's radius, turned to
                // face along the axle, moved to the connection point and then placed in the world.
                pass.add(Kind::Circle,
                         world * glm::translate(glm::mat4(1.0f), point) * glm::mat4_cast(facing) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(wheel.radius)),
                         cyan, pass.overlay);
            }
        }
    }

    // Builds the list without issuing a draw call, so what will be drawn can be inspected apart
    // from the renderer. The shapes hold borrowed MeshRenderer pointers, so the list must be used
    // while those components exist.
    std::vector<ComponentShape> Gizmo::collectComponentGizmos(int view, int baseView)
    {
        std::vector<ComponentShape> shapes;
        Pass pass;
        pass.scene = std::uint16_t(view);
        // Overlay and outline are fixed offsets from baseView: view 3 with baseView 0 gives 3, 249
        // and 250. The values are narrowed to 16 bits, so baseView must not exceed 65285.
        pass.overlay = std::uint16_t(baseView + 249);
        pass.outline = std::uint16_t(baseView + 250);
        pass.shapes = &shapes;

        // The queue is a copy, so the walk leaves the selection untouched. Taking from the front
        // and appending children at the back gives breadth-first order: with A and B selected and
        // C a child of A, the order is A, B, C.
        std::deque<Transform*> work(selection.begin(), selection.end());
        while (!work.empty())
        {
            Transform* transform = work.front();
            work.pop_front();
            GameObject* object = transform ? transform->getGameObject() : nullptr;
            // This skips the code that queues the children too, so an inactive object hides its
            // whole subtree. A disabled component, by contrast, is skipped alone.
            if (!object || !object->getActive())
                continue;

            for (Component* component : object->getComponents())
            {
                if (!component || !component->getEnabled())
                    continue;
                // The type string picks the branch and the dynamic_cast then confirms the class. A
                // type without a branch adds nothing, so a new component kind needs its own entry
                // in this chain.
                const std::string type = component->getComponentType();
                if (type == "Light")
                    drawLight(dynamic_cast<Light*>(component), transform, pass);
                else if (type == "Camera")
                    drawCamera(dynamic_cast<Camera*>(component), transform, pass);
                else if (type == "MeshRenderer")
                {
                    auto* renderer = dynamic_cast<MeshRenderer*>(component);
                    if (!renderer)
                        continue;
                    // An outline needs a mesh, but the bounds below do not depend on one. State 0
                    // is a placeholder, because drawing an outline goes through the renderer and
                    // reads neither the shape's state nor its matrix.
                    if (renderer->getMesh())
                        pass.add(Kind::Outline, transform->getTransformMatrix(), Renderer::outline.color, pass.outline,
                                 0)
                            .renderer = renderer;
                    if (showBounds)
                        drawBounds(renderer->getBounds(true), pass, pass.scene, onTop);
                }
                else if (type == "DecalRenderer")
                {
                    auto* decal = dynamic_cast<DecalRenderer*>(component);
                    if (!decal)
                        continue;
                    // The object's scale acts as half extents, so a decal at scale 1 shows a box
                    // two units wide.
                    pass.add(Kind::WireBox,
                             translateRotate(transform) * glm::scale(glm::mat4(1.0f), transform->getScale()), red,
                             pass.overlay);
                    if (showBounds)
                        drawBounds(decal->getBounds(true), pass, pass.scene, onTop);
                }
                else if (type == "ParticleSystem")
                    drawEmitters(dynamic_cast<ParticleSystem*>(component), transform, showBounds, pass);
                else if (type == "Water")
                {
                    // Water has no shape besides its bounds, so it adds nothing while showBounds
                    // is off.
                    if (auto* water = dynamic_cast<Water*>(component); water && showBounds)
                        drawBounds(water->getBounds(true), pass, pass.scene, onTop);
                }
                else if (type == "BoxCollider")
                {
                    if (auto* box = dynamic_cast<BoxCollider*>(component))
                        pass.add(Kind::WireBox, colliderMatrix(box, transform, box->getSize() * transform->getScale()),
                                 green, pass.overlay);
                }
                else if (type == "SphereCollider")
                {
                    // The radius is multiplied by each axis of the scale: radius 0.5 at scale
                    // (2,2,4) gives (1,1,2), an ellipsoid.
                    if (auto* sphere = dynamic_cast<SphereCollider*>(component))
                        pass.add(Kind::WireSphere,
                                 colliderMatrix(sphere, transform, transform->getScale() * sphere->getRadius()), green,
                                 pass.overlay);
                }
                else if (type == "CapsuleCollider")
                {
                    if (auto* capsule = dynamic_cast<CapsuleCollider*>(component))
                    {
                        ComponentShape& shape =
                            pass.add(Kind::Capsule, colliderMatrix(capsule, transform, transform->getScale()), green,
                                     pass.overlay);
                        // The total height is the middle section plus a cap at either end: radius
                        // 0.5 and height 1 give 2. Both values stay unscaled because the matrix
                        // already contains the object's scale.
                        shape.a = 2.0f * capsule->getRadius() + capsule->getHeight();
                        shape.b = capsule->getRadius();
                    }
                }
                else if (type == "FixedJoint" || type == "HingeJoint" || type == "FreeJoint" ||
                         type == "ConeTwistJoint")
                    drawJoint(dynamic_cast<Joint*>(component), transform, pass);
                else if (type == "NavMeshObstacle")
                    drawObstacle(dynamic_cast<NavMeshObstacle*>(component), transform, pass);
                else if (type == "Vehicle")
                    drawVehicle(dynamic_cast<Vehicle*>(component), transform, pass);
                else if (type == "Terrain")
                    drawTerrain(dynamic_cast<Terrain*>(component), *this, pass);
                else if (type == "CSGBrush")
                    drawBrush(dynamic_cast<CSGBrush*>(component), transform, pass);
            }

            // Children are queued whatever components the object has; their own active state is
            // tested when their turn comes.
            for (Transform* child : transform->getChildren())
                work.push_back(child);
        }
        return shapes;
    }

    // Collects the shapes anew on each call and hands them to the primitives in list order. A new
    // Kind needs a case here as well as code that adds it, since an unhandled one would be passed
    // over silently.
    void Gizmo::drawComponentGizmos(int view, int baseView, Camera* passCamera)
    {
        const gfx::ProgramHandle program = Renderer::programs.simple;
        for (const ComponentShape& shape : collectComponentGizmos(view, baseView))
        {
            const gfx::ViewId target = shape.view;
            switch (shape.kind)
            {
                case Kind::WireBox: Primitives::drawWireBox(shape.matrix, shape.color, target, shape.state, program); break;
                // Spheres, circles, cones, rings, frustums, capsules and outlines are drawn
                // without shape.state, so setting a different state on them has no effect; boxes,
                // points and lines do pass it on.
                case Kind::WireSphere: Primitives::drawWireSphere(shape.matrix, shape.color, target, program); break;
                case Kind::Circle: Primitives::drawCircle(shape.matrix, shape.color, target, program); break;
                case Kind::WireCone:
                    Primitives::drawWireCone(shape.matrix, shape.a, shape.b, shape.color, target, program);
                    break;
                case Kind::ArrowRing:
                    Primitives::drawArrowRing(shape.matrix, shape.a, shape.b, shape.color, target, program);
                    break;
                case Kind::Frustum:
                    // The aspect ratio is stored in d but goes last in the call, after the
                    // program.
                    Primitives::drawCameraFrustum(shape.matrix, shape.a, shape.b, shape.c, shape.color, target, program,
                                                  shape.d);
                    break;
                case Kind::Capsule:
                    Primitives::drawWireCapsule(shape.matrix, shape.a, shape.b, shape.color, target, program);
                    break;
                case Kind::Point:
                    Primitives::drawPoint(shape.matrix, shape.a, shape.color, target, shape.state, program);
                    break;
                case Kind::Lines:
                    Primitives::drawLines(shape.matrix, shape.points, shape.color, target, shape.state, program);
                    break;
                case Kind::Outline:
                    // The pass's camera is needed for outlines alone; the other kinds depend on
                    // their matrix and view.
                    if (shape.renderer)
                        shape.renderer->renderOutline(passCamera, target, program);
                    break;
            }
        }
    }
}
