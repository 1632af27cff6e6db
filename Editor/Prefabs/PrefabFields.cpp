/*
 * Draws Dear ImGui rows that edit the records of a prefab's game objects in place.
 * componentSections goes through the section list, componentSection draws a header for each
 * record, and the rows and recordFields overloads draw what is inside. Edit results are gathered
 * with `|=`, which still draws the later rows after a change and carries a single edit up to the
 * caller. Labels do more than name a row: they form its ImGui identity, and words such as "guid"
 * or "Material" in them select extra behaviour. Three shared variables connect the rows to the
 * draft's objects, the material display and an observer.
 */
#include "Prefabs/PrefabFields.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <glm/gtc/quaternion.hpp>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"
#include "Core/Engine.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"

namespace GX
{
    namespace PrefabFields
    {
        // Not owned. While it is null, unique-name fields fall back to plain text input; when set,
        // the vector has to stay alive and unchanged in size while rows are drawn, since the
        // reference combo loops over it.
        std::vector<SGameObject>* currentObjects = nullptr;
        // Receives a material opened from a path field. It is tested when the deferred load runs,
        // not when the button is pressed, so clearing it in between simply drops the request.
        std::function<void(Material*)> showMaterial;
        // Told the label of a row straight after its widget has been drawn, whether or not the
        // value changed. An empty function means no observer.
        std::function<void(const char*)> afterRow;
    }

    namespace
    {
        using namespace PrefabFields;

        // The row's result, after telling the observer.
        bool drawn(const char* label, bool changed)
        {
            // The widget has already been drawn, as it is evaluated as the argument of this call.
            // The observer must not submit ImGui items itself: field and rotationField ask about
            // the last item right after this returns, and would then get an answer about the wrong
            // one.
            if (afterRow)
                afterRow(label);
            return changed;
        }

        bool smallButton(const char* label) { return drawn(label, ImGui::SmallButton(label)); }

        bool contains(const char* label, const char* part) { return std::strstr(label, part) != nullptr; }

        // The label alone decides whether a text row accepts a dragged asset. The match is
        // case-sensitive, so "Texture path" qualifies through "Texture". Renaming a row can
        // therefore switch drops on or off.
        bool takesAssetDrops(const char* label)
        {
            for (const char* part : {"Material", "Texture", "File", "Path", "Mesh", "Model"})
            {
                if (contains(label, part))
                    return true;
            }
            return false;
        }

