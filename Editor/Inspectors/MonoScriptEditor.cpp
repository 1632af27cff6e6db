/*
 * Builds the inspector rows for C# script fields and carries their edits back into the scripts.
 * init walks the first script's fields, and addFieldRow picks a widget and callbacks from each
 * field's type name, then leaves a copy of the field record in the row. A callback changes that
 * copy and ends in writeBack, which records the undo step before it sets the field on the edited
 * scripts. Undo and redo run applyFields, which decodes the recorded fields and refreshes the
 * inspector. Field text is in the active code page, while widgets and Mono lookups get UTF-8.
 */
#include "Inspectors/MonoScriptEditor.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

#include "Assets/AnimationClip.h"
#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Prefab.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Audio/AudioClip.h"
#include "Audio/VideoClip.h"
#include "Core/Charset.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Inspectors/ComponentEdit.h"
#include "Scripting/APIManager.h"
#include "Scripting/MonoScript.h"
#include "Shell/MainWindow.h"
#include "UI/Font.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        using Field = MonoScript::MonoFieldInfo;
        using Value = MonoScript::ValueVariant;

        constexpr const char* editText = "Edit object property";
        // Written into the field record itself when there is nothing to refer to, so it is stored
        // data and not only a label.
        constexpr const char* noReference = "[None]";

        // The 31 engine component classes a field may refer to, with their icons, in the order of the class table.
        const std::pair<const char*, const char*> componentIcons[] = {
            {"NorvaEngine.Transform", "Inspector/transform.png"},
            {"NorvaEngine.Animation", "Inspector/animation.png"},
            {"NorvaEngine.AudioListener", "Inspector/audio_listener.png"},
            {"NorvaEngine.AudioSource", "Inspector/audio_source.png"},
            {"NorvaEngine.VideoPlayer", "Inspector/video_player.png"},
            {"NorvaEngine.NavMeshAgent", "Inspector/navmesh_agent.png"},
            {"NorvaEngine.NavMeshObstacle", "Inspector/navmesh_obstacle.png"},
            {"NorvaEngine.Spline", "Inspector/spline.png"},
            {"NorvaEngine.BoxCollider", "Inspector/box_collider.png"},
            {"NorvaEngine.CapsuleCollider", "Inspector/capsule_collider.png"},
            {"NorvaEngine.MeshCollider", "Inspector/mesh_collider.png"},
            {"NorvaEngine.SphereCollider", "Inspector/sphere_collider.png"},
            {"NorvaEngine.TerrainCollider", "Inspector/terrain_collider.png"},
            {"NorvaEngine.ConeTwistJoint", "Inspector/fixed_joint.png"},
            {"NorvaEngine.FixedJoint", "Inspector/fixed_joint.png"},
            {"NorvaEngine.FreeJoint", "Inspector/free_joint.png"},
            {"NorvaEngine.HingeJoint", "Inspector/hinge_joint.png"},
            {"NorvaEngine.Rigidbody", "Inspector/rigidbody.png"},
            {"NorvaEngine.Vehicle", "Inspector/vehicle.png"},
            {"NorvaEngine.Camera", "Toolbar/camera.png"},
            {"NorvaEngine.Light", "Hierarchy/light.png"},
            {"NorvaEngine.MeshRenderer", "Hierarchy/mesh_renderer.png"},
            {"NorvaEngine.ParticleSystem", "Inspector/particle_system.png"},
            {"NorvaEngine.Terrain", "Inspector/terrain.png"},
            {"NorvaEngine.Water", "Inspector/water.png"},
            {"NorvaEngine.Button", "Hierarchy/button.png"},
            {"NorvaEngine.Canvas", "Hierarchy/canvas.png"},
            {"NorvaEngine.Image", "Hierarchy/image.png"},
            {"NorvaEngine.Mask", "Hierarchy/mask.png"},
            {"NorvaEngine.Text", "Hierarchy/text.png"},
            {"NorvaEngine.TextInput", "Hierarchy/text_input.png"},
        };

        // Turns field text from the active code page into the UTF-8 used by the rows and by Mono's
        // class lookup. The text is passed as a C string, so it ends at its first null character.
        std::string toUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        }
        // The way back: text typed into a row must pass through here before it enters a field
        // record, because addFieldRow converts it to UTF-8 again when it builds the row.
        std::string fromUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
        }

        const std::string& assetsFolder() { return Engine::getSingleton()->assetsPath; }

        // An asset kind a field may refer to: its loader for showing (with its warning switch) and for a drop.
        struct AssetKind
        {
            // Compared as a whole with the field's type name, including the namespace, so an array
            // of the same type does not match.
            const char* typeName;
            TreeNode::FormatList formats;
            // A plain function pointer, so a loader can't capture anything and has to fetch the
            // assets folder itself.
            Asset* (*load)(const std::string& name, bool forDrop);
        };

        // The compression mode is read from the project settings at each call, so a changed
        // setting applies from the next load on.
        Texture* loadTexture(const std::string& name, bool logMissing)
        {
            const int compression = ProjectSettings::global().textureCompression;
            return Texture::load(assetsFolder(), name, true, compression, false, logMissing);
        }

        // The row's field record (its own copy, or its group's for the rows of an array).
        Field* recordOf(Property* row)
        {
            // Climbs from the row to its ancestors. The pointer form of any_cast gives null for
            // another content type instead of throwing, so the "Size" and item rows of an array,
            // which hold no record, lead to their group's. The result points into that row's
            // userData: changes through it alter the row's copy, and it must not outlive the row.
            for (TreeNode* node = row; node; node = node->parent)
                if (auto* field = std::any_cast<Field>(&node->userData))
                    return field;
            return nullptr;
        }

        // Either class may be null, as a failed lookup gives, and the answer is then false. The
        // last argument leaves interfaces out of the test.
        bool derivesFrom(MonoClass* managedClass, MonoClass* base)
        {
            return managedClass && base && mono_class_is_subclass_of(managedClass, base, false);
        }

        MonoClass* scriptClassOf(const std::string& typeName)
        {
            // Without a game image no script class can be found. The lookup uses the empty
            // namespace, which is where script classes are expected.
            if (!APIManager::gameImage)
                return nullptr;
            return mono_class_from_name(APIManager::gameImage, "", toUtf8(typeName).c_str());
        }

        // Takes the name by value because the prefix is cut out of it in place.
        MonoClass* engineClassOf(std::string typeName)
        {
            const std::string prefix = "NorvaEngine.";
            // The namespace goes to Mono as a separate argument, so it must leave the name:
            // "NorvaEngine.Camera" is looked up as "Camera" in "NorvaEngine". A name without the
            // prefix, such as "System.Int32", is looked up unchanged in that same namespace.
            for (std::size_t at = typeName.find(prefix); at != std::string::npos; at = typeName.find(prefix))
                typeName.erase(at, prefix.size());
            if (!APIManager::engineImage)
                return nullptr;
            return mono_class_from_name(APIManager::engineImage, "NorvaEngine", toUtf8(typeName).c_str());
        }

        // Undo and redo: each script of the map gets its recorded field back, then the current inspector refreshes.
        template <std::size_t Index>
        void applyFields(UndoData* u)
        {
            // Index 0 is the undo side, with the old records, and index 1 the redo side, with the
            // new ones, matching the order in which addUndo passes the functions and fills the
            // maps. A step with fewer maps changes no field.
            if (u->stringData.size() > Index)
                for (const auto& [key, bytes] : u->stringData[Index])
                {
                    Field field;
                    // A record that can't be decoded is logged and skipped, so the remaining
                    // scripts still get theirs.
                    try
                    {
                        field.fromBinaryString(bytes);
                    }
                    catch (const std::exception& error)
                    {
                        Debug::logError(std::string("Script field record could not be read: ") + error.what());
                        continue;
                    }
                    Edit::target<Component, MonoScript>(key).setField(std::move(field));
                }
            // The rows hold their own copies of the records, which the loop above does not touch.
            // Without a refresh they would go on showing the values from before the undo or redo.
            refreshCurrentInspector();
        }
    }

    MonoScriptEditor::MonoScriptEditor() { setName("MonoScriptEditor"); }

    ComponentEditor* newMonoScriptEditor() { return new MonoScriptEditor(); }

    namespace
    {
        // The table is built at the first call and never changed afterwards, so pointers to its
        // entries stay valid for the rest of the run.
        const std::vector<AssetKind>& assetKinds()
        {
            // The drop flag reaches the audio, video, prefab and texture loaders. The other five
            // kinds load the same way for showing and for a drop.
            static const std::vector<AssetKind> kinds = {
                {"NorvaEngine.AudioClip", audioFileExtensions,
                 [](const std::string& n, bool drop) -> Asset* { return AudioClip::load(assetsFolder(), n, drop); }},
                {"NorvaEngine.VideoClip", videoFileExtensions,
                 [](const std::string& n, bool drop) -> Asset* { return VideoClip::load(assetsFolder(), n, drop); }},
                {"NorvaEngine.Material", {"material"},
                 [](const std::string& n, bool) -> Asset* { return Material::load(assetsFolder(), n); }},
                {"NorvaEngine.Prefab", {"prefab"},
                 [](const std::string& n, bool drop) -> Asset* { return Prefab::load(assetsFolder(), n, drop); }},
                {"NorvaEngine.Shader", {"shader"},
                 [](const std::string& n, bool) -> Asset* { return Shader::load(assetsFolder(), n); }},
                {"NorvaEngine.Texture", imageFileExtensions,
                 [](const std::string& n, bool drop) -> Asset* { return loadTexture(n, drop); }},
                {"NorvaEngine.AnimationClip", {"animation"},
                 [](const std::string& n, bool) -> Asset* { return AnimationClip::load(assetsFolder(), n, true); }},
                {"NorvaEngine.Cubemap", {"cubemap"},
                 [](const std::string& n, bool) -> Asset* { return Cubemap::load(assetsFolder(), n); }},
                {"NorvaEngine.Font", {"ttf", "otf"},
                 [](const std::string& n, bool) -> Asset* { return Font::load(assetsFolder(), n); }},
            };
            return kinds;
        }

        // Null means the type is not an asset kind. addFieldRow relies on that to go on to its
        // later cases.
        const AssetKind* assetKindOf(const std::string& typeName)
        {
            for (const AssetKind& kind : assetKinds())
                if (typeName == kind.typeName)
                    return &kind;
            return nullptr;
        }

        // Loads the dropped path as the given kind and hands the result to the setter. An unknown
        // type name gives a null asset, which the setter stores as "[None]". The setter comes in
        // as a member pointer because it is private to the editor and can't be named in this free
        // function.
        void dropAsset(MonoScriptEditor& editor, Property* row, TreeNode* node,
                       void (MonoScriptEditor::*set)(Property*, Asset*), const char* typeName)
        {
            const AssetKind* kind = assetKindOf(typeName);
            (editor.*set)(row, kind ? kind->load(droppedAssetPath(node), true) : nullptr);
        }
    }

    MonoScriptEditor::DropHandler MonoScriptEditor::dropHandlerOf(const std::string& typeName)
    {
        // The names have to agree with those in assetKinds. A kind added there needs an entry here
        // too, or its drops end up in onDropObject, which treats the dropped node as a game
        // object.
        static const std::pair<const char*, DropHandler> handlers[] = {
            {"NorvaEngine.AudioClip", &MonoScriptEditor::onDropAudioClip},
            {"NorvaEngine.VideoClip", &MonoScriptEditor::onDropVideoClip},
            {"NorvaEngine.Material", &MonoScriptEditor::onDropMaterial},
            {"NorvaEngine.Prefab", &MonoScriptEditor::onDropPrefab},
            {"NorvaEngine.Shader", &MonoScriptEditor::onDropShader},
            {"NorvaEngine.Texture", &MonoScriptEditor::onDropTexture},
            {"NorvaEngine.AnimationClip", &MonoScriptEditor::onDropAnimationClip},
            {"NorvaEngine.Cubemap", &MonoScriptEditor::onDropCubemap},
            {"NorvaEngine.Font", &MonoScriptEditor::onDropFont},
        };
        for (const auto& [name, handler] : handlers)
            if (typeName == name)
                return handler;
        return &MonoScriptEditor::onDropObject;
    }

    void MonoScriptEditor::init(std::vector<Component*> list)
    {
        // The list is moved away here, so the code below reads components instead.
        ComponentEditor::init(std::move(list));
        // Has to come before the rows are built, because addFieldRow looks up its button icons in
        // this map.
        for (const auto& [className, icon] : componentIcons)
            classIcons[className] = icon;
        if (components.empty())
            return;
        // Only the first script supplies the rows and their values. The others join in at an edit,
        // when writeBack sets the field on them as well. The cast requires the edited components
        // to be MonoScript objects.
        for (const Field& field : static_cast<MonoScript*>(components.front())->getFields())
            addFieldRow(&field);
    }

    // The pointer must refer to a MonoFieldInfo. Plain values are tried first, then engine
    // references and assets, then script classes. A type that fits none of these gets an empty
    // text row without a change callback, so typing there changes no script.
    void MonoScriptEditor::addFieldRow(const void* fieldRecord)
    {
        const Field& field = *static_cast<const Field*>(fieldRecord);
        const std::string label = toUtf8(field.name);
        const std::string& type = field.typeName;
        const Value& value = field.value;
        Property* row = nullptr;

        if (type == "System.Int32")
        {
            auto* r = new PropInt(this, label, value.intValue);
            r->setOnChange([this](Property* p, int v) { onChangeInt(p, v); });
            row = r;
        }
        else if (type == "System.Single")
        {
            auto* r = new PropFloat(this, label, value.floatValue);
            r->setOnChange([this](Property* p, float v) { onChangeFloat(p, v); });
            row = r;
        }
        else if (type == "System.Boolean")
        {
            auto* r = new PropBool(this, label, value.boolValue);
            r->setOnChange([this](Property* p, bool v) { onChangeBool(p, v); });
            row = r;
        }
        else if (type == "NorvaEngine.Vector2")
        {
            auto* r = new PropVector2(this, label, value.vec2Value);
            r->setOnChange([this](Property* p, glm::vec2 v) { onChangeVector2(p, v); });
            row = r;
        }
        else if (type == "NorvaEngine.Vector3")
        {
            auto* r = new PropVector3(this, label, value.vec3Value);
            r->setOnChange([this](Property* p, glm::vec3 v) { onChangeVector3(p, v); });
            row = r;
        }
        else if (type == "NorvaEngine.Vector4" || type == "NorvaEngine.Quaternion")
        {
            // A quaternion is shown as its four stored components, not as angles.
            auto* r = new PropVector4(this, label, value.vec4Value);
            r->setOnChange([this](Property* p, glm::vec4 v) { onChangeVector4(p, v); });
            row = r;
        }
        else if (type == "NorvaEngine.Color")
        {
            // Colours are stored as a vec4 in the order red, green, blue, alpha. onChangeColor
            // packs them in the same order.
            const glm::vec4& c = value.vec4Value;
            auto* r = new PropColorPicker(this, label, Color(c.x, c.y, c.z, c.w));
            r->setOnChange([this](Property* p, Color v) { onChangeColor(p, v); });
            row = r;
        }
        else if (type == "System.String")
        {
            auto* r = new PropString(this, label, toUtf8(value.stringValue));
            r->setOnChange([this](Property* p, std::string v) { onChangeString(p, std::move(v)); });
            row = r;
        }
        else if (type == "System.String[]")
        {
            const std::vector<std::string>& strings = value.stringListValue;
            // Three strings in a field "names" give a group "names (3)" with the row "Size" and
            // the rows "0", "1" and "2". The children get no record of their own and reach the
            // group's through recordOf.
            row = new Property(this, label + " (" + std::to_string(strings.size()) + ")");
            auto* size = new PropInt(this, "Size", int(strings.size()));
            // Each new size is written back at once, so passing through a small size on the way to
            // another would cut strings off the end.
            size->useDrag = false;
            size->setOnChange([this](Property* p, int v) { onChangeArraySize(p, v); });
            row->addChild(size);
            for (std::size_t i = 0; i < strings.size(); ++i)
            {
                auto* item = new PropString(this, std::to_string(i), toUtf8(strings[i]));
                // The index is captured by value, because the loop variable has moved on by the
                // time the callback runs.
                item->setOnChange([this, index = int(i)](Property* p, std::string v) {
                    onChangeArrayItem(p, std::move(v), index);
                });
                row->addChild(item);
            }
        }
        else if (type == "NorvaEngine.GameObject" || tableContains(managedReferenceClassNames, type))
        {
            // The record holds the object's unique name, not a pointer. A field of a component
            // type also names the game object, so both use the same row kind.
            auto* r = new PropGameObject(this, label, Engine::getSingleton()->getGameObjectByUniqueName(value.objectReference));
            r->setSupportedFormats({"::GameObject"});
            // Type names without an entry, such as "NorvaEngine.GameObject" itself, fall back to
            // the icon for empty objects.
            const auto icon = classIcons.find(type);
            r->buttonIcon = MainWindow::loadEditorIcon(icon != classIcons.end() ? icon->second : "Hierarchy/empty.png");
            r->setOnDrop([this](TreeNode* p, TreeNode* dropped) { onDropObject(static_cast<Property*>(p), dropped); });
            row = r;
        }
        else if (const AssetKind* kind = assetKindOf(type))
        {
            auto* r = new PropAsset(this, label, kind->load(value.objectReference, false));
            r->setSupportedFormats(kind->formats);
            // The handler is chosen once, while the row is built, and kept in the callback by
            // value.
            r->setOnDrop([this, drop = dropHandlerOf(type)](TreeNode* p, TreeNode* dropped) {
                (this->*drop)(static_cast<Property*>(p), dropped);
            });
            r->setOnClick(focusShownAsset);
            row = r;
        }

        // Both lookups run even if a row already exists, because the choice of a delete callback
        // below depends on them.
        MonoClass* scriptClass = scriptClassOf(type);
        MonoClass* engineClass = engineClassOf(type);
        // References to other scripts are also kept as the unique name of a game object, so such a
        // field gets an object row too.
        if (!row && derivesFrom(scriptClass, APIManager::classes.MonoBehaviour))
        {
            auto* r = new PropGameObject(this, label, Engine::getSingleton()->getGameObjectByUniqueName(value.objectReference));
            r->setSupportedFormats({"::GameObject"});
            r->setOnDrop([this](TreeNode* p, TreeNode* dropped) { onDropObject(static_cast<Property*>(p), dropped); });
            row = r;
        }
        if (row)
        {
            // Only types found as classes in the engine or game image get a delete callback. With
            // neither image loaded, no row gets one.
            MonoClass* object = mono_get_object_class();
            if (derivesFrom(engineClass, object) || derivesFrom(scriptClass, object))
                row->setOnDelete([this](Property* p) { onClearReference(p); });
        }
        else
            row = new PropString(this, label, std::string());

        // Stores a full copy of the record as a Field, the exact type that recordOf asks for. Only
        // this top row gets it, also in the case of an array.
        row->userData = field;
        addProperty(row);
    }

    // ---- Value edits: a fresh value holding only the new one, then the write-back

    void MonoScriptEditor::onChangeInt(Property* row, int value)
    {
        // The local value may be passed by address because replaceValue moves its content out
        // before it returns. The other value callbacks work the same way.
        Value fresh{std::int32_t(value)};
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::onChangeFloat(Property* row, float value)
    {
        Value fresh{value};
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::onChangeBool(Property* row, bool value)
    {
        Value fresh{value};
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::onChangeVector2(Property* row, glm::vec2 value)
    {
        Value fresh{value};
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::onChangeVector3(Property* row, glm::vec3 value)
    {
        Value fresh{value};
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::onChangeVector4(Property* row, glm::vec4 value)
    {
        // Serves vector, quaternion and colour rows, which share the same vec4 storage.
        Value fresh{value};
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::onChangeColor(Property* row, Color value)
    {
        onChangeVector4(row, glm::vec4(value.r, value.g, value.b, value.a));
    }

    void MonoScriptEditor::onChangeString(Property* row, std::string value)
    {
        Value fresh{fromUtf8(value)};
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::onChangeArrayItem(Property* row, std::string value, int index)
    {
        // Changes one string in place, since replaceValue would swap the whole list for a fresh
        // value. The index dates from when the row was built and the list may have shrunk since,
        // so it is checked: with two strings left, index 2 is ignored.
        Field* field = recordOf(row);
        if (!field || index < 0 || std::size_t(index) >= field->value.stringListValue.size())
            return;
        field->value.stringListValue[std::size_t(index)] = fromUtf8(value);
        writeBack(field);
    }

    void MonoScriptEditor::onChangeArraySize(Property* row, int value)
    {
        Field* field = recordOf(row);
        // A size above the limit is refused with a warning and a negative one without. Any other
        // size resizes the list: going from 3 to 5 adds two empty strings, going from 3 to 2 drops
        // the last one.
        if (field && value > maxArraySize)
            Debug::logWarning("Array size " + std::to_string(value) + " of \"" + field->name + "\" refused (at most " +
                              std::to_string(maxArraySize) + ")");
        else if (field && value >= 0)
        {
            field->value.stringListValue.resize(std::size_t(value));
            writeBack(field);
        }
        // Runs after refused sizes too. It comes last because the group still has item rows for
        // the old length, and field points into one of the current rows.
        updateEditor();
    }

    // ---- References

    void MonoScriptEditor::onDropAudioClip(Property* row, TreeNode* node)
    {
        // The drop handlers differ only in this name. It has to match an assetKinds entry exactly,
        // or the drop stores "[None]" instead of the asset.
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.AudioClip");
    }
    void MonoScriptEditor::onDropVideoClip(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.VideoClip");
    }
    void MonoScriptEditor::onDropMaterial(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.Material");
    }
    void MonoScriptEditor::onDropPrefab(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.Prefab");
    }
    void MonoScriptEditor::onDropShader(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.Shader");
    }
    void MonoScriptEditor::onDropTexture(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.Texture");
    }
    void MonoScriptEditor::onDropAnimationClip(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.AnimationClip");
    }
    void MonoScriptEditor::onDropCubemap(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.Cubemap");
    }
    void MonoScriptEditor::onDropFont(Property* row, TreeNode* node)
    {
        dropAsset(*this, row, node, &MonoScriptEditor::setAssetReference, "NorvaEngine.Font");
    }

    void MonoScriptEditor::onDropObject(Property* row, TreeNode* node) { setObjectReference(row, droppedObject(node)); }

    void MonoScriptEditor::onClearReference(Property* row)
    {
        // The kind of row decides which setter runs. Rows that are neither asset nor object rows
        // are left unchanged.
        if (auto* asset = dynamic_cast<PropAsset*>(row))
        {
            asset->setAsset(nullptr);
            setAssetReference(row, nullptr);
        }
        else if (auto* object = dynamic_cast<PropGameObject*>(row))
        {
            object->gameObject = nullptr;
            setObjectReference(row, nullptr);
        }
    }

    void MonoScriptEditor::setAssetReference(Property* row, Asset* asset)
    {
        if (auto* slot = dynamic_cast<PropAsset*>(row))
            slot->setAsset(asset);
        Value fresh;
        // The asset is stored by name, which addFieldRow later passes to the kind's loader. A null
        // asset, or one without a managed object, is stored as "[None]".
        fresh.objectReference = asset && asset->getManagedObject() ? asset->getName() : noReference;
        replaceValue(row, &fresh);
    }

    void MonoScriptEditor::setObjectReference(Property* row, GameObject* object)
    {
        if (auto* slot = dynamic_cast<PropGameObject*>(row))
            slot->gameObject = object;
        Value fresh;
        // Uses the unique name because addFieldRow finds the object again through
        // getGameObjectByUniqueName. A null object, or one without a managed object, becomes
        // "[None]".
        fresh.objectReference = object && object->getManagedObject() ? object->getUniqueName() : noReference;
        replaceValue(row, &fresh);
    }

    // ---- The step and the write-back

    void MonoScriptEditor::replaceValue(Property* row, void* value)
    {
        // The pointer must refer to a ValueVariant, whose content is moved out, so the caller
        // can't use it afterwards. A row without a record is ignored and no undo step is made.
        if (Field* field = recordOf(row))
        {
            field->value = std::move(*static_cast<Value*>(value));
            writeBack(field);
        }
    }

    // Must run before any script receives the new record, because the old ones are read from the
    // scripts here. For example, two scripts with speed 3 and 5 that are both set to 8 give 3 and
    // 5 in the first map and 8 twice in the second, so undo returns each script to its own value.
    void MonoScriptEditor::addUndo(void* record)
    {
        Field& field = *static_cast<Field*>(record);
        UndoData* u = Edit::beginChange(editText, &applyFields<0>, &applyFields<1>);
        auto& maps = Edit::values<std::string>(*u);
        const std::string after = field.toBinaryString();
        for (Component* component : components)
        {
            // getField hands over ownership, and the unique_ptr frees the record on every path. A
            // script without a field of this name goes into neither map, so undo and redo leave it
            // alone.
            std::unique_ptr<Field> before(static_cast<MonoScript*>(component)->getField(field.name));
            if (!before)
                continue;
            maps[0].emplace(component, before->toBinaryString());
            maps[1].emplace(component, after);
        }
    }

    void MonoScriptEditor::writeBack(void* record)
    {
        // With the two steps swapped, the undo side would already contain the new value and undo
        // would change nothing.
        addUndo(record);
        const Field& field = *static_cast<Field*>(record);
        for (Component* component : components)
            static_cast<MonoScript*>(component)->setField(field);
    }
}
