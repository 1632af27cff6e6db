/*
 * Draws a dialog with eleven bone slots and turns the filled slots into the rigid bodies,
 * colliders and joints of a ragdoll. While visible, update() draws the slots and then runs
 * validateSlots(), which rebuilds the bone records through defineBones(); Create is drawn only
 * when that returns no message. build() defines the records once more, strips old physics from the
 * pelvis down, adds colliders, then bodies, then joints, and finally scales the masses to the
 * total. Records refer to one another by index into bones, parents before children, and hold raw
 * transforms, so they are meant for use soon after defineBones().
 */
#include "Build/DialogRagdollBuilder.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Math/Mathf.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/Joint.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

namespace GX
{
    // Indexed by Slot, so the order must follow the enum: index 9 is MiddleSpineSlot and reads
    // "Middle Spine". A label moved here alone would stand beside another bone's field.
    const char* const DialogRagdollBuilder::slotLabels[SlotCount] = {
        "Pelvis",    "Left Hip",   "Left Knee",   "Right Hip",    "Right Knee", "Left Arm",
        "Left Elbow", "Right Arm", "Right Elbow", "Middle Spine", "Head",
    };

    namespace
    {
        // ImGui keeps the state of a column set under its id, so each row has an id of its own,
        // again in Slot order.
        const char* const groupIds[DialogRagdollBuilder::SlotCount] = {
            "Pelvis_columns",   "LeftHip_columns",   "LeftKnee_columns",   "RightHip_columns",
            "RightKnee_columns", "LeftArm_columns",  "LeftElbow_columns",  "RightArm_columns",
            "RightElbow_columns", "MiddleSpine_columns", "Head_columns",
        };
        // ImGui hides a label from "##" on but still hashes it into the widget's id; equal ids in
        // one window would make fields share focus and edit state. The mass field in update() goes
        // on with "##12".
        const char* const fieldIds[DialogRagdollBuilder::SlotCount] = {"##1", "##2", "##3", "##4", "##5", "##6",
                                                                       "##7", "##8", "##9", "##10", "##11"};

        // Pi over 180, from atan(1) being a quarter of pi; 20 degrees times this is about 0.349
        // radians.
        const float degrees = 4.0f * std::atan(1.0f) / 180.0f;

        // The index of the largest absolute component: y over x only when strictly larger, z likewise.
        int largestAxis(const glm::vec3& v)
        {
            // For (0.1, -0.9, 0.3), y beats x and z then loses to y, giving 1. The sign is
            // ignored, so callers that need a direction read v[k] again. A zero vector gives 0.
            int k = std::fabs(v.y) > std::fabs(v.x) ? 1 : 0;
            if (std::fabs(v.z) > std::fabs(v[k]))
                k = 2;
            return k;
        }

        // The index of the smallest absolute component: earlier axes win ties.
        int smallestAxis(const glm::vec3& v)
        {
            // For (0.4, 0.6, 0.05), x stays ahead of y and then loses to z, giving 2.
            int k = std::fabs(v.y) < std::fabs(v.x) ? 1 : 0;
            if (std::fabs(v.z) < std::fabs(v[k]))
                k = 2;
            return k;
        }

        // A box that starts null with corners at -0.5 and 0.5; merging a point into a null box makes it that point.
        struct Box
        {
            // The corners are usable even before a merge: makeLimbCapsules() reads them as they
            // are when the last bone of a limb has nothing below it.
            glm::vec3 minimum = glm::vec3(-0.5f);
            glm::vec3 maximum = glm::vec3(0.5f);
            bool finite = false;

            void merge(const glm::vec3& p)
            {
                // The first point replaces the corners instead of widening them; otherwise points
                // gathered around (0, 1, 0) would still give a box reaching down to -0.5.
                if (!finite)
                {
                    minimum = maximum = p;
                    finite = true;
                    return;
                }
                minimum = glm::min(minimum, p);
                maximum = glm::max(maximum, p);
            }
            glm::vec3 size() const { return maximum - minimum; }
            glm::vec3 centre() const { return (minimum + maximum) * 0.5f; }
        };