        // The combo of the draft's objects for a unique-name field.
        bool referenceCombo(const char* label, std::string& value)
        {
            // Keeps the part of the label before "guid", so "Connected object guid" is shown as
            // "Connected object " while the observer still gets the full label. The label must
            // contain "guid", or the end of the range would be null; field checks this before
            // calling.
            const std::string comboLabel(label, std::strstr(label, "guid"));
            // A name that matches none of the draft's objects is shown as "Missing object" but
            // stays in the record until the user picks something else. Merely drawing the row
            // never clears a broken reference.
            const char* preview = value.empty() ? "None" : "Missing object";
            for (const SGameObject& object : *currentObjects)
            {
                if (object.uniqueName == value)
                    preview = object.name.c_str();
            }
            // EndCombo may only be called when BeginCombo returned true, so a closed combo leaves
            // here. What the observer step passes through is the open state, not a change.
            if (!drawn(label, ImGui::BeginCombo(comboLabel.c_str(), preview)))
                return false;
            bool chosen = false;
            if (ImGui::Selectable("None", value.empty()))
            {
                value.clear();
                chosen = true;
            }
            for (const SGameObject& object : *currentObjects)
            {
                // Objects can share a display name, so the unique name is pushed as the
                // identifier. Without it two entries called "Wheel" would clash.
                ImGui::PushID(object.uniqueName.c_str());
                if (ImGui::Selectable(object.name.c_str(), value == object.uniqueName))
                {
                    value = object.uniqueName;
                    chosen = true;
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
            return chosen;
        }

        // Loads the material after the frame and hands it to the inspector.
        void openSharedMaterial(const std::string& path)
        {
            // The path is captured by value, because the action runs later, when the record's
            // string may have been edited or removed. A material that fails to load is not handed
            // on.
            MainWindow::addDeferredAction([path] {
                Material* material = Material::load(Engine::getSingleton()->assetsPath, path);
                if (material && material->loaded && showMaterial)
                    showMaterial(material);
            });
        }

        bool floatsField(const char* label, float* values, int count)
        {
            // Null bounds mean that no range is enforced. The drag speed is 0.01 per pixel, so
            // dragging by 100 pixels changes a value by about 1.
            return ImGui::DragScalarN(label, ImGuiDataType_Float, values, count, 0.01f, nullptr, nullptr, "%.3f");
        }

        // ImGui edits a plain float array, so the members are copied out through the type's table
        // of member pointers and copied back only after a change. A new tuple type works here once
        // it provides `size` and `fields`.
        template <typename Tuple>
        bool tupleField(const char* label, Tuple& value)
        {
            float floats[Tuple::size];
            for (std::size_t i = 0; i < Tuple::size; ++i)
                floats[i] = value.*Tuple::fields[i];
            if (!drawn(label, floatsField(label, floats, int(Tuple::size))))
                return false;
            for (std::size_t i = 0; i < Tuple::size; ++i)
                value.*Tuple::fields[i] = floats[i];
            return true;
        }

        // The list node: element rows under the list's label, or the count alone past the limit.
        template <typename T, typename Row>
        bool listField(const char* label, std::vector<T>& values, Row row)
        {
            // The label serves as the node's identifier apart from the displayed text, so a change
            // of the count, from "Points (3)" to "Points (4)" for example, does not collapse it. A
            // collapsed node reports no change.
            if (!drawn(label, ImGui::TreeNode(label, "%s (%d)", label, int(values.size()))))
                return false;
            bool changed = false;
            // A list with exactly listLimit entries still gets its rows; one more and only the
            // count is drawn. This bounds the number of widgets per frame, and the data is left as
            // it is.
            if (values.size() > listLimit)
                ImGui::TextDisabled("Large data array preserved (%d entries)", int(values.size()));
            else
            {
                for (std::size_t i = 0; i < values.size(); ++i)
                {
                    // Each element row uses the list's own label, so the index is what keeps their
                    // identifiers apart. No entry is added or removed in this loop, which keeps
                    // the references handed to `row` valid.
                    ImGui::PushID(int(i));
                    changed |= row(label, values[i]);
                    ImGui::PopID();
                }
                ImGui::TextDisabled("Array structure is preserved.");
            }
            ImGui::TreePop();
            return changed;
        }

        // A list whose elements are records: each a node under the list's label.
        template <typename R>
        bool recordListField(const char* label, std::vector<R>& values)
        {
            return listField(label, values, [](const char* name, R& record) {
                // The node only needs the list's label, as listField has pushed the element's
                // index. The record's rows are drawn, and TreePop called, only while the node is
                // open.
                if (!drawn(name, ImGui::TreeNode(name)))
                    return false;
                const bool changed = recordFields(record);
                ImGui::TreePop();
                return changed;
            });
        }

        // Takes the common base by reference, so the flag is changed in the derived record itself.
        bool enabledRow(SComponent& record) { return boolField("Enabled", record.enabled); }

        // Rows of records drawn in place by their sections.
        bool rows(SMeshRenderer& r) { return recordFields(r); }
        bool rows(SLight& r) { return recordFields(r); }
        bool rows(SCamera& r) { return recordFields(r); }
        bool rows(SRigidBody& r) { return recordFields(r); }
        bool rows(SVehicle& r) { return recordFields(r); }
        bool rows(SCSGBrush& r) { return recordFields(r); }
        bool rows(SButton& r) { return recordFields(r); }
        bool rows(STextInput& r) { return recordFields(r); }
        bool rows(SParticleSystem& r) { return recordFields(r); }
        // A mask has no rows beyond those of its UI element base, so the cast selects that
        // overload.
        bool rows(SMask& r) { return recordFields(static_cast<SUIElement&>(r)); }

        bool rows(SAnimation& r)
        {
            bool changed = enabledRow(r);
            // Clips are edited one by one inside their own nodes. The list keeps its length, as
            // listField offers no way to add or remove a clip.
            changed |= listField("Animation clips", r.animationClips, [](const char* name, SAnimationClipInfo& clip) {
                if (!drawn(name, ImGui::TreeNode(name)))
                    return false;
                bool c = field("Clip path", clip.clipName);
                c |= field("Name", clip.name);
                c |= intField("Start frame", clip.startFrame);
                c |= intField("End frame", clip.endFrame);
                c |= boolField("Loop", clip.loop);
                c |= floatField("Speed", clip.speed);
                ImGui::TreePop();
                return c;
            });
            return changed;
        }

        bool rows(SBoxCollider& r)
        {
            bool changed = enabledRow(r);
            changed |= vector3Field("Box size", r.size);
            changed |= vector3Field("Offset", r.offsetPosition);
            // This row has a fixed label, "Rotation", and so a fixed identity within the section.
            // A second rotation in the same record would need its own pushed identifier.
            changed |= rotationField(r.offsetRotation);
            changed |= boolField("Is trigger", r.isTrigger);
            return changed;
        }

        bool rows(SCapsuleCollider& r)
        {
            bool changed = enabledRow(r);
            changed |= floatField("Radius", r.radius);
            changed |= floatField("Height", r.height);
            changed |= vector3Field("Offset", r.offsetPosition);
            changed |= rotationField(r.offsetRotation);
            changed |= boolField("Is trigger", r.isTrigger);
            return changed;
        }

        bool rows(SMeshCollider& r)
        {
            bool changed = enabledRow(r);
            changed |= boolField("Convex", r.convex);
            changed |= boolField("Is trigger", r.isTrigger);
            return changed;
        }

        bool rows(SSphereCollider& r)
        {
            bool changed = enabledRow(r);
            changed |= floatField("Radius", r.radius);
            changed |= vector3Field("Offset", r.offsetPosition);
            changed |= boolField("Is trigger", r.isTrigger);
            return changed;
        }

        // A single `|` evaluates both sides. With `||` the trigger row would vanish for the frame
        // in which the enabled box is clicked.
        bool rows(STerrainCollider& r) { return enabledRow(r) | boolField("Is trigger", r.isTrigger); }

        // The rows every joint starts with.
        bool jointRows(SJoint& r)
        {
            bool changed = enabledRow(r);
            // The word "guid" in the label turns this row into a choice among the draft's objects.
            // What is stored is the object's unique name, so renaming the object for display does
            // not break the joint.
            changed |= field("Connected object guid", r.connectedObjectName);
            changed |= vector3Field("Anchor", r.anchor);
            changed |= vector3Field("Connected anchor", r.connectedAnchor);
            return changed;
        }

        bool rows(SFixedJoint& r) { return jointRows(r) | boolField("Linked bodies collision", r.linkedBodiesCollision); }

        // The limits are vectors here, while the hinge joint below has one number for each. Both
        // start with the shared joint rows.
        bool rows(SFreeJoint& r)
        {
            bool changed = jointRows(r);
            changed |= vector3Field("Limit min", r.limitMin);
            changed |= vector3Field("Limit max", r.limitMax);
            changed |= boolField("Linked bodies collision", r.linkedBodiesCollision);
            return changed;
        }

        bool rows(SHingeJoint& r)
        {
            bool changed = jointRows(r);
            changed |= vector3Field("Axis", r.axis);
            changed |= floatField("Limit min", r.limitMin);
            changed |= floatField("Limit max", r.limitMax);
            changed |= boolField("Linked bodies collision", r.linkedBodiesCollision);
            return changed;
        }

        bool rows(SConeTwistJoint& r)
        {
            bool changed = jointRows(r);
            changed |= vector3Field("Limits", r.limits);
            changed |= boolField("Linked bodies collision", r.linkedBodiesCollision);
            return changed;
        }

        bool rows(SAudioListener& r) { return enabledRow(r) | floatField("Volume", r.volume); }

        // The distances, volume and pitch are independent rows: changing one does not adjust
        // another, and the numbers go into the record as entered.
        bool rows(SAudioSource& r)
        {
            bool changed = enabledRow(r);
            changed |= field("File name", r.clipName);
            changed |= boolField("Play on start", r.playOnStart);
            changed |= boolField("Loop", r.loop);
            changed |= floatField("Volume", r.volume);
            changed |= floatField("Min distance", r.minDistance);
            changed |= floatField("Max distance", r.maxDistance);
            changed |= boolField("Is2 d", r.is2D);
            changed |= floatField("Pitch", r.pitch);
            return changed;
        }

        bool rows(SNavMeshAgent& r)
        {
            bool changed = enabledRow(r);
            changed |= floatField("Radius", r.radius);
            changed |= floatField("Height", r.height);
            changed |= floatField("Speed", r.speed);
            changed |= floatField("Acceleration", r.acceleration);
            changed |= floatField("Rotation speed", r.rotationSpeed);
            return changed;
        }

        bool rows(SNavMeshObstacle& r)
        {
            bool changed = enabledRow(r);
            changed |= vector3Field("Size", r.size);
            changed |= vector3Field("Offset", r.offset);
            return changed;
        }

        bool rows(SCanvas& r)
        {
            bool changed = enabledRow(r);
            changed |= intField("Ref screen width", r.refScreenWidth);
            changed |= intField("Ref screen height", r.refScreenHeight);
            changed |= floatField("Screen match side", r.screenMatchSide);
            changed |= intField("Mode", r.mode);
            return changed;
        }

        bool rows(SImage& r)
        {
            // The base rows come first, then those that only an image has. The cast calls the
            // shared UI element overload, so a row added there also appears here.
            bool changed = recordFields(static_cast<SUIElement&>(r));
            changed |= field("Texture path", r.textureName);
            changed |= intField("Image type", r.imageType);
            return changed;
        }

        bool rows(SText& r)
        {
            bool changed = recordFields(static_cast<SUIElement&>(r));
            changed |= field("Font path", r.fontName);
            changed |= floatField("Font size", r.fontSize);
            changed |= field("Text", r.text);
            changed |= intField("Horizontal text alignment", r.textHorizontalAlignment);
            changed |= intField("Vertical text alignment", r.textVerticalAlignment);
            changed |= floatField("Line spacing", r.lineSpacing);
            changed |= intField("Font resolution", r.fontResolution);
            changed |= intField("Word wrap", r.wordWrap);
            return changed;
        }

        bool rows(SMonoScript& r)
        {
            bool changed = enabledRow(r);
            changed |= field("Class name", r.className);
            // A script field has a separate member for each kind of value, and all of them are
            // drawn whatever the type name says. Editing the type name changes only that string;
            // the stored values stay as they were.
            changed |= listField("Field list", r.fields, [](const char* name, SMonoFieldInfo& f) {
                if (!drawn(name, ImGui::TreeNode(name)))
                    return false;
                bool c = field("Field name", f.name);
                c |= field("Field type", f.typeName);
                c |= field("String val", f.stringValue);
                c |= boolField("Bool val", f.boolValue);
                c |= intField("Int val", f.intValue);
                c |= floatField("Float val", f.floatValue);
                c |= field("Object val", f.objectValue);
                c |= vector2Field("Vec2 val", f.vector2Value);
                c |= vector3Field("Vec3 val", f.vector3Value);
                c |= vector4Field("Vec4 val", f.vector4Value);
                c |= stringArrayField("String arr val", f.stringListValue);
                ImGui::TreePop();
                return c;
            });
            return changed;
        }

        bool rows(STerrain& r) { return enabledRow(r) | field("File path", r.filePath); }

        bool rows(SWater& r)
        {
            bool changed = enabledRow(r);
            changed |= intField("Size", r.size);
            changed |= boolField("Reflections", r.reflections);
            // Draws the material that is stored inside the record, as a collapsible node between
            // the water's own rows. While the node is closed it adds no change.
            changed |= recordFields(r.material);
            changed |= boolField("Reflect skybox", r.reflectSkybox);
            changed |= boolField("Reflect objects", r.reflectObjects);
            changed |= floatField("Reflections distance", r.reflectionsDistance);
            changed |= intField("Reflections quality", r.reflectionsQuality);
            return changed;
        }

        bool rows(SCloudSystem& r)
        {
            bool changed = enabledRow(r);
            changed |= floatField("Coverage", r.coverage);
            changed |= floatField("Density", r.density);
            changed |= vector3Field("Wind", r.wind);
            changed |= boolField("Has material", r.hasMaterial);
            // The material node is drawn whether or not "Has material" is ticked, so clearing the
            // flag does not erase the values below it.
            changed |= recordFields(r.material);
            return changed;
        }

        bool rows(SSpline& r)
        {
            bool changed = enabledRow(r);
            changed |= boolField("Closed", r.closed);
            // Existing points can be moved but not added or removed, because list rows keep the
            // length of the array.
            changed |= vector3ArrayField("Points", r.points);
            return changed;
        }

        bool rows(SVideoPlayer& r)
        {
            bool changed = enabledRow(r);
            changed |= field("Video clip", r.videoClip);
            changed |= boolField("Play on start", r.playOnStart);
            changed |= boolField("Loop", r.loop);
            return changed;
        }

        bool rows(SCSGModel& r) { return enabledRow(r); }

        // The label "Material" brings two extras from field: assets can be dropped on the row, and
        // a path that is set gets a button to open the shared material. Both sides of `|` are
        // drawn in each frame.
        bool rows(SDecalRenderer& r) { return enabledRow(r) | field("Material", r.material); }

        // Header text and pushed identifier of each section.
        template <typename R> constexpr const char* sectionName();
// Creates one specialization per entry of the section list. The general template has no body, so
// using componentSection with a record type missing from the list fails to build. The member
// argument is unused here; it is present because the list passes the same three arguments to each
// macro it is given.
#define NORVA_SECTION_NAME(R, member, name) \
    template <> constexpr const char* sectionName<R>() { return name; }
        NORVA_PREFAB_SECTIONS(NORVA_SECTION_NAME)
#undef NORVA_SECTION_NAME

        // Each mesh renderer's model picker, by the identifier of its "ModelPicker" in the stack.
        struct ModelPickerState
        {
            // One mesh of the loaded model, kept as plain names so that the picker holds no
            // pointers to loaded assets between frames.
            struct Entry
            {
                std::string meshName;
                // One name per material slot in the order of the model. An empty name stands for a
                // slot without a material.
                std::vector<std::string> materialNames;
            };
            // The text being typed. It has no effect on the record until the load button succeeds.
            std::string source;
            // The path that `entries` came from. It is kept apart from `source` so that choosing a
            // mesh still records the right file when another path has been typed but not loaded.
            std::string loadedSource;
            std::string message;
            std::vector<Entry> entries;
        };

        std::map<ImGuiID, ModelPickerState>& modelPickers()
        {
            // Looking up an unknown identifier creates an empty state. References into a std::map
            // stay valid when entries are added, so modelPicker can hold one while it draws.
            static std::map<ImGuiID, ModelPickerState> states;
            return states;
        }

        void loadModel(ModelPickerState& state)
        {
            // Clearing first means that a missing file ends with an empty list, which modelPicker
            // treats as a failed load.
            state.entries.clear();
            state.message.clear();
            const std::string& assets = Engine::getSingleton()->assetsPath;
            if (IO::fileExists(assets + state.source))
            {
                for (const ModelMeshEntry& item : getModelMeshes(assets, state.source))
                {
                    if (!item.mesh)
                        continue;
                    ModelPickerState::Entry entry;
                    entry.meshName = item.mesh->getName();
                    // A null material still adds an empty name, so later ones keep their slot:
                    // materials A, null, B become "A", "", "B".
                    for (Material* material : item.materials)
                        entry.materialNames.push_back(material ? material->getName() : std::string());
                    state.entries.push_back(std::move(entry));
                }
            }
        }

        // Mesh name and model path change only here.
        bool modelPicker(SMeshRenderer& record)
        {
            // GetID mixes in the identifiers pushed so far, including the section name and the
            // record's index, so two mesh renderers do not share a typed path or a mesh list.
            ModelPickerState& state = modelPickers()[ImGui::GetID("ModelPicker")];
            bool changed = false;
            // The result is ignored on purpose of the data flow: typing a path changes only the
            // picker's state, so it must not mark the draft as edited.
            field("New model source", state.source);
            // The button stands first in the condition so that it is drawn even while the path is
            // empty. A press without a path does nothing.
            if (smallButton("Load model") && !state.source.empty())
            {
                loadModel(state);
                // On failure only the message is set. Path, mesh name and materials of the record
                // change together or not at all.
                if (state.entries.empty())
                    state.message = "No meshes loaded. The previous model is unchanged.";
                else
                {
                    state.loadedSource = state.source;
                    record.meshSourceFile = state.loadedSource;
                    // The first mesh of the model is taken at once, so the record never pairs the
                    // new file with a mesh name of the old one. Its material names replace the
                    // earlier list.
                    record.meshName = state.entries[0].meshName;
                    record.materialNames = state.entries[0].materialNames;
                    changed = true;
                }
            }
            if (!state.message.empty())
                ImGui::TextWrapped("%s", state.message.c_str());
            if (!state.entries.empty() && drawn("Model mesh", ImGui::BeginCombo("Model mesh", record.meshName.c_str())))
            {
                for (const ModelPickerState::Entry& entry : state.entries)
                {
                    if (drawn(entry.meshName.c_str(),
                              ImGui::Selectable(entry.meshName.c_str(), entry.meshName == record.meshName)))
                    {
                        // Uses the path that was loaded, not the text in the input row, as the two
                        // may differ by now. Choosing another mesh also replaces any materials set
                        // by hand.
                        record.meshSourceFile = state.loadedSource;
                        record.meshName = entry.meshName;
                        record.materialNames = entry.materialNames;
                        changed = true;
                    }
                }
                ImGui::EndCombo();
            }
            return changed;
        }
    }

    bool PrefabFields::field(const char* label, std::string& value)
    {
        // Without an object list a "guid" label goes on to the plain text row below, so the stored
        // name can still be seen and edited.
        if (currentObjects && contains(label, "guid"))
            return referenceCombo(label, value);
        bool changed = drawn(label, ImGui::InputText(label, &value, 0));
        // A drop target attaches to the last item drawn, so this has to follow the text input
        // directly, with no other widget in between.
        if (takesAssetDrops(label) && ImGui::BeginDragDropTarget())
        {
            const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType);
            // The size is checked before copying because the payload holds a TreeNode pointer, not
            // text. memcpy reads it without assuming that ImGui's byte buffer is aligned for a
            // pointer.
            if (payload && payload->Data && payload->DataSize == int(sizeof(TreeNode*)))
            {
                TreeNode* node = nullptr;
                std::memcpy(&node, payload->Data, sizeof node);
                if (node)
                {
                    value = TreeView::getNodePath(node);
                    changed = true;
                }
            }
            ImGui::EndDragDropTarget();
        }
        // Tested after the drop, so a path dropped in this frame already gets the button. The
        // label is pushed as an identifier because the caption is the same for each material row
        // of a section.
        if (contains(label, "Material") && !value.empty())
        {
            ImGui::PushID(label);
            if (smallButton("Open shared material"))
                openSharedMaterial(value);
            // Refers to the button just drawn and warns that its effect lies outside the draft's
            // undo and discard.
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Material edits are saved separately and are not discarded with the prefab draft.");
            ImGui::PopID();
        }
        return changed;
    }

