#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Components/Component.h"
#include "Serialization/SBasic.h"

namespace GX
{
    // A script component: a game object's instance of a script class of the
    // game assembly. Its twin is the script object that receives the events;
    // the values of its public fields travel through scenes, clones and rebuilds.
    class MonoScript final : public Component
    {
    public:
        // The value of one script field; the field's C# type name tells which
        // member holds it. The three records mirror the glm members only while
        // a binary string is written or read.
        class ValueVariant : public Archive
        {
        public:
            // Every member at its default ("[None]" reference).
            ValueVariant() = default;
            // A value with only the member of that kind set.
            explicit ValueVariant(std::string value) : stringValue(std::move(value)) {}
            explicit ValueVariant(bool value) : boolValue(value) {}
            explicit ValueVariant(std::int32_t value) : intValue(value) {}
            explicit ValueVariant(float value) : floatValue(value) {}
            explicit ValueVariant(glm::vec2 value) : vec2Value(value) {}
            explicit ValueVariant(glm::vec3 value) : vec3Value(value) {}
            explicit ValueVariant(glm::vec4 value) : vec4Value(value) {}
            ValueVariant(const ValueVariant&) = default;
            ValueVariant(ValueVariant&&) = default;
            ValueVariant& operator=(const ValueVariant&) = default;
            ValueVariant& operator=(ValueVariant&&) = default;

            // Equal when every value member is equal (the records are not compared).
            bool operator==(const ValueVariant& other) const;
            // Version, string, bool, int, float, reference, the three vector records, string list.
            void serialize(Serializer* s) override;

            SVector2 vector2Record;
            SVector3 vector3Record;
            SVector4 vector4Record;
            std::string stringValue;
            std::vector<std::string> stringListValue;
            bool boolValue = false;
            std::int32_t intValue = 0;
            float floatValue = 0.0f;
            // Unique name of the referenced object or the asset's name; "[None]" for none.
            std::string objectReference = "[None]";
            glm::vec2 vec2Value{0.0f};
            glm::vec3 vec3Value{0.0f};
            glm::vec4 vec4Value{0.0f};
        };

        // One public field of a script: its name, its C# type name and its value.
        class MonoFieldInfo : public Archive
        {
        public:
            MonoFieldInfo() = default;
            MonoFieldInfo(std::string fieldName, std::string fieldType, ValueVariant fieldValue)
                : name(std::move(fieldName)), typeName(std::move(fieldType)), value(std::move(fieldValue))
            {
            }
            MonoFieldInfo(const MonoFieldInfo&) = default;
            MonoFieldInfo(MonoFieldInfo&&) = default;
            MonoFieldInfo& operator=(const MonoFieldInfo&) = default;
            MonoFieldInfo& operator=(MonoFieldInfo&&) = default;

            bool operator==(const MonoFieldInfo& other) const;
            // Version, name, type name, then the value as a nested record.
            void serialize(Serializer* s) override;

            // The record in the engine's binary file form (header with no data-type name).
            std::string toBinaryString();
            // Replaces this record by the one read from `text`; the serializer's
            // std::invalid_argument passes to the caller.
            void fromBinaryString(std::string text);

            std::string name;
            std::string typeName;
            ValueVariant value;
        };

        MonoScript() = default;
        // Sends "OnDestroy" in runtime mode; the base then releases the twin.
        ~MonoScript() override;

        // Counts deleted script components, so that walks over a list of
        // scripts notice a deletion made by a script call.
        static inline std::uint64_t deletions = 0;

        std::string getComponentType() const override { return "MonoScript"; }
        // Applies the pending field values to the twin and empties the list.
        void onSceneLoaded() override;
        // Sends "Awake" and "Start" once when enabled on an active object, then "OnStateChanged".
        void onStateChanged() override;
        // A script of the same class with this twin's current field values.
        Component* onClone() override;
        // References to `oldUniqueName` (objects and components, not assets) become `newUniqueName`.
        void onRemapReference(std::string oldUniqueName, std::string newUniqueName) override;
        // Stores the flag and updates the state; may send "Awake" and "Start".
        void setEnabled(bool value) override;
        // The twin is gone: the next one starts again.
        void onReleaseManaged() override { started = false; }

        std::string getClassName() const { return className; }
        // Releases the twin (no "OnDestroy"), binds the script class of that
        // name and, while the library is open, makes the new twin (its
        // constructor runs); an unknown name leaves no twin.
        void setClassName(const std::string& name);
        // The class is stale once the library closes.
        void clearScriptClass() { managedClass = nullptr; }
        // Keeps a stored field value until onSceneLoaded applies it.
        void addPendingField(MonoFieldInfo field) { pendingFields.push_back(std::move(field)); }
        const std::vector<MonoFieldInfo>& getPendingFields() const { return pendingFields; }

        // Every public instance field of the twin with its current value, the
        // twin's class first, then its ancestors; empty without a twin.
        std::vector<MonoFieldInfo> getFields() const;
        // A heap copy of the first listed field of that name (owned by the caller), or null.
        MonoFieldInfo* getField(const std::string& name) const;
        // Writes the value into the twin's field of that name when the field
        // is still public, not static and of the same type name.
        void setField(MonoFieldInfo field);

        // "Awake" and "Start" have been sent to the current twin.
        bool started = false;

    private:
        void sendAwakeAndStart();

        std::string className;
        std::vector<MonoFieldInfo> pendingFields;
    };

    // Registers the "MonoScript" kind of scene and prefab files.
    void registerMonoScriptKind();
}