        // `point` (world) in `space`'s local coordinates.
        glm::vec3 inSpace(const Transform* space, const glm::vec3& point) { return space->inverseTransformPoint(point); }

        // Appends depth first, a child directly before its own descendants; the starting transform
        // itself is left out.
        void collectDescendants(Transform* transform, std::vector<Transform*>& list)
        {
            for (Transform* child : transform->getChildren())
            {
                list.push_back(child);
                collectDescendants(child, list);
            }
        }

        // Removes the physics a previous build left on the object and below it.
        void stripPhysics(Transform* transform)
        {
            // Components are matched by kind, not by who added them, so bodies and colliders
            // placed by hand on these objects go as well.
            GameObject* object = transform->getGameObject();
            // At most one of each of these kinds is removed per object, the joints ahead of the
            // body.
            for (const char* once : {"FreeJoint", "ConeTwistJoint", "Rigidbody", "SphereCollider"})
                if (Component* c = object->getComponent(once))
                    object->removeComponent(c);
            // An object may carry several of these, so the search repeats until it finds none. The
            // loop relies on a removed component no longer turning up in getComponent().
            for (const char* every : {"CapsuleCollider", "BoxCollider"})
                while (Component* c = object->getComponent(every))
                    object->removeComponent(c);
            for (Transform* child : transform->getChildren())
                stripPhysics(child);
        }

        // Touches exact zeros only. makeJoints() uses it to turn a lower limit of (0, 0, -1.92)
        // into (-1e-8, -1e-8, -1.92) and an upper one of zeros into 1e-8, so that no axis has
        // equal lower and upper limits.
        glm::vec3 replaceZeros(glm::vec3 v, float with)
        {
            for (int i = 0; i < 3; ++i)
                if (v[i] == 0.0f)
                    v[i] = with;
            return v;
        }
    }

    void DialogRagdollBuilder::open()
    {
        for (std::string& name : slotNames)
            name.clear();
        visible = true;
    }

    void DialogRagdollBuilder::setSlot(Slot s, GameObject* object)
    {
        // The unique name is stored rather than the pointer, so an object deleted later leaves
        // nothing dangling; slot() looks the name up again on each call.
        slotNames[s] = object ? object->getUniqueName() : std::string();
    }

    Transform* DialogRagdollBuilder::slot(Slot s) const
    {
        if (slotNames[s].empty())
            return nullptr;
        GameObject* object = Engine::getSingleton()->getGameObjectByUniqueName(slotNames[s]);
        return object ? object->getTransform() : nullptr;
    }

    int DialogRagdollBuilder::boneByName(const std::string& name) const
    {
        // The first match wins, and -1 for no match is also the mark RagdollBone uses for having
        // no parent.
        for (std::size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name)
                return int(i);
        return -1;
    }

    // Appends one record and links it with its parent, which must have been added before: an
    // unknown parent leaves -1, and then makeJoints() skips the bone and sumMass(0) does not reach
    // it. Limits come in as degrees and are stored as radians.
    void DialogRagdollBuilder::addBone(const std::string& name, Slot s, const std::string& parentName,
                                       glm::vec3 limitA, glm::vec3 limitB, JointKind joint,
                                       const std::string& collider, float thickness, float weight)
    {
        RagdollBone bone;
        bone.name = name;
        bone.anchor = slot(s);
        bone.limitA = limitA * degrees;
        bone.limitB = limitB * degrees;
        bone.jointKind = joint;
        bone.colliderKind = collider;
        bone.thickness = thickness;
        bone.massWeight = weight;
        int parent = boneByName(parentName);
        // A paired bone names its parent without a side. "Left Knee" asks for "Hips", finds no
        // such record and tries "Left Hips"; "Left Arm" finds "Middle Spine" at the first try and
        // keeps it.
        if (parent < 0 && name.rfind("Left", 0) == 0)
            parent = boneByName("Left " + parentName);
        if (parent < 0 && name.rfind("Right", 0) == 0)
            parent = boneByName("Right " + parentName);
        bone.parent = parent;
        bones.push_back(std::move(bone));
        // The parent is reached by index after the push, since push_back may move the records and
        // would invalidate a pointer or reference taken earlier.
        if (parent >= 0)
            bones[std::size_t(parent)].children.push_back(int(bones.size()) - 1);
    }