    bool PrefabFields::boolField(const char* label, bool& value) { return drawn(label, ImGui::Checkbox(label, &value)); }

    bool PrefabFields::intField(const char* label, int32_t& value)
    {
        // The buttons beside the input change the value by 1, or by 100 while Ctrl is held. The
        // row accepts the full int32 range; a narrower one has to be enforced by the caller, as
        // the lightmap size does.
        const int32_t step = 1, fastStep = 100;
        return drawn(label, ImGui::InputScalar(label, ImGuiDataType_S32, &value, &step, &fastStep, "%d", 0));
    }

    bool PrefabFields::uintField(const char* label, uint32_t& value)
    {
        // Null steps leave out the plus and minus buttons, and a null format selects ImGui's
        // default for the type.
        return drawn(label, ImGui::InputScalar(label, ImGuiDataType_U32, &value, nullptr, nullptr, nullptr, 0));
    }

    bool PrefabFields::floatField(const char* label, float& value)
    {
        // Same speed and format as the multi-value rows, and no bounds either.
        return drawn(label, ImGui::DragScalar(label, ImGuiDataType_Float, &value, 0.01f, nullptr, nullptr, "%.3f", 0));
    }

    bool PrefabFields::vector2Field(const char* label, SVector2& value) { return tupleField(label, value); }
    bool PrefabFields::vector3Field(const char* label, SVector3& value) { return tupleField(label, value); }
    bool PrefabFields::vector4Field(const char* label, SVector4& value) { return tupleField(label, value); }

