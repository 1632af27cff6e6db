/*
 * Ties a script component to its managed twin object and moves the twin's public instance fields
 * to and from native records. getFields walks the twin's class chain and readValue fills one
 * record per field according to its C# type name; setField goes the other way after checking that
 * the field still matches. References are kept as text, unique names for objects and components
 * and asset names for assets. Loading sets the class name first, which makes the twin, and parks
 * the fields in pendingFields until onSceneLoaded applies them. The started flag keeps Awake and
 * Start from being sent twice by state changes.
 */
#include "Scripting/MonoScript.h"

#include <sstream>

#include <mono/metadata/object.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/attrdefs.h>

#include "Assets/AnimationClip.h"
#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Prefab.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Audio/AudioClip.h"
#include "Audio/VideoClip.h"
#include "Core/Charset.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/GameObject.h"
#include "Scripting/APIManager.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/ComponentKinds.h"
#include "UI/Font.h"

namespace GX
{
    namespace
    {
        // Marks a reference that is known to be empty. setField writes null for it without looking
        // anything up.
        const char* const noReference = "[None]";

        // Native strings here are in the active code page while Mono expects UTF-8, so names must
        // be converted on the way in and back again on the way out.
        std::string toUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        }

        // A null pointer gives an empty string, so results of Mono calls can be passed in without
        // a test.
        std::string fromUtf8(const char* text)
        {
            return text ? Charset::convert(text, Charset::CP_UTF8_, Charset::activeCodePage()) : std::string();
        }

        // The C# type name of a field, in the active code page.
        std::string fieldTypeName(MonoClassField* field)
        {
            // Mono allocates this name for the caller, so it is copied into a string and then
            // released with mono_free. An int field gives "System.Int32", the form that readValue
            // and setField compare against.
            char* name = mono_type_get_name(mono_field_get_type(field));
            std::string text = fromUtf8(name);
            if (name)
                mono_free(name);
            return text;
        }

        // Public (access bits 6) and not static.
        bool isListed(MonoClassField* field)
        {
            const std::uint32_t flags = mono_field_get_flags(field);
            // A public static field has the bits 0x16: the low three give 6, but 0x10 is set, so
            // it is not listed.
            return (flags & 7) == 6 && (flags & 0x10) == 0;
        }

        // Each name here needs a branch in loadAsset. Without one, the field would still be read
        // into a record, but setField would leave it untouched.
        const char* const assetTypeNames[] = {
            "NorvaEngine.AnimationClip", "NorvaEngine.AudioClip", "NorvaEngine.VideoClip",
            "NorvaEngine.Cubemap",       "NorvaEngine.Font",      "NorvaEngine.Material",
            "NorvaEngine.Prefab",        "NorvaEngine.Shader",    "NorvaEngine.Texture"};

        bool isAssetType(const std::string& typeName)
        {
            for (const char* name : assetTypeNames)
            {
                if (typeName == name)
                    return true;
            }
            return false;
        }

        // A script class of the game assembly in the global namespace, or null.
        MonoClass* scriptClassOfType(const std::string& typeName)
        {
            // Answers null until the game assembly and the MonoBehaviour class are available, so
            // such fields are not treated as script references before then.
            if (!APIManager::gameImage || !APIManager::classes.MonoBehaviour || typeName.empty())
                return nullptr;
            // The namespace argument is empty, so a class declared inside a namespace is not found
            // by its full name.
            MonoClass* found = mono_class_from_name(APIManager::gameImage, "", toUtf8(typeName).c_str());
            if (!found || !mono_class_is_subclass_of(found, APIManager::classes.MonoBehaviour, false))
                return nullptr;
            return found;
        }

        // The boxed value of a value-type field, or null.
        MonoObject* boxedValue(MonoClassField* field, MonoObject* twin)
        {
            // For a reference type Mono returns the referenced object itself, which is why
            // readValue can also use this for strings. For a value type the result is a new box,
            // and changing that box does not change the twin.
            return APIManager::domain ? mono_field_get_value_object(APIManager::domain, field, twin) : nullptr;
        }