    void DialogRagdollBuilder::addBonePair(const std::string& name, Slot left, Slot right,
                                           const std::string& parentName, glm::vec3 limitA, glm::vec3 limitB,
                                           JointKind joint, const std::string& collider, float thickness,
                                           float weight)
    {
        // Both sides share limits, shape and weight; the prefix added here is what addBone() reads
        // to find a parent on the same side.
        addBone("Left " + name, left, parentName, limitA, limitB, joint, collider, thickness, weight);
        addBone("Right " + name, right, parentName, limitA, limitB, joint, collider, thickness, weight);
    }

    void DialogRagdollBuilder::defineBones()
    {
        // Turns the pelvis's local up into a world direction for makeTorsoBoxes(). It uses the
        // axis found by the last detectBodyAxes(); without a pelvis the previous value stays.
        if (Transform* pelvis = slot(PelvisSlot))
            worldUp = pelvis->transformDirection(up);
        bones.clear();
        RagdollBone root;
        root.name = "Pelvis";
        root.anchor = slot(PelvisSlot);
        root.massWeight = 2.5f;
        // The pelvis must be record 0, because build() starts sumMass() there. Its collider kind
        // stays empty, as its box comes from makeTorsoBoxes().
        bones.push_back(root);
        const std::string capsule = "CapsuleCollider";
        const glm::vec3 none(0.0f);
        // Bones are added from the pelvis outwards so that parent names can be found. The weights
        // are relative: 2.5 for the pelvis, 3 for both hips, 3 for both knees, 2.5 for the spine,
        // 2 for both arms, 2 for both elbows and 1 for the head make 16.
        addBonePair("Hips", LeftHipSlot, RightHipSlot, "Pelvis", glm::vec3(20.0f), none, JointKind::ConeTwist,
                    capsule, 0.18f, 1.5f);
        // Knees and elbows range from -110 to 0 degrees on z alone; the zeros on x and y become
        // tiny spans in makeJoints().
        addBonePair("Knee", LeftKneeSlot, RightKneeSlot, "Hips", glm::vec3(0.0f, 0.0f, -110.0f), none,
                    JointKind::Free, capsule, 0.16f, 1.5f);
        addBone("Middle Spine", MiddleSpineSlot, "Pelvis", glm::vec3(20.0f), none, JointKind::ConeTwist, "", 0.0f,
                2.5f);
        addBonePair("Arm", LeftArmSlot, RightArmSlot, "Middle Spine", glm::vec3(70.0f, 70.0f, 20.0f), none,
                    JointKind::ConeTwist, capsule, 0.3f, 1.0f);
        addBonePair("Elbow", LeftElbowSlot, RightElbowSlot, "Arm", glm::vec3(0.0f, 0.0f, -110.0f), none,
                    JointKind::Free, capsule, 0.105f, 1.0f);
        // Like the spine, the head names no capsule; makeHeadSphere() gives it its shape.
        addBone("Head", HeadSlot, "Middle Spine", glm::vec3(30.0f), none, JointKind::ConeTwist, "", 0.0f, 1.0f);
    }