    bool PrefabFields::colorField(const char* label, SColor& value)
    {
        // Works on a copy and rebuilds the color only after an edit, so drawing alone does not
        // rewrite the stored value.
        float rgba[4] = {value.r, value.g, value.b, value.a};
        if (!drawn(label, ImGui::ColorEdit4(label, rgba, 0)))
            return false;
        value = SColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        return true;
    }

    bool PrefabFields::rotationField(SQuaternion& value)
    {
        // While the row is being dragged or typed into it keeps the angles it edits; otherwise it shows glm's
        // decomposition of the stored quaternion (a typed 120 would else come back as 60 after each keystroke).
        static ImGuiID editing = 0;
        // Angles in degrees that belong to the row named by `editing`. One set is enough for all
        // rotation rows, since ImGui has only one active item at a time.
        static glm::vec3 editedAngles(0.0f);
        // Depends on the pushed identifiers, so the same label in two colliders gives two values
        // and only the row being edited uses the kept angles.
        const ImGuiID id = ImGui::GetID("Rotation");
        // 57.29578 is 180 / pi, as glm returns radians. A turn of 120 degrees about Y decomposes
        // to 60 about Y with 180 about X and Z: the same rotation, but not the number the user
        // typed.
        glm::vec3 angles = editing == id ? editedAngles : glm::eulerAngles(value.getValue()) * 57.29578f;
        const bool changed = drawn("Rotation", ImGui::DragScalarN("Rotation", ImGuiDataType_Float, &angles.x, 3, 0.2f,
                                                                  nullptr, nullptr, "%.3f"));
        // The three inputs form one group, so this is true while one of them is active. Once the
        // row is released `editing` returns to 0 and the next frame shows the decomposed angles
        // again.
        if (ImGui::IsItemActive())
        {
            editing = id;
            editedAngles = angles;
        }
        else if (editing == id)
            editing = 0;
        // The quaternion is rebuilt only after an edit. Converting it back and forth in each frame
        // would let rounding alter a rotation nobody touched. 0.017453292 is pi / 180, so 90
        // degrees becomes about 1.5708.
        if (!changed)
            return false;
        value = glm::quat(angles * 0.017453292f);
        return true;
    }

