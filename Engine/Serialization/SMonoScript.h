#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    // One public script field and its value; the value member used is chosen
    // by `typeName`, the others keep their defaults.
    class SMonoFieldInfo : public Archive
    {
    public:
        bool operator==(const SMonoFieldInfo&) const;

        void serialize(Serializer* s) override;

        std::string name;
        std::string typeName;
        std::string stringValue;
        std::vector<std::string> stringListValue;
        bool boolValue = false;
        int32_t intValue = 0;
        float floatValue = 0;
        // Unique name of the referenced object or name of the asset.
        std::string objectValue = "[None]";
        SVector2 vector2Value;
        SVector3 vector3Value;
        SVector4 vector4Value;
    };

    class SMonoScript : public SComponent
    {
    public:
        bool operator==(const SMonoScript&) const;

        void serialize(Serializer* s) override;

        std::string className;
        std::vector<SMonoFieldInfo> fields;
    };
}
