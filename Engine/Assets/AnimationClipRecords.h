/*
 * Serializable counterpart of an animation clip: a clip record holds node records, and each node
 * record holds separate key lists for position, scale and rotation. Every serialize() calls the
 * Archive base first and then hands its fields to data() one at a time. The serializer therefore
 * meets them in the order of those calls, not in the order of the member declarations.
 */
#pragma once

#include "Serialization/Archive.h"
#include "Serialization/SBasic.h"

#include <string>
#include <vector>

namespace GX
{
    // Records of the ".animation" file (data type "AnimationClip"), all version 0.

    class STimeVector3 : public Archive
    {
    public:
        // The defaulted comparison includes the Archive base and compares times exactly, so a NaN
        // time makes a key unequal to itself.
        bool operator==(const STimeVector3&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(time);
            data(value);
        }

        double time = 0.0;
        SVector3 value;
    };

    class STimeQuaternion : public Archive
    {
    public:
        bool operator==(const STimeQuaternion&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(time);
            data(value);
        }

        double time = 0.0;
        SQuaternion value;
    };

    // Carries neither the name hash nor the back pointer to the clip, so whoever builds an
    // AnimationClipNode from it has to set both.
    class SAnimationClipNode : public Archive
    {
    public:
        bool operator==(const SAnimationClipNode&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(name);
            data(positionKeys);
            data(scaleKeys);
            data(rotationKeys);
        }

        std::string name;
        std::vector<STimeVector3> positionKeys;
        std::vector<STimeVector3> scaleKeys;
        std::vector<STimeQuaternion> rotationKeys;
    };

    class SAnimationClip : public Archive
    {
    public:
        bool operator==(const SAnimationClip&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(duration);
            data(framesPerSecond);
            data(nodes);
        }

        float duration = 0.0f;
        // Starts at 0, whereas AnimationClip starts at 25, so an unfilled record does not carry
        // the runtime default.
        float framesPerSecond = 0.0f;
        std::vector<SAnimationClipNode> nodes;
    };
}