    bool PrefabFields::floatArrayField(const char* label, std::vector<float>& values)
    {
        return listField(label, values, [](const char* name, float& v) { return floatField(name, v); });
    }

    bool PrefabFields::stringArrayField(const char* label, std::vector<std::string>& values)
    {
        // Each element is drawn with the list's label, so the label's words count for every entry:
        // under "Materials" each slot accepts drops and offers the shared material button.
        return listField(label, values, [](const char* name, std::string& v) { return field(name, v); });
    }

    bool PrefabFields::vector3ArrayField(const char* label, std::vector<SVector3>& values)
    {
        return listField(label, values, [](const char* name, SVector3& v) { return vector3Field(name, v); });
    }

    bool PrefabFields::recordFields(SMeshRenderer& r)
    {
        bool changed = enabledRow(r);
        changed |= stringArrayField("Materials", r.materialNames);
        // List rows cannot change the length of the array, so slots are added and removed with
        // these buttons. A new slot starts with an empty name.
        if (smallButton("Add material slot"))
        {
            r.materialNames.emplace_back();
            changed = true;
        }
        ImGui::SameLine();
        // The emptiness test comes first, so the button is not drawn when there is nothing to
        // remove and pop_back never meets an empty vector.
        if (!r.materialNames.empty() && smallButton("Remove last slot"))
        {
            r.materialNames.pop_back();
            changed = true;
        }
        ImGui::TextWrapped("Model: %s", r.meshSourceFile.c_str());
        // The picker can replace the whole material list. The slots above have already been drawn
        // by then and show the new names in the next frame.
        changed |= modelPicker(r);
        changed |= field("Root object guid", r.skinRootName);
        changed |= boolField("Cast shadows", r.castShadows);
        // The size is stored in a char, which may be signed. Going through unsigned char shows a
        // stored 200 as 200 and not as -56.
        int32_t lightmapSize = static_cast<unsigned char>(r.lightmapSize);
        if (intField("Lightmap size", lightmapSize))
        {
            // Clamped to what one byte can hold before narrowing: 300 becomes 255 and -5 becomes
            // 0. Without the clamp 300 would wrap to 44.
            r.lightmapSize = static_cast<char>(static_cast<unsigned char>(std::clamp(lightmapSize, 0, 255)));
            changed = true;
        }
        changed |= floatField("Lod max distance", r.lodMaxDistance);
        changed |= boolField("Cull over max distance", r.cullOverMaxDistance);
        return changed;
    }

    bool PrefabFields::recordFields(SLight& r)
    {
        bool changed = enabledRow(r);
        changed |= colorField("Color", r.color);
        // Type and render mode are edited as plain numbers, with no list of names to pick from.
        changed |= intField("Light type", r.type);
        changed |= floatField("Radius", r.radius);
        changed |= floatField("Intensity", r.intensity);
        changed |= floatField("Inner radius", r.innerRadius);
        changed |= floatField("Outer radius", r.outerRadius);
        changed |= floatField("Bias", r.bias);
        changed |= boolField("Cast shadows", r.castShadows);
        changed |= intField("Light render mode", r.renderMode);
        return changed;
    }