        float floatOf(MonoObject* boxed, MonoClassField* member)
        {
            // Stays 0 when the box or the field handle is missing, so the caller always gets a
            // defined number.
            float value = 0.0f;
            if (boxed && member)
                mono_field_get_value(boxed, member, &value);
            return value;
        }

        void setFloat(MonoObject* boxed, MonoClassField* member, float value)
        {
            if (boxed && member)
                mono_field_set_value(boxed, member, &value);
        }

        // The members of a vector-like value type, in stored order.
        struct VectorType
        {
            // The class and the members are stored as pointers into APIManager's tables and are
            // resolved at each use. The table can therefore be constant even though the Mono
            // handles are filled in at run time.
            const char* typeName;
            MonoClass* APIManager::Classes::*managedClass;
            // Entries of members past this count are null and must not be followed.
            int count;
            MonoClassField* APIManager::Fields::*members[4];
        };

        // The order of the members fixes which float each one lands in, for reading and writing
        // alike. Colour r, g, b, a use the same four slots as x, y, z, w of a Vector4.
        const VectorType vectorTypes[] = {
            {"NorvaEngine.Vector2", &APIManager::Classes::Vector2, 2,
             {&APIManager::Fields::vector2X, &APIManager::Fields::vector2Y, nullptr, nullptr}},
            {"NorvaEngine.Vector3", &APIManager::Classes::Vector3, 3,
             {&APIManager::Fields::vector3X, &APIManager::Fields::vector3Y, &APIManager::Fields::vector3Z, nullptr}},
            {"NorvaEngine.Vector4", &APIManager::Classes::Vector4, 4,
             {&APIManager::Fields::vector4X, &APIManager::Fields::vector4Y, &APIManager::Fields::vector4Z,
              &APIManager::Fields::vector4W}},
            {"NorvaEngine.Quaternion", &APIManager::Classes::Quaternion, 4,
             {&APIManager::Fields::quaternionX, &APIManager::Fields::quaternionY, &APIManager::Fields::quaternionZ,
              &APIManager::Fields::quaternionW}},
            {"NorvaEngine.Color", &APIManager::Classes::Color, 4,
             {&APIManager::Fields::colorR, &APIManager::Fields::colorG, &APIManager::Fields::colorB,
              &APIManager::Fields::colorA}},
        };

        const VectorType* findVectorType(const std::string& typeName)
        {
            for (const VectorType& type : vectorTypes)
            {
                if (typeName == type.typeName)
                    return &type;
            }
            return nullptr;
        }

        // Callers index on from the returned float, so the members of each native vector must lie
        // next to each other in x, y, z, w order. Vector4, Quaternion and Color all share
        // vec4Value.
        float* vectorSlot(MonoScript::ValueVariant& value, int count)
        {
            if (count == 2)
                return &value.vec2Value.x;
            if (count == 3)
                return &value.vec3Value.x;
            return &value.vec4Value.x;
        }

        // The native object behind a referenced managed object.
        void* nativeOf(MonoClassField* field, MonoObject* twin, MonoClassField* pointerField)
        {
            // The result is untyped, so pointerField must belong to the same kind of object that
            // the caller casts to. A C# null reference gives a null pointer.
            MonoObject* referenced = nullptr;
            mono_field_get_value(twin, field, &referenced);
            return referenced ? APIManager::getNativePointer(referenced, pointerField) : nullptr;
        }

        std::string uniqueNameOf(Component* component)
        {
            GameObject* owner = component ? component->getGameObject() : nullptr;
            // Only the owner's name is recorded, not which component it was. setField finds the
            // component again through the declared type of the field.
            return owner ? owner->getUniqueName() : std::string(noReference);
        }

