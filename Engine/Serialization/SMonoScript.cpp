/*
 * Stores a script component as the SComponent data, a class name and a list of field entries.
 */
#include "Serialization/SMonoScript.h"

namespace GX
{
    bool SMonoFieldInfo::operator==(const SMonoFieldInfo&) const = default;
    void SMonoFieldInfo::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(name);
        data(typeName);
        data(stringValue);
        data(boolValue);
        data(intValue);
        data(floatValue);
        data(objectValue);
        data(vector2Value);
        data(vector3Value);
        data(vector4Value);
        // Stored last although declared right after stringValue: the order of these calls sets the
        // layout, not the declarations.
        data(stringListValue);
    }

    bool SMonoScript::operator==(const SMonoScript&) const = default;
    void SMonoScript::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(className);
        data(fields);
    }
}