    bool PrefabFields::recordFields(SCamera& r)
    {
        bool changed = enabledRow(r);
        changed |= floatField("Fovy", r.fov);
        changed |= floatField("Znear", r.nearClipDistance);
        changed |= floatField("Zfar", r.farClipDistance);
        changed |= floatField("Viewport l", r.viewportX);
        changed |= floatField("Viewport t", r.viewportY);
        changed |= floatField("Viewport w", r.viewportWidth);
        changed |= floatField("Viewport h", r.viewportHeight);
        changed |= intField("Depth", r.depth);
        changed |= colorField("Clear color", r.clearColor);
        changed |= intField("Clear flags", r.clearFlags);
        changed |= intField("Projection type", r.projectionType);
        changed |= floatField("Orthographic size", r.orthographicSize);
        changed |= boolField("Occlusion culling", r.occlusionCulling);
        // The mask is a list of integers, not one bit field, so each entry gets its own number
        // row.
        changed |= listField("Culling mask", r.cullingMask, [](const char* name, int32_t& v) { return intField(name, v); });
        return changed;
    }

    bool PrefabFields::recordFields(SRigidBody& r)
    {
        bool changed = enabledRow(r);
        changed |= floatField("Mass", r.mass);
        // Each axis has its own flag for position and for rotation, so the axes can be frozen
        // separately.
        changed |= boolField("Freeze position x", r.freezePositionX);
        changed |= boolField("Freeze position y", r.freezePositionY);
        changed |= boolField("Freeze position z", r.freezePositionZ);
        changed |= boolField("Freeze rotation x", r.freezeRotationX);
        changed |= boolField("Freeze rotation y", r.freezeRotationY);
        changed |= boolField("Freeze rotation z", r.freezeRotationZ);
        changed |= boolField("Is kinematic", r.isKinematic);
        changed |= boolField("Is static", r.isStatic);
        changed |= boolField("Use own gravity", r.useOwnGravity);
        changed |= vector3Field("Gravity", r.gravity);
        changed |= floatField("Friction", r.friction);
        changed |= floatField("Bounciness", r.bounciness);
        changed |= floatField("Linear damping", r.linearDamping);
        changed |= floatField("Angular damping", r.angularDamping);
        return changed;
    }

    bool PrefabFields::recordFields(SVehicle& r)
    {
        bool changed = enabledRow(r);
        changed |= vector3Field("Vehicle axis", r.axis);
        changed |= boolField("Invert forward", r.invertForward);
        // Each wheel becomes a node with the rows of the overload below. Wheels can be edited here
        // but not added or removed.
        changed |= recordListField("Wheels", r.wheels);
        return changed;
    }

    bool PrefabFields::recordFields(SWheelInfo& r)
    {
        // A wheel is a plain record, not a component, so it has no enabled row. Its first row is
        // an object choice because the label contains "guid".
        bool changed = field("M connected object guid", r.connectedObjectName);
        changed |= floatField("M radius", r.radius);
        changed |= floatField("M width", r.width);
        changed |= floatField("M suspension stiffness", r.suspensionStiffness);
        changed |= floatField("M suspension damping", r.suspensionDamping);
        changed |= floatField("M suspension compression", r.suspensionCompression);
        changed |= floatField("M suspension rest length", r.suspensionRestLength);
        changed |= floatField("M friction", r.friction);
        changed |= floatField("M roll influence", r.rollInfluence);
        changed |= vector3Field("M direction", r.direction);
        changed |= vector3Field("M axle", r.axle);
        changed |= vector3Field("M connection point", r.connectionPoint);
        changed |= boolField("M is front wheel", r.isFrontWheel);
        return changed;
    }

    bool PrefabFields::recordFields(SCSGBrush& r)
    {
        bool changed = enabledRow(r);
        changed |= intField("Brush type", r.brushType);
        changed |= intField("Brush operation", r.operation);
        changed |= boolField("Cast shadows", r.castShadows);
        changed |= intField("Segments", r.segments);
        changed |= intField("Stacks", r.stacks);
        // Vertices and faces keep their lengths, and a mesh with more than listLimit vertices
        // shows just their count, though its other rows can still be edited.
        changed |= vector3ArrayField("Vertices", r.vertices);
        changed |= recordListField("Faces", r.faces);
        return changed;
    }

    bool PrefabFields::recordFields(SFaceInfo& r)
    {
        // Indices are unsigned, hence uintField. The lambda is needed because there is no
        // ready-made array helper for this element type.
        bool changed = listField("Indices", r.indices, [](const char* name, uint32_t& v) { return uintField(name, v); });
        changed |= listField("Tex coords", r.texCoords, [](const char* name, SVector2& v) { return vector2Field(name, v); });
        changed |= vector2Field("Tex coords scale", r.uvScale);
        changed |= vector2Field("Tex coords offset", r.uvOffset);
        changed |= floatField("Tex coords rotation", r.uvRotation);
        changed |= field("Material", r.material);
        changed |= boolField("Smooth normals", r.smoothNormals);
        return changed;
    }

    bool PrefabFields::recordFields(SUIElement& r)
    {
        // These rows open the sections of masks, images, texts, buttons and text inputs, so a row
        // added or renamed here shows up in all of them.
        bool changed = enabledRow(r);
        changed |= intField("Horizontal canvas alignment", r.horizontalAlignment);
        changed |= intField("Vertical canvas alignment", r.verticalAlignment);
        changed |= vector2Field("Anchor", r.anchor);
        changed |= colorField("Color", r.color);
        changed |= vector2Field("Size", r.size);
        changed |= boolField("Raycast target", r.raycastTarget);
        return changed;
    }