        // Fills the record's value from the twin's field by its type name.
        void readValue(MonoClassField* field, MonoObject* twin, MonoScript::MonoFieldInfo& record)
        {
            // The type name chooses which slot of the value is filled; the other slots keep their
            // defaults. A type that matches no branch still yields a record with its name and
            // type, but without a value.
            const std::string& type = record.typeName;
            MonoScript::ValueVariant& value = record.value;
            if (type == "System.Int32")
                mono_field_get_value(twin, field, &value.intValue);
            else if (type == "System.Single")
                mono_field_get_value(twin, field, &value.floatValue);
            else if (type == "System.Boolean")
            {
                // A C# bool is one byte.
                std::uint8_t flag = 0;
                mono_field_get_value(twin, field, &flag);
                value.boolValue = flag != 0;
            }
            else if (type == "System.String")
                value.stringValue = APIManager::fromManaged(reinterpret_cast<MonoString*>(boxedValue(field, twin)));
            else if (type == "System.String[]")
            {
                MonoObject* array = nullptr;
                mono_field_get_value(twin, field, &array);
                // A null array leaves the list empty, so it looks the same as an array of length
                // 0. Written back by setField, both become an empty array.
                if (!array)
                    return;
                auto* strings = reinterpret_cast<MonoArray*>(array);
                const uintptr_t count = mono_array_length(strings);
                for (uintptr_t i = 0; i < count; ++i)
                {
                    // The array holds references, so the element address points to a MonoString
                    // pointer that has to be read first.
                    MonoString* element = *reinterpret_cast<MonoString**>(
                        mono_array_addr_with_size(strings, sizeof(MonoString*), i));
                    value.stringListValue.push_back(APIManager::fromManaged(element));
                }
            }
            else if (const VectorType* vector = findVectorType(type))
            {
                // Boxing the struct lets its members be read one by one through their field
                // handles, without relying on the managed layout.
                MonoObject* boxed = boxedValue(field, twin);
                if (!boxed)
                    return;
                float* slot = vectorSlot(value, vector->count);
                // For a Vector2 the count is 2, so slot[0] receives x and slot[1] receives y, and
                // the two null table entries are never reached.
                for (int i = 0; i < vector->count; ++i)
                    slot[i] = floatOf(boxed, APIManager::fields.*(vector->members[i]));
            }
            else if (type == "NorvaEngine.GameObject")
            {
                // A null C# reference leaves objectReference at its default, in this branch and in
                // the two below.
                auto* object = static_cast<GameObject*>(nativeOf(field, twin, APIManager::fields.gameObjectThisPtr));
                if (object)
                    value.objectReference = object->getUniqueName();
            }
            else if (isAssetType(type))
            {
                // The recorded asset name is what loadAsset later takes to load the asset again.
                auto* asset = static_cast<Asset*>(nativeOf(field, twin, APIManager::fields.assetPtr));
                if (asset)
                    value.objectReference = asset->getName();
            }
            else if (tableContains(managedReferenceClassNames, type) || scriptClassOfType(type))
            {
                auto* component = static_cast<Component*>(nativeOf(field, twin, APIManager::fields.componentThisPtr));
                if (component)
                    value.objectReference = uniqueNameOf(component);
            }
        }

        void setReference(MonoObject* twin, MonoClassField* field, MonoObject* target)
        {
            // For a reference field Mono takes the object pointer itself, not the address of a
            // variable as it does for value types. Null clears the field.
            mono_field_set_value(twin, field, target);
        }

