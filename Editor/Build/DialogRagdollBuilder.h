#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class GameObject;
    class Transform;

    // "Create Ragdoll": eleven bones of a humanoid dragged from the hierarchy
    // into slots; "Create" gives every bone a rigid body, the limbs capsules,
    // the torso boxes and the head a sphere, and joins each bone to its parent
    // bone, the masses shared out to the total. Slots hold their objects by
    // unique name (a deleted object reads "None"); the bone records are values
    // rebuilt every frame while the dialog is open.
    class DialogRagdollBuilder
    {
    public:
        enum Slot
        {
            PelvisSlot,
            LeftHipSlot,
            LeftKneeSlot,
            RightHipSlot,
            RightKneeSlot,
            LeftArmSlot,
            LeftElbowSlot,
            RightArmSlot,
            RightElbowSlot,
            MiddleSpineSlot,
            HeadSlot,
            SlotCount,
        };
        enum class JointKind
        {
            ConeTwist = 0,
            Free = 1,
        };

        struct RagdollBone
        {
            std::string name;
            Transform* anchor = nullptr;
            // Index into `bones`, -1 for the pelvis.
            int parent = -1;
            // Joint limits in radians.
            glm::vec3 limitA = glm::vec3(0.0f);
            glm::vec3 limitB = glm::vec3(0.0f);
            JointKind jointKind = JointKind::ConeTwist;
            // Capsule radius as a fraction of its length.
            float thickness = 0.0f;
            // "CapsuleCollider", or empty for no capsule.
            std::string colliderKind;
            std::vector<int> children;
            float massWeight = 0.0f;
            float subtreeMass = 0.0f;
        };

        // Shows the dialog with every slot empty (the total mass is kept).
        void open();
        // Draws the dialog while visible.
        void update();

        // Puts the object into the slot (null empties it).
        void setSlot(Slot slot, GameObject* object);
        // The slot's transform, or null when it is empty or its object is gone.
        Transform* slot(Slot slot) const;
        // Empty when the slots are complete and distinct, else the message to show.
        std::string validateSlots();
        // The character's up axis in the pelvis's space, from the head's place.
        void detectBodyAxes();
        // The bone records from the slots.
        void defineBones();
        // Every component of the ragdoll, after removing the previous ones.
        void build();

        bool visible = false;
        float totalMass = 70.0f;
        glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f);
        glm::vec3 worldUp = glm::vec3(0.0f, 1.0f, 0.0f);
        std::vector<RagdollBone> bones;

        static const char* const slotLabels[SlotCount];

    private:
        void addBone(const std::string& name, Slot slot, const std::string& parentName, glm::vec3 limitA,
                     glm::vec3 limitB, JointKind joint, const std::string& collider, float thickness, float weight);
        void addBonePair(const std::string& name, Slot left, Slot right, const std::string& parentName,
                         glm::vec3 limitA, glm::vec3 limitB, JointKind joint, const std::string& collider,
                         float thickness, float weight);
        int boneByName(const std::string& name) const;
        void makeLimbCapsules();
        void makeTorsoBoxes();
        void makeHeadSphere();
        void makeJoints();
        float sumMass(int bone);
        void slotDropTarget(Slot slot);

        std::string slotNames[SlotCount];
    };
}