    bool PrefabFields::recordFields(SButton& r)
    {
        // The cast is essential: without it the call would pick this same overload and recurse
        // without end.
        bool changed = recordFields(static_cast<SUIElement&>(r));
        changed |= field("Tex normal path", r.normalTextureName);
        changed |= field("Tex hover path", r.hoverTextureName);
        changed |= field("Tex active path", r.activeTextureName);
        changed |= field("Tex disabled path", r.disabledTextureName);
        changed |= colorField("Col hover", r.hoverColor);
        changed |= colorField("Col active", r.activeColor);
        changed |= colorField("Col disabled", r.disabledColor);
        changed |= boolField("Interactable", r.interactable);
        changed |= intField("Image type", r.imageType);
        return changed;
    }

    bool PrefabFields::recordFields(STextInput& r)
    {
        // Cast to the base for the same reason as in the button overload.
        bool changed = recordFields(static_cast<SUIElement&>(r));
        changed |= field("Font path", r.fontName);
        changed |= field("Tex normal path", r.normalTextureName);
        changed |= field("Tex hover path", r.hoverTextureName);
        changed |= field("Tex active path", r.activeTextureName);
        changed |= field("Tex disabled path", r.disabledTextureName);
        changed |= colorField("Col hover", r.hoverColor);
        changed |= colorField("Col active", r.activeColor);
        changed |= colorField("Col disabled", r.disabledColor);
        changed |= colorField("Col text", r.textColor);
        changed |= colorField("Col placeholder", r.placeholderColor);
        changed |= intField("Image type", r.imageType);
        changed |= field("Text", r.text);
        changed |= field("Placeholder", r.placeholder);
        changed |= boolField("Multiline", r.multiline);
        changed |= floatField("Font size", r.fontSize);
        changed |= intField("Font resolution", r.fontResolution);
        changed |= floatField("Line spacing", r.lineSpacing);
        changed |= vector4Field("Padding", r.padding);
        changed |= intField("Horizontal text alignment", r.textHorizontalAlignment);
        changed |= intField("Vertical text alignment", r.textVerticalAlignment);
        changed |= intField("Word wrap", r.wordWrap);
        changed |= boolField("Interactable", r.interactable);
        return changed;
    }

    bool PrefabFields::recordFields(SMaterial& r)
    {
        // This material is stored by value in the component, so edits here belong to the draft,
        // unlike those made through a material path. A closed node skips its rows and reports no
        // change.
        if (!drawn("Material", ImGui::TreeNode("Material")))
            return false;
        bool changed = field("Shader name", r.shader);
        changed |= recordListField("Uniforms", r.uniforms);
        ImGui::TreePop();
        return changed;
    }

    bool PrefabFields::recordFields(SUniform& r)
    {
        // A uniform keeps a separate member for each kind of value, and the rows show all of them
        // without looking at the type. Changing the type number leaves the stored values in place.
        bool changed = field("Name", r.name);
        changed |= intField("Uniform type", r.type);
        changed |= intField("Int val", r.intValue);
        changed |= floatField("Float val", r.floatValue);
        changed |= boolField("Bool val", r.boolValue);
        changed |= vector2Field("Vec2 val", r.vec2Value);
        changed |= vector3Field("Vec3 val", r.vec3Value);
        changed |= vector4Field("Vec4 val", r.vec4Value);
        changed |= colorField("Color val", r.colorValue);
        // Both sampler nodes contain a row called "Reg". An open TreeNode pushes its own
        // identifier, which keeps the two apart. A closed node only skips its own rows, so earlier
        // edits are still returned.
        if (drawn("Sampler2 dval", ImGui::TreeNode("Sampler2 dval")))
        {
            changed |= intField("Reg", r.sampler2DValue.stage);
            changed |= field("Texture name", r.sampler2DValue.path);
            ImGui::TreePop();
        }
        if (drawn("Sampler cube val", ImGui::TreeNode("Sampler cube val")))
        {
            changed |= intField("Reg", r.samplerCubeValue.stage);
            changed |= field("Cubemap name", r.samplerCubeValue.path);
            ImGui::TreePop();
        }
        return changed;
    }

    bool PrefabFields::recordFields(SParticleSystem& r)
    {
        bool changed = enabledRow(r);
        changed |= boolField("Cast shadows", r.castShadows);
        changed |= boolField("Play at start", r.playAtStart);
        changed |= recordListField("Emitters", r.emitters);
        return changed;
    }

    // The row common to the particle modifiers. The modifierRows overloads reach it by casting to
    // this base before drawing their own fields.
    bool PrefabFields::recordFields(SParticleModifier& r) { return floatField("Start time", r.startTime); }

    namespace
    {
        // modifierList picks among the modifierRows overloads by element type, so a new kind of
        // modifier needs an overload here and a list row in the emitter.
        bool modifierRows(SParticleGravityModifier& m)
        {
            bool changed = recordFields(static_cast<SParticleModifier&>(m));
            changed |= vector3Field("Gravity", m.gravity);
            changed |= floatField("Damping", m.damping);
            return changed;
        }

        bool modifierRows(SParticleColorModifier& m)
        {
            bool changed = recordFields(static_cast<SParticleModifier&>(m));
            // Times and colors are two separate lists. Neither can change its length here, so
            // whatever match they had when loaded is kept.
            changed |= floatArrayField("Times", m.times);
            changed |= listField("Colors", m.colors, [](const char* name, SColor& c) { return colorField(name, c); });
            return changed;
        }

        bool modifierRows(SParticleSizeModifier& m)
        {
            bool changed = recordFields(static_cast<SParticleModifier&>(m));
            // Two separate lists again, edited entry by entry with their lengths fixed.
            changed |= floatArrayField("Times", m.times);
            changed |= floatArrayField("Sizes", m.sizes);
            return changed;
        }

        bool modifierRows(SParticleDirectionModifier& m)
        {
            bool changed = recordFields(static_cast<SParticleModifier&>(m));
            // The random range, the constant direction and the type are all shown together.
            // Changing the type does not hide or reset the values of the others.
            changed |= vector3Field("Random direction min", m.directionMin);
            changed |= vector3Field("Random direction max", m.directionMax);
            changed |= vector3Field("Constant direction", m.direction);
            changed |= floatField("Change interval", m.changeInterval);
            changed |= intField("Direction type", m.directionType);
            return changed;
        }