        // The loaded asset of a reference field, or null when the load failed.
        Asset* loadAsset(const std::string& type, const std::string& name, bool& known)
        {
            const std::string location = Engine::getSingleton()->assetsPath;
            // Tells a failed load from a type without a loader, which both return null. setField
            // clears the field in the first case and leaves it alone in the second.
            known = true;
            if (type == "NorvaEngine.AnimationClip")
                return AnimationClip::load(location, name, true);
            if (type == "NorvaEngine.AudioClip")
                return AudioClip::load(location, name, true);
            if (type == "NorvaEngine.VideoClip")
                return VideoClip::load(location, name, true);
            if (type == "NorvaEngine.Prefab")
                return Prefab::load(location, name, true);
            if (type == "NorvaEngine.Cubemap")
                return Cubemap::load(location, name);
            if (type == "NorvaEngine.Material")
                return Material::load(location, name);
            if (type == "NorvaEngine.Shader")
                return Shader::load(location, name);
            if (type == "NorvaEngine.Texture")
                return Texture::load(location, name, true, Texture::CompressionDefault, false, false, {});
            if (type == "NorvaEngine.Font")
                return Font::load(location, name);
            known = false;
            return nullptr;
        }
    }

    // ---- value records ----

    bool MonoScript::ValueVariant::operator==(const ValueVariant& other) const
    {
        // Floats are compared exactly. The three vector records are left out because they only
        // carry the vectors through serialization, so calling toBinaryString does not make two
        // equal values differ.
        return stringValue == other.stringValue && stringListValue == other.stringListValue &&
               boolValue == other.boolValue && intValue == other.intValue && floatValue == other.floatValue &&
               objectReference == other.objectReference && vec2Value == other.vec2Value &&
               vec3Value == other.vec3Value && vec4Value == other.vec4Value;
    }

    void MonoScript::ValueVariant::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(stringValue);
        data(boolValue);
        data(intValue);
        data(floatValue);
        data(objectReference);
        // The vectors are written through these record members, not from vec2Value, vec3Value and
        // vec4Value. The binary string methods below copy between the two sets.
        data(vector2Record);
        data(vector3Record);
        data(vector4Record);
        data(stringListValue);
    }

    bool MonoScript::MonoFieldInfo::operator==(const MonoFieldInfo& other) const
    {
        return name == other.name && typeName == other.typeName && value == other.value;
    }

    void MonoScript::MonoFieldInfo::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(name);
        data(typeName);
        data(value);
    }

    std::string MonoScript::MonoFieldInfo::toBinaryString()
    {
        // The records must be brought up to date before serializing, or the text would hold old
        // vectors. This is also why the method changes its own object.
        value.vector2Record = value.vec2Value;
        value.vector3Record = value.vec3Value;
        value.vector4Record = value.vec4Value;
        // One stream per thread: making a string stream costs more than writing a field record into it.
        thread_local std::stringstream stream;
        // The stream outlives the call, so both steps are needed: str empties the text, and clear
        // resets the state flags, which str does not touch. A failure left over from one call
        // would otherwise block the writes of the next.
        stream.str(std::string());
        stream.clear();
        BinarySerializer serializer;
        serializer.serialize(stream, this, "");
        return stream.str();
    }

    void MonoScript::MonoFieldInfo::fromBinaryString(std::string text)
    {
        BinarySerializer serializer;
        std::stringstream stream(std::move(text));
        serializer.deserialize(stream, this, "");
        // Without these copies the decoded vectors would stay in the records and setField, which
        // reads the plain vectors, would not see them.
        value.vec2Value = value.vector2Record.getValue();
        value.vec3Value = value.vector3Record.getValue();
        value.vec4Value = value.vector4Record.getValue();
    }

    // ---- the component ----

    MonoScript::~MonoScript()
    {
        ++deletions;
        // OnDestroy is sent only while the game is running. It comes before forgetScript, so the
        // script is still known to APIManager during its last call.
        if (Engine::getSingleton()->isRuntime)
            APIManager::execute(managedObject, "OnDestroy", nullptr, "");
        APIManager::forgetScript(this);
    }

    void MonoScript::sendAwakeAndStart()
    {
        // Set before the calls, because Awake may itself change the enabled state. That leads back
        // into onStateChanged, which would send both messages again if the flag were still false.
        started = true;
        APIManager::execute(managedObject, "Awake", nullptr, "");
        APIManager::execute(managedObject, "Start", nullptr, "");
    }

    void MonoScript::setClassName(const std::string& name)
    {
        // The old twin can be destroyed only while the Mono runtime is ready and the library is
        // open.
        if (APIManager::runtimeReady && APIManager::libraryOpen && managedObject)
            destroyManagedObject();
        className = name;
        // The class has to be known before the new twin is made from it. Field values of the old
        // twin are not carried over, so callers such as onClone set the fields after this call.
        managedClass = APIManager::findScriptClass(name);
        createManagedObject();
    }

    void MonoScript::setEnabled(bool value)
    {
        // Remembered before the assignment so that the check below can tell a real switch from off
        // to on from a repeated true.
        const bool wasEnabled = enabled;
        enabled = value;
        // This call may already send Awake and Start. It then leaves started true, and the
        // condition below fails instead of sending them a second time.
        onStateChanged();
        if (gameObject && Engine::getSingleton()->isRuntime && value && !wasEnabled && gameObject->getEnabled() &&
            gameObject->getActive() && !started)
            sendAwakeAndStart();
    }

    void MonoScript::onStateChanged()
    {
        // Outside the running game, or without a twin, a state change is not reported to the
        // script.
        if (!Engine::getSingleton()->isRuntime || !managedObject)
            return;
        // A script on an inactive object gets Awake and Start at the first state change that finds
        // the script and its object enabled and active. They come before OnStateChanged, which is
        // also sent when something is switched off.
        if (enabled && gameObject && gameObject->getEnabled() && gameObject->getActive() && !started)
            sendAwakeAndStart();
        APIManager::execute(managedObject, "OnStateChanged", nullptr, "");
    }

    void MonoScript::onSceneLoaded()
    {
        // The list is moved out before it is applied, so a second call finds nothing to do and
        // onRemapReference works on the twin from then on.
        std::vector<MonoFieldInfo> fields = std::move(pendingFields);
        pendingFields.clear();
        // References are looked up by unique name, which is why the fields wait until the scene's
        // objects exist.
        for (const MonoFieldInfo& field : fields)
            setField(field);
    }

    Component* MonoScript::onClone()
    {
        auto* copy = new MonoScript();
        // Assigned directly instead of through setEnabled, so the copy gets no state messages
        // while it is still being built.
        copy->enabled = enabled;
        // Must come before the fields, because setField does nothing without a twin.
        copy->setClassName(className);
        for (const MonoFieldInfo& field : getFields())
            copy->setField(field);
        return copy;
    }

    void MonoScript::onRemapReference(std::string oldUniqueName, std::string newUniqueName)
    {
        // Until the scene is loaded the names live in the pending records. Changing them there is
        // enough, since onSceneLoaded will write them to the twin later.
        if (!pendingFields.empty())
        {
            for (MonoFieldInfo& field : pendingFields)
            {
                if (isManagedReferenceType(field.typeName) && field.value.objectReference == oldUniqueName)
                    field.value.objectReference = newUniqueName;
            }
            return;
        }
        // getFields returns copies, so a changed record has to be written back with setField. That
        // looks the new name up at once, so an object or component must already be found under it
        // or the field becomes null.
        for (MonoFieldInfo& field : getFields())
        {
            if (isManagedReferenceType(field.typeName) && field.value.objectReference == oldUniqueName)
            {
                field.value.objectReference = newUniqueName;
                setField(field);
            }
        }
    }

    std::vector<MonoScript::MonoFieldInfo> MonoScript::getFields() const
    {
        std::vector<MonoFieldInfo> fields;
        if (!managedObject)
            return fields;
        // Mono lists only the fields a class declares itself, so the loop climbs through the
        // parents to include inherited ones. Fields of the most derived class come first.
        for (MonoClass* current = mono_object_get_class(managedObject); current;
             current = mono_class_get_parent(current))
        {
            // The iterator must start as null for each class; Mono keeps its position in it
            // between calls.
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(current, &iterator))
            {
                if (!isListed(field))
                    continue;
                MonoFieldInfo record;
                record.name = fromUtf8(mono_field_get_name(field));
                record.typeName = fieldTypeName(field);
                readValue(field, managedObject, record);
                fields.push_back(std::move(record));
            }
        }
        return fields;
    }

    MonoScript::MonoFieldInfo* MonoScript::getField(const std::string& name) const
    {
        // Reads all the fields to find one, so a caller that needs several is better served by
        // getFields. When a derived class hides an inherited field, the derived one is found
        // first.
        for (MonoFieldInfo& field : getFields())
        {
            // The list is a temporary, so the record is moved to the heap to outlive it. The
            // caller owns the result and has to delete it.
            if (field.name == name)
                return new MonoFieldInfo(std::move(field));
        }
        return nullptr;
    }

    void MonoScript::setField(MonoFieldInfo record)
    {
        // Without a twin the record is dropped silently, so the twin must be made first.
        if (!managedObject || !APIManager::domain)
            return;
        MonoClass* twinClass = mono_object_get_class(managedObject);
        if (!twinClass)
            return;
        MonoClassField* field = mono_class_get_field_from_name(twinClass, toUtf8(record.name).c_str());
        // Guards against a script that changed after the record was made. If speed was saved as
        // System.Single and is now an int, the record is ignored and the field keeps its value,
        // where writing it would store float bits in an integer.
        if (!field || fieldTypeName(field) != record.typeName || !isListed(field))
            return;

        const std::string& type = record.typeName;
        ValueVariant& value = record.value;
        MonoDomain* domain = APIManager::domain;
        if (type == "System.Int32")
            mono_field_set_value(managedObject, field, &value.intValue);
        else if (type == "System.Single")
            mono_field_set_value(managedObject, field, &value.floatValue);
        else if (type == "System.Boolean")
        {
            // Mono copies as many bytes as the field has, one for a C# bool, so the value is
            // passed through a byte of exactly that size.
            std::uint8_t flag = value.boolValue ? 1 : 0;
            mono_field_set_value(managedObject, field, &flag);
        }
        else if (type == "System.String")
            setReference(managedObject, field, reinterpret_cast<MonoObject*>(APIManager::toManaged(value.stringValue)));
        else if (type == "System.String[]")
        {
            if (!APIManager::classes.String)
                return;
            MonoArray* array = mono_array_new(domain, APIManager::classes.String, value.stringListValue.size());
            // References are stored with mono_array_setref rather than a plain assignment, so that
            // the garbage collector is told of them.
            for (std::size_t i = 0; i < value.stringListValue.size(); ++i)
                mono_array_setref(array, i, APIManager::toManaged(value.stringListValue[i]));
            setReference(managedObject, field, reinterpret_cast<MonoObject*>(array));
        }
        else if (const VectorType* vector = findVectorType(type))
        {
            // Without the managed class no box can be made, and the field keeps its value.
            MonoClass* vectorClass = APIManager::classes.*(vector->managedClass);
            if (!vectorClass)
                return;
            MonoObject* boxed = mono_object_new(domain, vectorClass);
            const float* slot = vectorSlot(value, vector->count);
            for (int i = 0; i < vector->count; ++i)
                setFloat(boxed, APIManager::fields.*(vector->members[i]), slot[i]);
            // A struct field takes the address of the raw value, so the box is opened here;
            // passing the box itself would copy its object header into the field.
            mono_field_set_value(managedObject, field, mono_object_unbox(boxed));
        }
        else if (type == "NorvaEngine.GameObject")
        {
            // The marker and a name that is not found both clear the field. An object that exists
            // but has no twin leaves the field as it was.
            if (value.objectReference == noReference)
                return setReference(managedObject, field, nullptr);
            GameObject* object = Engine::getSingleton()->getGameObjectByUniqueName(value.objectReference);
            if (!object)
                setReference(managedObject, field, nullptr);
            else if (object->getManagedObject())
                setReference(managedObject, field, object->getManagedObject());
        }
        else if (isAssetType(type))
        {
            if (value.objectReference == noReference)
                return setReference(managedObject, field, nullptr);
            bool known = false;
            // Setting an asset field goes through the loader of its type, so this branch can cost
            // far more than the others.
            Asset* asset = loadAsset(type, value.objectReference, known);
            if (!known)
                return;
            if (!asset)
                setReference(managedObject, field, nullptr);
            else if (asset->getManagedObject())
                setReference(managedObject, field, asset->getManagedObject());
        }
        else
        {
            std::string shortName;
            // getComponent wants the name without its namespace. The 12 characters of
            // "NorvaEngine." are cut from an engine type, so NorvaEngine.MeshRenderer would become
            // MeshRenderer; a script class in the global namespace is used as it is.
            if (tableContains(managedReferenceClassNames, type))
                shortName = type.substr(std::string("NorvaEngine.").size());
            else if (scriptClassOfType(type))
                shortName = type;
            else
                return;
            if (value.objectReference == noReference)
                return setReference(managedObject, field, nullptr);
            GameObject* object = Engine::getSingleton()->getGameObjectByUniqueName(value.objectReference);
            Component* component = object ? object->getComponent(shortName) : nullptr;
            // The field is cleared when the object is gone, when it no longer has such a
            // component, or when that component has no twin.
            setReference(managedObject, field, component ? component->getManagedObject() : nullptr);
        }
    }

    void registerMonoScriptKind()
    {
        ComponentKind kind = ComponentKinds::define<MonoScript, SMonoScript>(
            "MonoScript", ComponentKinds::MonoScriptOrder, &SGameObject::monoScripts,
            [](MonoScript& script, SMonoScript& record) {
                // Saving reads the live twin through getFields, so a script without one saves its
                // class name and no fields.
                record.className = script.getClassName();
                for (const MonoScript::MonoFieldInfo& field : script.getFields())
                {
                    // All value slots are copied whatever the type is. The type name tells
                    // setField later which of them counts.
                    SMonoFieldInfo saved;
                    saved.name = field.name;
                    saved.typeName = field.typeName;
                    saved.stringValue = field.value.stringValue;
                    saved.boolValue = field.value.boolValue;
                    saved.intValue = field.value.intValue;
                    saved.floatValue = field.value.floatValue;
                    saved.objectValue = field.value.objectReference;
                    saved.vector2Value = field.value.vec2Value;
                    saved.vector3Value = field.value.vec3Value;
                    saved.vector4Value = field.value.vec4Value;
                    saved.stringListValue = field.value.stringListValue;
                    record.fields.push_back(std::move(saved));
                }
            },
            [](const SMonoScript& record, MonoScript& script, const ComponentLoadContext&) {
                // Comes first because it creates the twin that the fields are written to later.
                script.setClassName(record.className);
                for (const SMonoFieldInfo& saved : record.fields)
                {
                    MonoScript::MonoFieldInfo field;
                    field.name = saved.name;
                    field.typeName = saved.typeName;
                    field.value.stringValue = saved.stringValue;
                    field.value.boolValue = saved.boolValue;
                    field.value.intValue = saved.intValue;
                    field.value.floatValue = saved.floatValue;
                    field.value.objectReference = saved.objectValue;
                    // The saved vectors are records and are unpacked here into the plain values
                    // that setField reads.
                    field.value.vec2Value = saved.vector2Value.getValue();
                    field.value.vec3Value = saved.vector3Value.getValue();
                    field.value.vec4Value = saved.vector4Value.getValue();
                    field.value.stringListValue = saved.stringListValue;
                    // Queued instead of set at once, since the objects a field refers to may not
                    // be loaded yet. onSceneLoaded applies the queue.
                    script.addPendingField(std::move(field));
                }
                // An empty function is returned because the remaining work is left to
                // onSceneLoaded.
                return std::function<void()>();
            });
        // Cloning goes through onClone, which carries the class and the fields over. It must be
        // set before the kind is moved into the registry on the next line.
        kind.clone = ComponentKinds::cloneByOnClone<MonoScript>();
        ComponentKinds::add(std::move(kind));
    }
}