    std::string DialogRagdollBuilder::validateSlots()
    {
        // Checking also changes state: bones and worldUp are rebuilt from what the slots resolve
        // to now.
        defineBones();
        for (std::size_t i = 0; i < bones.size(); ++i)
        {
            // Empty slots are skipped here, or two of them would compare equal as null and be
            // reported as the same bone.
            if (!bones[i].anchor)
                continue;
            // Looking at earlier records only tests a pair once. A duplicate is reported ahead of
            // an empty slot, with the later record named first, as in "Right Hips and Left Hips".
            for (std::size_t j = 0; j < i; ++j)
                if (bones[j].anchor == bones[i].anchor)
                    return bones[i].name + " and " + bones[j].name + "\nmay not be assigned to the same bone.";
        }
        for (const RagdollBone& bone : bones)
            if (!bone.anchor)
                return bone.name + " has not been assigned yet.\n";
        return {};
    }

    void DialogRagdollBuilder::detectBodyAxes()
    {
        Transform* head = slot(HeadSlot);
        Transform* pelvis = slot(PelvisSlot);
        // With either end missing, up keeps its last value.
        if (!head || !pelvis)
            return;
        // In pelvis space a head at (0.02, 0.6, -0.05) gives axis 1 and up = (0, 1, 0); at (0.02,
        // -0.6, -0.05) it gives (0, -1, 0). Snapping to one axis drops a slight lean of the pose.
        const glm::vec3 v = inSpace(pelvis, head->getPosition());
        const int k = largestAxis(v);
        up = glm::vec3(0.0f);
        up[k] = v[k] > 0.0f ? 1.0f : -1.0f;
    }