        bool modifierRows(SParticleRotationModifier& m)
        {
            bool changed = recordFields(static_cast<SParticleModifier&>(m));
            // These rotations are stored as plain vectors, so they use vector3Field and show
            // exactly the stored numbers, without the quaternion conversion of rotationField.
            changed |= vector3Field("Random rotation min", m.rotationMin);
            changed |= vector3Field("Random rotation max", m.rotationMax);
            changed |= vector3Field("Constant rotation", m.rotation);
            changed |= vector3Field("Offset", m.offsetRotation);
            changed |= floatField("Change interval", m.changeInterval);
            changed |= intField("Rotation type", m.rotationType);
            return changed;
        }

        bool modifierRows(SParticleSpeedModifier& m)
        {
            bool changed = recordFields(static_cast<SParticleModifier&>(m));
            // Constant speed and random range are kept side by side in the record, so changing the
            // type back finds the earlier numbers again.
            changed |= floatField("Constant speed", m.speed);
            changed |= floatField("Random speed min", m.speedMin);
            changed |= floatField("Random speed max", m.speedMax);
            changed |= floatField("Change interval", m.changeInterval);
            changed |= intField("Speed type", m.speedType);
            return changed;
        }

        // Same nesting as recordListField, but calling modifierRows. That call gives the full set
        // of rows of the concrete modifier, not just the start time of its base.
        template <typename M>
        bool modifierList(const char* label, std::vector<M>& modifiers)
        {
            return listField(label, modifiers, [](const char* name, M& m) {
                if (!drawn(name, ImGui::TreeNode(name)))
                    return false;
                const bool changed = modifierRows(m);
                ImGui::TreePop();
                return changed;
            });
        }
    }

    bool PrefabFields::recordFields(SParticleEmitter& r)
    {
        // An emitter is not a component and has no enabled row. Its material is a path to a shared
        // asset, with the drop target and open button that the label brings.
        bool changed = field("Material", r.material);
        changed |= intField("Simulation space", r.simulationSpace);
        changed |= intField("Render type", r.renderType);
        changed |= intField("Origin", r.origin);
        changed |= intField("Shape", r.shape);
        changed |= floatField("Radius", r.radius);
        changed |= vector3Field("Size", r.size);
        changed |= floatField("Time scale", r.timeScale);
        changed |= floatField("Emission rate", r.emissionRate);
        // The two counts use unsigned rows, so a negative number cannot be stored in them.
        changed |= uintField("Emission count", r.emissionCount);
        changed |= floatField("Duration", r.duration);
        changed |= uintField("Max particles", r.maxParticles);
        changed |= floatField("Start size min", r.startSizeMin);
        changed |= floatField("Start size max", r.startSizeMax);
        changed |= floatField("Life time min", r.lifeTimeMin);
        changed |= floatField("Life time max", r.lifeTimeMax);
        changed |= floatField("Start speed", r.startSpeed);
        changed |= vector3Field("Start direction", r.startDirection);
        changed |= boolField("Loop", r.loop);
        changed |= boolField("Enable physics", r.enablePhysics);
        changed |= floatField("Bounciness", r.bounciness);
        changed |= floatField("Friction", r.friction);
        // Each kind of modifier has its own typed list, and the labels double as ImGui
        // identifiers, so lists drawn side by side need different ones.
        changed |= modifierList("Gravity modifiers", r.gravityModifiers);
        changed |= modifierList("Color modifiers", r.colorModifiers);
        changed |= modifierList("Size modifiers", r.sizeModifiers);
        changed |= modifierList("Direction modifiers", r.directionModifiers);
        changed |= modifierList("Rotation modifiers", r.rotationModifiers);
        changed |= modifierList("Speed modifiers", r.speedModifiers);
        changed |= boolField("Animated", r.animated);
        changed |= vector2Field("Animation grid size", r.gridSize);
        changed |= intField("Animation time mode", r.timeMode);
        changed |= intField("Animation fps", r.fps);
        return changed;
    }

    template <typename Record>
    bool PrefabFields::componentSection(std::vector<Record>& records)
    {
        const char* name = sectionName<Record>();
        // Two levels of identifiers are pushed: the section name separates component types, and
        // the index separates records of one type. Both are needed, since labels such as "Enabled"
        // and "Radius" appear in many sections.
        ImGui::PushID(name);
        bool changed = false;
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            ImGui::PushID(int(i));
            // Headers start open. A collapsed one draws neither the rows nor the remove button, so
            // a component has to be expanded before it can be removed.
            if (drawn(name, ImGui::CollapsingHeader(name, ImGuiTreeNodeFlags_DefaultOpen)))
            {
                changed |= rows(records[i]);
                if (smallButton("Remove component"))
                {
                    // Erasing shifts the later records down, so the loop stops at once. Of three
                    // records with index 1 removed, the old third becomes index 1 and is drawn
                    // again in the next frame.
                    records.erase(records.begin() + std::ptrdiff_t(i));
                    // The break skips the PopID at the end of the loop body, so the index is
                    // popped here. The section name is popped after the loop on both paths.
                    ImGui::PopID();
                    changed = true;
                    break;
                }
            }
            ImGui::PopID();
        }
        ImGui::PopID();
        return changed;
    }

    bool PrefabFields::componentSections(SGameObject& o)
    {
        bool changed = false;
// Expands to one call per entry of the section list, so the order of the list is the order on
// screen. A new component type needs an entry in the list and a rows overload.
#define NORVA_DRAW_SECTION(R, member, name) changed |= componentSection(o.member);
        NORVA_PREFAB_SECTIONS(NORVA_DRAW_SECTION)
#undef NORVA_DRAW_SECTION
        return changed;
    }

// componentSection is a template defined in this source file, so each record type has to be
// instantiated here for callers elsewhere to link. Using the same list keeps the names, the
// drawing and the instantiations in step.
#define NORVA_INSTANTIATE_SECTION(R, member, name) template bool PrefabFields::componentSection(std::vector<R>&);
    NORVA_PREFAB_SECTIONS(NORVA_INSTANTIATE_SECTION)
#undef NORVA_INSTANTIATE_SECTION
}
