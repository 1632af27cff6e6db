/*
 * Shows a material's shader and its uniforms as rows and makes each edit an undoable step. A step
 * finds its material by location and name instead of by pointer, with all fixed entries stored
 * under the null key. Handlers pass on to one of three step kinds: plain values, samplers, or the
 * shader itself. Each kind records the old state first, then writes to the material, then saves it
 * if saving on change is on. The ValueSlot and SamplerSlot templates hide the differences between
 * types, so one pair of change and apply functions serves each group. A new shader means other
 * uniforms, so that step rebuilds the rows.
 */
#include "Inspectors/MaterialEditor.h"

#include <cmath>
#include <exception>
#include <limits>
#include <unordered_set>
#include <utility>

#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Inspectors/ComponentEditor.h"
#include "Renderer/RenderTexture.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    namespace
    {
        // For float, min() is the smallest positive normal number, about 1.18e-38, and not the
        // most negative one. A real limit of 0 or below therefore differs from this mark.
        constexpr float unsetMinimum = std::numeric_limits<float>::min();
        constexpr float unsetMaximum = std::numeric_limits<float>::max();

        // A shader limit as an int row's bound: truncated toward zero, kept inside the int range.
        int intLimit(float limit)
        {
            // 2.9 becomes 2 and -2.9 becomes -2. The work is done in double because a float cannot
            // hold the largest int exactly.
            const double t = std::trunc(double(limit));
            // Casting an out-of-range number to int is undefined, so the limits are compared
            // before the cast. A shader limit of 1e10 gives the largest int.
            if (t <= double(std::numeric_limits<int>::min()))
                return std::numeric_limits<int>::min();
            if (t >= double(std::numeric_limits<int>::max()))
                return std::numeric_limits<int>::max();
            return int(t);
        }

        // ---- The record's fixed entries (all keyed by the null pointer)

        std::string& entry(UndoData& u, std::size_t index) { return u.stringData[index][nullptr]; }

        // Must run before other entries are written: it sizes the list, and entry() indexes
        // without a check. Entries 0 and 1 identify the material, and entry 2 is the uniform name
        // when there are more than two.
        void recordMaterial(UndoData& u, std::size_t entries, Material* material, const std::string& uniformName)
        {
            u.stringData.resize(entries);
            entry(u, 0) = material->getLocation();
            entry(u, 1) = material->getName();
            // A shader step passes an empty name here and afterwards overwrites entry 2 with the
            // old shader's location.
            if (entries > 2)
                entry(u, 2) = uniformName;
        }

        // The recorded material found again (registered or read from its file), or null.
        Material* recordedMaterial(UndoData& u)
        {
            // Both identifying entries are needed, and reading them from a shorter list would run
            // past its end.
            if (u.stringData.size() < 2)
                return nullptr;
            // Looking the material up by name lets a step still work after the material object it
            // was made on has been unloaded.
            return Material::load(entry(u, 0), entry(u, 1));
        }

        // A missing list entry or key counts as false. Using find instead of the index operator
        // keeps the lookup from adding a key to the record.
        bool recordedFlag(UndoData& u, std::size_t index)
        {
            if (u.boolData.size() <= index)
                return false;
            const auto it = u.boolData[index].find(nullptr);
            return it != u.boolData[index].end() && it->second;
        }

        // ---- Value types: the record's list, the first of its two entries, the material's getter and setter

        template <class V>
        struct ValueSlot;

        // Each specialization names the record list for its type and the index of the old value,
        // with the new value one after it. store and load convert to and from the list's element
        // type, and missing is the old value assumed when the material lacks the uniform.
        template <>
        struct ValueSlot<int>
        {
            static constexpr std::size_t first = 0;
            static auto& list(UndoData& u) { return u.intData; }
            static int store(int v) { return v; }
            static int load(int v) { return v; }
            static int read(Material& m, const std::string& n) { return m.getUniformInt(n); }
            static void write(Material& m, const std::string& n, int v, bool d) { m.setUniformInt(n, v, d); }
            static int missing() { return 0; }
        };
        template <>
        struct ValueSlot<float>
        {
            static constexpr std::size_t first = 0;
            static auto& list(UndoData& u) { return u.floatData; }
            static float store(float v) { return v; }
            static float load(float v) { return v; }
            static float read(Material& m, const std::string& n) { return m.getUniformFloat(n); }
            static void write(Material& m, const std::string& n, float v, bool d) { m.setUniformFloat(n, v, d); }
            static float missing() { return 0.0f; }
        };
        // A bool step shares its list with the two flags, so the list has four maps: define, save,
        // old value, new value.
        template <>
        struct ValueSlot<bool>
        {
            // Entries 0 and 1 hold the define and save flags.
            static constexpr std::size_t first = 2;
            static auto& list(UndoData& u) { return u.boolData; }
            static bool store(bool v) { return v; }
            static bool load(bool v) { return v; }
            static bool read(Material& m, const std::string& n) { return m.getUniformBool(n); }
            static void write(Material& m, const std::string& n, bool v, bool d) { m.setUniformBool(n, v, d); }
            static bool missing() { return false; }
        };
        template <>
        struct ValueSlot<glm::vec2>
        {
            static constexpr std::size_t first = 0;
            static auto& list(UndoData& u) { return u.vec2Data; }
            static glm::vec2 store(glm::vec2 v) { return v; }
            static glm::vec2 load(glm::vec2 v) { return v; }
            static glm::vec2 read(Material& m, const std::string& n) { return m.getUniformVec2(n); }
            static void write(Material& m, const std::string& n, glm::vec2 v, bool d) { m.setUniformVec2(n, v, d); }
            static glm::vec2 missing() { return glm::vec2(0.0f); }
        };
        template <>
        struct ValueSlot<glm::vec3>
        {
            static constexpr std::size_t first = 0;
            static auto& list(UndoData& u) { return u.vec3Data; }
            static glm::vec3 store(glm::vec3 v) { return v; }
            static glm::vec3 load(glm::vec3 v) { return v; }
            static glm::vec3 read(Material& m, const std::string& n) { return m.getUniformVec3(n); }
            static void write(Material& m, const std::string& n, glm::vec3 v, bool d) { m.setUniformVec3(n, v, d); }
            static glm::vec3 missing() { return glm::vec3(0.0f); }
        };
        template <>
        struct ValueSlot<glm::vec4>
        {
            static constexpr std::size_t first = 0;
            static auto& list(UndoData& u) { return u.vec4Data; }
            static glm::vec4 store(glm::vec4 v) { return v; }
            static glm::vec4 load(glm::vec4 v) { return v; }
            static glm::vec4 read(Material& m, const std::string& n) { return m.getUniformVec4(n); }
            static void write(Material& m, const std::string& n, glm::vec4 v, bool d) { m.setUniformVec4(n, v, d); }
            static glm::vec4 missing() { return glm::vec4(0.0f); }
        };
        template <>
        struct ValueSlot<Color>
        {
            // Colours share the vec4 list as (r, g, b, a).
            static constexpr std::size_t first = 0;
            // Sharing the list with vec4 causes no mix-up: a step records one value type, and its
            // apply functions are instantiated for that same type.
            static auto& list(UndoData& u) { return u.vec4Data; }
            static glm::vec4 store(Color c) { return glm::vec4(c.r, c.g, c.b, c.a); }
            static Color load(glm::vec4 v) { return Color(v.x, v.y, v.z, v.w); }
            static Color read(Material& m, const std::string& n) { return m.getUniformColor(n); }
            static void write(Material& m, const std::string& n, Color v, bool d) { m.setUniformColor(n, v, d); }
            static Color missing() { return Color(); }
        };

        // Undo (Index 0) and redo (Index 1) of a value step.
        template <class V, std::size_t Index>
        void applyValue(UndoData* u)
        {
            using Slot = ValueSlot<V>;
            auto& list = Slot::list(*u);
            Material* material = recordedMaterial(*u);
            // Index picks the old or the new value. A bool redo reads entry 2 + 1 = 3, so it needs
            // a list of at least four.
            if (material && u->stringData.size() > 2 && list.size() > Slot::first + Index)
            {
                // find leaves the record untouched if the key is absent, and then nothing is
                // written.
                const auto it = list[Slot::first + Index].find(nullptr);
                if (it != list[Slot::first + Index].end())
                {
                    // The define flag comes from the record, so undo and redo write the uniform in
                    // the same way as the first change did.
                    Slot::write(*material, entry(*u, 2), Slot::load(it->second), recordedFlag(*u, 0));
                    // The save choice is also the recorded one, so a step made without saving does
                    // not write the file when undone.
                    MaterialEditor::saveMaterial(material, recordedFlag(*u, 1));
                }
            }
            // The inspector is refreshed even when the material could not be found.
            refreshCurrentInspector();
        }

        template <class V>
        void changeValue(Material* material, const std::string& uniformName, const V& value, bool isDefine, bool save)
        {
            using Slot = ValueSlot<V>;
            // The new record is filled below, before the material is touched, because the old
            // value is only readable until then.
            UndoData* u = Undo::addUndo("Change material property " + uniformName);
            u->undoAction = &applyValue<V, 0>;
            u->redoAction = &applyValue<V, 1>;
            recordMaterial(*u, 3, material, uniformName);
            // The flags need two entries. For bool the list must also hold the values, so the size
            // is max(2, 2 + 2) = 4; for the other types it is max(2, 0 + 2) = 2.
            u->boolData.resize(std::max<std::size_t>(2, Slot::first + 2));
            u->boolData[0][nullptr] = isDefine;
            u->boolData[1][nullptr] = save;
            auto& list = Slot::list(*u);
            // For bool this is the same list again, already four long, so the resize changes
            // nothing and the flags stay.
            list.resize(Slot::first + 2);
            // Reading has to come before the write below. If the uniform was absent, undo later
            // writes the type's missing value and does not remove the uniform.
            const V old = material->hasUniform(uniformName) ? Slot::read(*material, uniformName) : Slot::missing();
            list[Slot::first][nullptr] = Slot::store(old);
            list[Slot::first + 1][nullptr] = Slot::store(value);
            // The write uses the caller's value directly, while redo goes through store and load;
            // for colours that is a trip through vec4.
            Slot::write(*material, uniformName, value, isDefine);
            MaterialEditor::saveMaterial(material, save);
        }

        // ---- Samplers: a texture (2D) or a cubemap, recorded by location and name

        template <bool Cube>
        struct SamplerSlot;

        template <>
        struct SamplerSlot<false>
        {
            using AssetType = Texture;
            static AssetType* load(const std::string& location, const std::string& name)
            {
                // An empty location or name stands for no texture, which is how a step records
                // that the sampler had none.
                if (location.empty() || name.empty())
                    return nullptr;
                return Texture::load(location, name, true, Texture::CompressionDefault, false);
            }
            static AssetType* current(Material& m, const std::string& n) { return m.getUniformSampler2D(n).texture; }
            static void write(Material& m, const std::string& n, int stage, AssetType* a)
            {
                // The uniform is set as a whole, so the stage is passed along with the texture
                // even when the texture is null.
                Sampler2D value;
                value.stage = stage;
                value.texture = a;
                m.setUniformSampler2D(n, value);
            }
            // The row previews a Texture, which for a 2D sampler is the asset itself.
            static Texture* shown(AssetType* a) { return a; }
        };

        template <>
        struct SamplerSlot<true>
        {
            using AssetType = Cubemap;
            static AssetType* load(const std::string& location, const std::string& name)
            {
                // The same rule as for textures: an empty pair gives null and loads nothing.
                if (location.empty() || name.empty())
                    return nullptr;
                return Cubemap::load(location, name);
            }
            static AssetType* current(Material& m, const std::string& n) { return m.getUniformSamplerCube(n).cubemap; }
            static void write(Material& m, const std::string& n, int stage, AssetType* a)
            {
                SamplerCube value;
                value.stage = stage;
                value.cubemap = a;
                m.setUniformSamplerCube(n, value);
            }
            static Texture* shown(AssetType* a)
            {
                // A cubemap has no single picture, so its first face that is set stands for it. A
                // null cubemap, or one without set faces, shows nothing.
                if (a)
                    for (Texture* face : a->faces)
                        if (face)
                            return face;
                return nullptr;
            }
        };

        // Undo (entries 3, 4) and redo (entries 5, 6; absent for a clear, which sets none).
        template <bool Cube, std::size_t First>
        void applySampler(UndoData* u)
        {
            using Slot = SamplerSlot<Cube>;
            Material* material = recordedMaterial(*u);
            // Three things are needed: the material, the uniform name in entry 2 and the stage in
            // intData.
            if (material && u->stringData.size() > 2 && !u->intData.empty())
            {
                // Stays null when the pair is not in the record. A clear has 5 entries, so redo
                // with First 5 fails 5 > 6 and clears again, while after a drop 7 > 6 holds and
                // the new asset is loaded. Undo passes with 5 > 4 in both cases.
                typename Slot::AssetType* asset = nullptr;
                if (u->stringData.size() > First + 1)
                    asset = Slot::load(entry(*u, First), entry(*u, First + 1));
                Slot::write(*material, entry(*u, 2), u->intData[0][nullptr], asset);
                MaterialEditor::saveMaterial(material, recordedFlag(*u, 1));
            }
            refreshCurrentInspector();
        }

        // One sampler step: the old asset recorded, then (for a drop) the new one; the uniform set and saved.
        template <bool Cube>
        void changeSampler(Material* material, const std::string& uniformName, int stage, bool drop,
                           typename SamplerSlot<Cube>::AssetType* asset, bool save)
        {
            using Slot = SamplerSlot<Cube>;
            UndoData* u = Undo::addUndo("Change material property " + uniformName);
            // The template numbers are the first entry of each pair: 3 for the old asset, 5 for
            // the new one. They must match the entries filled below.
            u->undoAction = &applySampler<Cube, 3>;
            u->redoAction = &applySampler<Cube, 5>;
            // A drop has seven entries: two for the material, one for the uniform, and two each
            // for the old and new asset. A clear leaves out the last two.
            recordMaterial(*u, drop ? 7 : 5, material, uniformName);
            // Read before the write at the end, which replaces it.
            const auto* old = Slot::current(*material, uniformName);
            entry(*u, 3) = old ? old->getLocation() : std::string();
            entry(*u, 4) = old ? old->getName() : std::string();
            if (drop)
            {
                // A drop whose asset failed to load still writes the pair, as empty strings, so
                // its redo sets no asset.
                entry(*u, 5) = asset ? asset->getLocation() : std::string();
                entry(*u, 6) = asset ? asset->getName() : std::string();
            }
            u->intData.resize(1);
            u->intData[0][nullptr] = stage;
            // Only entry 1 is filled. It keeps the save flag at the index used by value steps,
            // while entry 0 stays empty and would read as false.
            u->boolData.resize(2);
            u->boolData[1][nullptr] = save;
            Slot::write(*material, uniformName, stage, asset);
            MaterialEditor::saveMaterial(material, save);
        }

        // ---- Shader steps

        void applyShader(UndoData* u, std::size_t first)
        {
            Material* material = recordedMaterial(*u);
            // first is 2 for the old shader and 4 for the new one, and the name sits right after
            // the location, so redo needs at least six entries.
            if (material && u->stringData.size() > first + 1)
            {
                const std::string& location = entry(*u, first);
                const std::string& name = entry(*u, first + 1);
                // An empty pair is no shader: nothing is loaded for it.
                Shader* shader = location.empty() || name.empty() ? nullptr : Shader::load(location, name);
                // Null is passed on, so undoing the first shader choice leaves the material
                // without a shader.
                material->setShader(shader);
                // Shader steps keep the save flag at index 0, not 1, as they have no define flag.
                MaterialEditor::saveMaterial(material, recordedFlag(*u, 0));
            }
            refreshCurrentInspector();
        }

        // The numbers follow the layout written by onChangeShader: entries 2 and 3 are the old
        // shader, 4 and 5 the new one.
        void undoShader(UndoData* u) { applyShader(u, 2); }
        void redoShader(UndoData* u) { applyShader(u, 4); }

        // The description of a uniform in the variant of the material's defines: the first pass whose
        // program of that define string uses it; the declared parameter for the temporary-decal values.
        struct Description
        {
            // The limits start at the unset marks, and found tells a uniform without a description
            // from one whose label is empty.
            std::string label;
            float minimum = unsetMinimum;
            float maximum = unsetMaximum;
            bool hidden = false;
            bool found = false;
        };

        Description describe(Material& material, Shader& shader, const Uniform& uniform)
        {
            Description d;
            // Passes are searched in order, and the first one that describes the uniform decides
            // its label, limits and visibility.
            for (Shader::Pass* pass : shader.passes)
            {
                if (!pass)
                    continue;
                for (Shader::PassProgram& program : pass->programs)
                {
                    // The whole define string must be equal, so a program built with only some of
                    // the material's defines is passed over.
                    if (program.defines != material.definesString)
                        continue;
                    if (const ShaderParameter* p = Shader::Pass::findUniform(&program, uniform.name))
                    {
                        d.label = p->label;
                        d.minimum = p->minimum;
                        d.maximum = p->maximum;
                        d.hidden = p->hidden;
                        d.found = true;
                        return d;
                    }
                    // The matching program of this pass does not use the uniform. The search goes
                    // on with the next pass, not with this pass's other programs.
                    break;
                }
            }
            // Reached only when no pass described the uniform. These two names may then take the
            // shader's declared parameter, provided the material has TEMPORARY_DECAL.
            if ((uniform.name == "decalMaxCount" || uniform.name == "decalLifetime") &&
                material.hasUniform("TEMPORARY_DECAL"))
                if (const Shader::Parameter* p = shader.findParameter(uniform.name))
                {
                    d.label = p->label;
                    d.minimum = p->minimum;
                    d.maximum = p->maximum;
                    d.hidden = p->hidden;
                    d.found = true;
                }
            // For any other uniform found is still false here, and addParameterRows makes no row
            // for it.
            return d;
        }

        void focusAsset(const std::string& name)
        {
            // Does nothing without an assets window, or for an empty name, which is what an empty
            // sampler row passes.
            if (assetsWindow && !name.empty())
                assetsWindow->focusOnFile(name);
        }
    }

    std::vector<Shader*> materialShaderList()
    {
        std::vector<Shader*> live;
        // Without the assets window there is no shader list, so the result is empty.
        if (!assetsWindow)
            return live;
        // The list was made at the last rescan; shaders unloaded since (all assets go when a project closes)
        // are left out.
        std::unordered_set<const Shader*> loaded;
        // Pointers from the window's list are only compared with this set and are not followed,
        // because one of them may belong to a shader that is already gone.
        for (const auto& entry : Asset::getLoadedAssets())
            if (const auto* shader = dynamic_cast<const Shader*>(entry.second))
                loaded.insert(shader);
        // Walking the window's list, and not the set, keeps its order in the result.
        for (Shader* shader : assetsWindow->shaderList)
            if (loaded.count(shader))
                live.push_back(shader);
        return live;
    }

    MaterialEditor::MaterialEditor() { setName("MaterialEditor"); }

    void MaterialEditor::saveMaterial(Material* material, bool save)
    {
        // Callers pass their save flag straight in, so the decision not to save is made in this
        // one place.
        if (!material || !save)
            return;
        // A failed save is logged and goes no further: the change in memory and its undo step both
        // remain.
        try
        {
            material->save();
        }
        catch (const std::exception& e)
        {
            Debug::logError("Material not saved: " + material->getLocation() + material->getName() + ": " + e.what());
        }
    }

    void MaterialEditor::init(Material* edited, bool withPreview)
    {
        // A null material is allowed: the shader row can still appear, without a selection, and no
        // parameter rows are added.
        material = edited;
        if (showShaderRow)
            addShaderRow();
        if (material && material->getShader())
            addParameterRows();
        // Comes last and only on request, as the rebuild in updateEditor passes false to keep the
        // existing preview.
        if (withPreview)
            setUpPreview();
    }

    void MaterialEditor::updateEditor()
    {
        // An existing preview gets new targets of the same size; without one there is nothing to
        // recreate.
        if (previewTarget)
            createPreviewTargets(float(previewTarget->width), float(previewTarget->height));
        // onChangeShader gets here from inside a row's own callback, so the rows are not replaced
        // directly but through queueRebuild. The lambda takes the editor as its argument and
        // captures nothing.
        queueRebuild(*this, [](PropertyEditor& editor) {
            auto& self = static_cast<MaterialEditor&>(editor);
            self.init(self.material, false);
        });
    }

    void MaterialEditor::addShaderRow()
    {
        std::vector<std::string> names;
        for (Shader* shader : materialShaderList())
            names.push_back(shader->declaredName);
        auto* row = new PropComboBox(this, "Shader", std::move(names));
        row->nested = true;
        row->rebuildNestedList();
        // -1 means no selection and stays in place when the material or its shader is null.
        row->currentIndex = -1;
        if (material && material->getShader())
            row->setCurrentItem(material->getShader()->declaredName);
        // The row reports the chosen text, which onChangeShader compares with the declared names,
        // so no list index has to stay valid in between.
        row->setOnChangeText([this](Property* r, std::string name) { onChangeShader(r, std::move(name)); });
        addProperty(row);
    }

    void MaterialEditor::addParameterRows()
    {
        Shader& shader = *material->getShader();
        // The rows' closures take copies: a define change may rebuild the uniform list under them.
        const std::vector<Uniform> uniforms = material->uniforms;
        for (const Uniform& uniform : uniforms)
        {
            const Description d = describe(*material, shader, uniform);
            // Uniforms that the current variant does not use, and those marked hidden, get no row
            // although the material keeps their values.
            if (!d.found || d.hidden)
                continue;
            const std::string name = uniform.name;
            // Read once while the rows are built and captured by the closures, so a handler
            // receives the flag as it was at that time.
            const bool isDefine = material->isDefineUniform(name);
            Property* row = nullptr;
            switch (uniform.type)
            {
            case Uniform::Int:
            {
                auto* r = new PropInt(this, d.label, uniform.intValue);
                // A limit equal to the unset mark is not copied, so the row keeps its own default
                // bound on that side.
                if (d.minimum != unsetMinimum)
                    r->minValue = intLimit(d.minimum);
                if (d.maximum != unsetMaximum)
                    r->maxValue = intLimit(d.maximum);
                r->setOnChange([this, name, isDefine](Property* p, int v) { onChangeInt(p, name, v, isDefine); });
                row = r;
                break;
            }
            case Uniform::Float:
            {
                auto* r = new PropFloat(this, d.label, uniform.floatValue);
                if (d.minimum != unsetMinimum)
                    r->minValue = d.minimum;
                if (d.maximum != unsetMaximum)
                    r->maxValue = d.maximum;
                r->setOnChange([this, name, isDefine](Property* p, float v) { onChangeFloat(p, name, v, isDefine); });
                row = r;
                break;
            }
            case Uniform::Bool:
            {
                auto* r = new PropBool(this, d.label, uniform.boolValue);
                r->setOnChange([this, name, isDefine](Property* p, bool v) { onChangeBool(p, name, v, isDefine); });
                row = r;
                break;
            }
            case Uniform::Sampler2D:
            {
                // The sampler is copied, so the closures keep the stage and still work if the
                // material's uniform list changes.
                const Sampler2D sampler = uniform.sampler2DValue;
                auto* r = new PropSampler(this, d.label, sampler.texture);
                r->setSupportedFormats(imageFileExtensions);
                r->setOnDrop([this, name, sampler, isDefine](TreeNode* node, TreeNode* dropped) {
                    onChangeSampler2D(node, dropped, name, sampler.stage, isDefine);
                });
                r->setOnDelete([this, name, sampler, isDefine](Property* p) {
                    onClearSampler2D(p, name, sampler.stage, isDefine);
                });
                // The closure keeps the name and not the texture, so a click does not touch an
                // asset that may have been unloaded.
                const std::string shownName = sampler.texture ? sampler.texture->getName() : std::string();
                r->setOnClick([shownName](Property*) { focusAsset(shownName); });
                row = r;
                break;
            }
            case Uniform::SamplerCube:
            {
                const SamplerCube sampler = uniform.samplerCubeValue;
                // The row takes a Texture, so it gets one face of the cubemap to show.
                auto* r = new PropSampler(this, d.label, SamplerSlot<true>::shown(sampler.cubemap));
                r->setSupportedFormats({"cubemap"});
                r->setOnDrop([this, name, sampler, isDefine](TreeNode* node, TreeNode* dropped) {
                    onChangeSamplerCube(node, dropped, name, sampler.stage, isDefine);
                });
                r->setOnDelete([this, name, sampler, isDefine](Property* p) {
                    onClearSamplerCube(p, name, sampler.stage, isDefine);
                });
                const std::string shownName = sampler.cubemap ? sampler.cubemap->getName() : std::string();
                r->setOnClick([shownName](Property*) { focusAsset(shownName); });
                row = r;
                break;
            }
            case Uniform::Vec2:
            {
                auto* r = new PropVector2(this, d.label, uniform.vec2Value);
                r->setOnChange([this, name, isDefine](Property* p, glm::vec2 v) { onChangeVec2(p, name, v, isDefine); });
                row = r;
                break;
            }
            case Uniform::Vec3:
            {
                auto* r = new PropVector3(this, d.label, uniform.vec3Value);
                r->setOnChange([this, name, isDefine](Property* p, glm::vec3 v) { onChangeVec3(p, name, v, isDefine); });
                row = r;
                break;
            }
            case Uniform::Vec4:
            {
                auto* r = new PropVector4(this, d.label, uniform.vec4Value);
                r->useDrag = true;
                r->setOnChange([this, name, isDefine](Property* p, glm::vec4 v) { onChangeVec4(p, name, v, isDefine); });
                row = r;
                break;
            }
            case Uniform::Color:
            {
                auto* r = new PropColorPicker(this, d.label, uniform.colorValue);
                r->setOnChange([this, name, isDefine](Property* p, Color v) { onChangeColor(p, name, v, isDefine); });
                row = r;
                break;
            }
            default:
                break;  // matrices have no row
            }
            // Types without a case leave row null and are skipped.
            if (row)
                addProperty(row);
        }
    }

    // ---- Handlers

    void MaterialEditor::onChangeInt(Property*, std::string uniformName, int value, bool isDefine)
    {
        // The type of value selects the ValueSlot, and with it the record list and the material's
        // setter; the other value handlers work the same way. Without a material no undo step is
        // made.
        if (material)
            changeValue(material, uniformName, value, isDefine, saveOnChange);
    }

    void MaterialEditor::onChangeFloat(Property*, std::string uniformName, float value, bool isDefine)
    {
        if (material)
            changeValue(material, uniformName, value, isDefine, saveOnChange);
    }

    void MaterialEditor::onChangeBool(Property*, std::string uniformName, bool value, bool isDefine)
    {
        if (material)
            changeValue(material, uniformName, value, isDefine, saveOnChange);
    }

    void MaterialEditor::onChangeVec2(Property*, std::string uniformName, glm::vec2 value, bool isDefine)
    {
        if (material)
            changeValue(material, uniformName, value, isDefine, saveOnChange);
    }

    void MaterialEditor::onChangeVec3(Property*, std::string uniformName, glm::vec3 value, bool isDefine)
    {
        if (material)
            changeValue(material, uniformName, value, isDefine, saveOnChange);
    }

    void MaterialEditor::onChangeVec4(Property*, std::string uniformName, glm::vec4 value, bool isDefine)
    {
        if (material)
            changeValue(material, uniformName, value, isDefine, saveOnChange);
    }

    void MaterialEditor::onChangeColor(Property*, std::string uniformName, Color value, bool isDefine)
    {
        // The value is passed as Color and not as vec4, so the material's colour setter is used
        // although the record holds a vec4.
        if (material)
            changeValue(material, uniformName, value, isDefine, saveOnChange);
    }

    // The define flag is left unnamed because sampler steps do not record it.
    void MaterialEditor::onChangeSampler2D(TreeNode* row, TreeNode* dropped, std::string uniformName, int stage, bool)
    {
        if (!material || !dropped)
            return;
        Texture* texture = SamplerSlot<false>::load(Engine::getSingleton()->assetsPath, droppedAssetPath(dropped));
        // The row is updated by hand because a sampler step does not rebuild the rows.
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = texture;
        // The drop flag is true even if loading gave null: the step then records an empty new
        // asset, and redo sets none.
        changeSampler<false>(material, uniformName, stage, true, texture, saveOnChange);
    }

    void MaterialEditor::onClearSampler2D(Property* row, std::string uniformName, int stage, bool)
    {
        if (!material)
            return;
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = nullptr;
        // With the drop flag false the record gets no new pair, and redo takes its absence as no
        // texture.
        changeSampler<false>(material, uniformName, stage, false, nullptr, saveOnChange);
    }

    void MaterialEditor::onChangeSamplerCube(TreeNode* row, TreeNode* dropped, std::string uniformName, int stage, bool)
    {
        if (!material || !dropped)
            return;
        Cubemap* cubemap = SamplerSlot<true>::load(Engine::getSingleton()->assetsPath, droppedAssetPath(dropped));
        // The row shows a face, while the cubemap itself goes to the uniform below.
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = SamplerSlot<true>::shown(cubemap);
        changeSampler<true>(material, uniformName, stage, true, cubemap, saveOnChange);
    }

    void MaterialEditor::onClearSamplerCube(Property* row, std::string uniformName, int stage, bool)
    {
        if (!material)
            return;
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = nullptr;
        // Works like the 2D clear; the template argument selects the cubemap getter, setter and
        // loader for the step.
        changeSampler<true>(material, uniformName, stage, false, nullptr, saveOnChange);
    }

    void MaterialEditor::onChangeShader(Property*, std::string shaderName)
    {
        if (!material)
            return;
        // Stays null if no loaded shader has the name. The step then takes the shader off the
        // material, and undo brings the old one back.
        Shader* chosen = nullptr;
        for (Shader* shader : materialShaderList())
            if (shader && shader->declaredName == shaderName)
            {
                // If two shaders declare the same name, the first in the list is taken.
                chosen = shader;
                break;
            }
        UndoData* u = Undo::addUndo("Change material shader");
        u->undoAction = &undoShader;
        u->redoAction = &redoShader;
        // Six entries: the material's pair, the old shader's pair and the new shader's pair. There
        // is no uniform, so the name is left empty.
        recordMaterial(*u, 6, material, {});
        // The current shader must be recorded before setShader replaces it; empty strings stand
        // for none.
        const Shader* current = material->getShader();
        entry(*u, 2) = current ? current->getLocation() : std::string();
        entry(*u, 3) = current ? current->getName() : std::string();
        entry(*u, 4) = chosen ? chosen->getLocation() : std::string();
        entry(*u, 5) = chosen ? chosen->getName() : std::string();
        u->boolData.resize(1);
        u->boolData[0][nullptr] = saveOnChange;
        material->setShader(chosen);
        saveMaterial(material, saveOnChange);
        // The parameter rows still belong to the previous shader, so they are rebuilt from the new
        // one's uniforms.
        updateEditor();
    }
}