    // Must directly follow the slot's field, because ImGui ties a drop target to the item
    // submitted last.
    void DialogRagdollBuilder::slotDropTarget(Slot s)
    {
        if (!ImGui::BeginDragDropTarget())
            return;
        const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType);
        // The payload's bytes are a TreeNode pointer, not a node, so the size is checked before
        // they are read as one.
        if (payload && payload->Data && payload->DataSize == int(sizeof(TreeNode*)))
        {
            const TreeNode* node = *static_cast<TreeNode* const*>(payload->Data);
            // The node's alias is looked up as a unique name; when no object answers to it, the
            // slot keeps what it had.
            if (node)
                if (GameObject* object = Engine::getSingleton()->getGameObjectByUniqueName(node->alias))
                    setSlot(s, object);
        }
        // Needed whenever BeginDragDropTarget() returned true, whether or not a payload was taken.
        ImGui::EndDragDropTarget();
    }

    void DialogRagdollBuilder::update()
    {
        if (!visible)
            return;
        ImGui::SetNextWindowSize(ImVec2(300.0f, 370.0f), ImGuiCond_Always);
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        // The pivot of 0.5 centres the window on the main viewport at first use; after that the
        // user may move it, while its size is set again every frame.
        ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                                ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
        ImGui::Begin("Create Ragdoll", nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
        for (int s = 0; s < SlotCount; ++s)
        {
            ImGui::BeginColumns(groupIds[s], 2, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
            ImGui::TextUnformatted(slotLabels[s]);
            ImGui::NextColumn();
            Transform* t = slot(Slot(s));
            std::string shown = t ? t->getGameObject()->getName() : std::string("None");
            ImGui::SetNextItemWidth(-1.0f);
            // InputText wants a writable buffer and its size with the terminator, hence the local
            // copy and the + 1; the read-only flag keeps typing out of it.
            ImGui::InputText(fieldIds[s], shown.data(), shown.size() + 1, ImGuiInputTextFlags_ReadOnly);
            slotDropTarget(Slot(s));
            ImGui::EndColumns();
        }
        ImGui::BeginColumns("TotalMass_columns", 2, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
        ImGui::TextUnformatted("Total Mass");
        ImGui::NextColumn();
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputFloat("##12", &totalMass, 0.0f, 0.0f, "%.3f", ImGuiInputTextFlags_CharsScientific);
        ImGui::EndColumns();

        // validateSlots() computes worldUp from the up of the frame before, and detectBodyAxes()
        // then refreshes up. When Create is clicked, build() runs defineBones() again and so works
        // with the fresh axis.
        const std::string error = validateSlots();
        detectBodyAxes();
        const ImVec4 help(0.61960787f, 0.76470596f, 1.0f, 1.0f);
        if (!error.empty())
        {
            ImGui::TextColored(help, "Drag all bones from the hierarchy into their slots.\nMake sure your character is "
                                     "in T-Stand.\n");
            ImGui::TextColored(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "%s", error.c_str());
        }
        else
            ImGui::TextColored(help, "Make sure your character is in T-Stand.\nMake sure the blue axis faces in the "
                                     "same\ndirection the character is looking.");
        ImGui::Separator();
        if (ImGui::Button("Clear"))
            for (std::string& name : slotNames)
                name.clear();
        ImGui::SameLine();
        // Closing just clears the flag; the rest of the frame is still drawn, so that End()
        // matches Begin().
        if (ImGui::Button("Cancel"))
            visible = false;
        if (error.empty())
        {
            ImGui::SameLine();
            if (ImGui::Button("Create"))
            {
                build();
                visible = false;
            }
        }
        ImGui::End();
    }

    // Runs a capsule from the bone's origin along its dominant local axis. Hips and arms reach to
    // their one child bone; knees and elbows have no child record, so their length comes from the
    // transforms below them. Expects filled slots, which Create requires.
    void DialogRagdollBuilder::makeLimbCapsules()
    {
        for (const RagdollBone& bone : bones)
        {
            if (bone.colliderKind != "CapsuleCollider" || !bone.anchor)
                continue;
            Transform* anchor = bone.anchor;
            float distance = 0.0f;
            int k = 0;
            if (bone.children.size() == 1)
            {
                // A knee at (0.01, -0.4, 0.02) in hip space gives axis 1 and distance -0.4; the
                // sign is kept to place the capsule on the right side of the origin.
                const glm::vec3 v = inSpace(anchor, bones[std::size_t(bone.children[0])].anchor->getPosition());
                k = largestAxis(v);
                distance = v[k];
            }
            else
            {
                const Transform* parent = bone.parent >= 0 ? bones[std::size_t(bone.parent)].anchor : anchor;
                // Twice the anchor minus the parent mirrors the parent through the anchor, so the
                // limb is taken to go on the way it came: a parent at height 1.0 and an anchor at
                // 0.6 give a point at 0.2.
                const glm::vec3 v = inSpace(anchor, 2.0f * anchor->getPosition() - parent->getPosition());
                k = largestAxis(v);
                Box box;
                std::vector<Transform*> below;
                collectDescendants(anchor, below);
                for (Transform* t : below)
                    box.merge(inSpace(anchor, t->getPosition()));
                // The farthest descendant on that side sets the length. With no descendants the
                // box still has its starting corners, so the distance is 0.5 or -0.5.
                distance = v[k] > 0.0f ? box.maximum[k] : box.minimum[k];
            }
            auto* capsule = new CapsuleCollider();
            capsule->setOffsetRotation(k == 0   ? eulerToQuaternion(90.0f, 0.0f, 0.0f)
                                       : k == 1 ? eulerToQuaternion(0.0f, 90.0f, 0.0f)
                                                : eulerToQuaternion(0.0f, 0.0f, 90.0f));
            glm::vec3 offset(0.0f);
            // Half the signed distance puts the centre midway between the two ends.
            offset[k] = distance * 0.5f;
            capsule->setOffsetPosition(offset);
            const float radius = std::fabs(distance * bone.thickness);
            capsule->setRadius(radius);
            // The round ends take one radius each from the length: a hip with distance -0.4 and
            // thickness 0.18 gets radius 0.072 and height 0.256.
            capsule->setHeight(std::fabs(distance) - 2.0f * radius);
            anchor->getGameObject()->addComponent(capsule);
        }
    }

    // Boxes the four limb roots twice, in pelvis space and in spine space, and cuts both at the
    // spine bone: the pelvis keeps the part under it, the spine the part above.
    void DialogRagdollBuilder::makeTorsoBoxes()
    {
        Transform* spine = slot(MiddleSpineSlot);
        Transform* pelvis = slot(PelvisSlot);
        if (!spine || !pelvis)
            return;
        const auto torsoBounds = [&](Transform* relativeTo) {
            Box box;
            for (Slot s : {LeftHipSlot, RightHipSlot, LeftArmSlot, RightArmSlot})
                if (Transform* t = slot(s))
                    box.merge(inSpace(relativeTo, t->getPosition()));
            glm::vec3 size = box.size();
            const glm::vec3 centre = box.centre();
            // In a T-stand these four points lie almost in one plane, so the thinnest side is
            // given half of the longest: (0.4, 0.6, 0.05) becomes (0.4, 0.6, 0.3), about the same
            // centre.
            size[smallestAxis(size)] = size[largestAxis(size)] * 0.5f;
            box.minimum = centre - size * 0.5f;
            box.maximum = centre + size * 0.5f;
            return box;
        };
        // Moves one face of the box to clipAt along the longest side. The flag tells which part
        // goes: true drops the lower part, false the upper.
        const auto cutBoxAt = [&](Box box, Transform* relativeTo, Transform* clipAt, bool below) {
            const int k = largestAxis(box.size());
            // The larger local coordinate may point down in the world, so both corners are
            // compared along worldUp to learn which face is the upper one.
            const bool rising =
                glm::dot(worldUp, relativeTo->transformPoint(box.maximum)) > glm::dot(worldUp, relativeTo->transformPoint(box.minimum));
            const float cut = inSpace(relativeTo, clipAt->getPosition())[k];
            // A rising pelvis box from 0 to 0.6 with the spine at 0.2 and below false gets its
            // maximum set to 0.2. In spine space the cut is the origin, so a rising box from -0.2
            // to 0.4 then starts at 0.
            if (rising == below)
                box.minimum[k] = cut;
            else
                box.maximum[k] = cut;
            box.finite = true;
            return box;
        };
        const auto addBox = [](Transform* to, const Box& box) {
            auto* collider = new BoxCollider();
            collider->setOffsetPosition(box.finite ? box.centre() : glm::vec3(0.0f));
            // A cut beyond the opposite face makes an extent negative; abs keeps the size
            // positive.
            collider->setSize(glm::abs(0.4f * box.size()));
            to->getGameObject()->addComponent(collider);
        };
        addBox(pelvis, cutBoxAt(torsoBounds(pelvis), pelvis, spine, false));
        addBox(spine, cutBoxAt(torsoBounds(spine), spine, spine, true));
    }

    // Sizes the sphere by the distance between the arms and shifts it by one radius away from the
    // pelvis, so that it sits beyond the head bone's origin instead of around it.
    void DialogRagdollBuilder::makeHeadSphere()
    {
        Transform* head = slot(HeadSlot);
        Transform* pelvis = slot(PelvisSlot);
        Transform* leftArm = slot(LeftArmSlot);
        Transform* rightArm = slot(RightArmSlot);
        if (!head || !pelvis || !leftArm || !rightArm)
            return;
        GameObject* object = head->getGameObject();
        if (Component* old = object->getComponent("SphereCollider"))
            object->removeComponent(old);
        // Arms 0.4 apart in the world give a radius of 0.1.
        const float radius = glm::distance(leftArm->getPosition(), rightArm->getPosition()) / 4.0f;
        auto* sphere = new SphereCollider();
        object->addComponent(sphere);
        sphere->setRadius(radius);
        const glm::vec3 v = inSpace(head, pelvis->getPosition());
        const int k = largestAxis(v);
        glm::vec3 offset(0.0f);
        // v points towards the pelvis, so the opposite sign is taken: a pelvis at -0.6 on y gives
        // an offset of +0.1.
        offset[k] = v[k] > 0.0f ? -radius : radius;
        sphere->setOffsetPosition(offset);
    }

    // Puts the joint on the child bone and connects it to the parent by unique name. The pelvis
    // has no parent and so gets no joint.
    void DialogRagdollBuilder::makeJoints()
    {
        for (const RagdollBone& bone : bones)
        {
            if (bone.parent < 0 || !bone.anchor)
                continue;
            const Transform* parentAnchor = bones[std::size_t(bone.parent)].anchor;
            Joint* joint = nullptr;
            if (bone.jointKind == JointKind::Free)
            {
                auto* free = new FreeJoint();
                // Here limitA is the lower and limitB the upper bound, while a cone-twist joint
                // takes its limits from limitA alone.
                free->setLimitMin(replaceZeros(bone.limitA, -1e-8f));
                free->setLimitMax(replaceZeros(bone.limitB, 1e-8f));
                joint = free;
            }
            else
            {
                auto* coneTwist = new ConeTwistJoint();
                coneTwist->setLimits(bone.limitA);
                joint = coneTwist;
            }
            // Colliders of neighbouring bones may overlap where the bones meet; colliding, they
            // would push the joined bodies apart.
            joint->setLinkedBodiesCollision(false);
            bone.anchor->getGameObject()->addComponent(joint);
            // Both anchors name the same point, the child bone's origin, once in child space and
            // once in parent space, so the joint starts with no gap to close.
            joint->setAnchor(glm::vec3(0.0f));
            joint->setConnectedAnchor(inSpace(parentAnchor, bone.anchor->getPosition()));
            joint->setConnectedObjectName(parentAnchor->getGameObject()->getUniqueName());
        }
    }

    // Adds up masses by recursion through children and stores the sum in each record it passes. A
    // bone without a body counts as 0, but its children still count.
    float DialogRagdollBuilder::sumMass(int index)
    {
        RagdollBone& bone = bones[std::size_t(index)];
        float mass = 0.0f;
        if (bone.anchor)
            if (auto* body = dynamic_cast<RigidBody*>(bone.anchor->getGameObject()->getComponent("Rigidbody")))
                mass = body->getMass();
        for (int child : bone.children)
            mass += sumMass(child);
        bone.subtreeMass = mass;
        return mass;
    }

    void DialogRagdollBuilder::build()
    {
        defineBones();
        Transform* pelvis = slot(PelvisSlot);
        if (!pelvis)
            return;
        // Stripping comes before any adding, or a second build would pile new colliders and joints
        // on the old ones.
        stripPhysics(pelvis);
        makeLimbCapsules();
        makeTorsoBoxes();
        makeHeadSphere();
        for (const RagdollBone& bone : bones)
        {
            if (!bone.anchor)
                continue;
            auto* body = new RigidBody();
            // The bodies first carry the relative weights; the final masses need the sum over all
            // of them.
            body->setMass(bone.massWeight);
            bone.anchor->getGameObject()->addComponent(body);
        }
        makeJoints();
        const float total = sumMass(0);
        // Guards the division below; the bodies then keep their plain weights.
        if (total <= 0.0f)
            return;
        // A total of 70 over weights that add up to 16 gives a scale of 4.375, so the pelvis ends
        // at 10.9375 and the head at 4.375.
        const float scale = totalMass / total;
        for (const RagdollBone& bone : bones)
            if (bone.anchor)
                if (auto* body = dynamic_cast<RigidBody*>(bone.anchor->getGameObject()->getComponent("Rigidbody")))
                    body->setMass(body->getMass() * scale);
        // The first pass stored sums of weights in subtreeMass; this one replaces them with sums
        // of the scaled masses.
        sumMass(0);
    }
}
