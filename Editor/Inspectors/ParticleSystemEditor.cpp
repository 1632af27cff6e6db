/*
 * Builds the inspector rows for a particle system's emitters, modifiers and color or size states,
 * and turns row edits into undo steps. The rows show the first selected system, while an edit goes
 * to the selected systems that have a target at the same positions. Value edits run through
 * changeAt, which keeps the positions with the old and new values; applyAt later finds the target
 * again from them. List edits record the changed systems and use paired undo and redo functions,
 * and removals keep the lost data first. Targets are known by position, not by pointer, so steps
 * must be undone and redone in order.
 */
#include "Inspectors/ParticleSystemEditor.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "Assets/Material.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Inspectors/ComponentEdit.h"
#include "Particles/ParticleKinds.h"
#include "Particles/ParticleSystem.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SParticleSystem.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    namespace
    {
        // The maps and lists of a step are filled from Component pointers turned into void
        // pointers, so a key has to be read back as a Component before it becomes a
        // ParticleSystem.
        ParticleSystem& systemOf(void* key) { return Edit::target<Component, ParticleSystem>(key); }

        // Where an edit lands in each system: emitter e, modifier m of it, state k of that modifier. A step keeps
        // the positions it uses in intData maps 0, 1, 2 under the null key.
        struct Address
        {
            // A part left at -1 is unused: {index} gives (index, -1, -1) for an emitter edit. The
            // lookups treat negative emitter and state positions as not found.
            int e = -1;
            int m = -1;
            int k = -1;
        };

        // Stores the first depth parts, one map per part. The null key cannot meet a value entry,
        // because changeAt skips null components before it writes into the same maps.
        void keepAddress(UndoData& u, const Address& a, std::size_t depth)
        {
            // Grows but never shrinks, so maps already in the step stay. Code that puts int values
            // into intData must place them after these depth maps, see firstValueMap.
            if (u.intData.size() < depth)
                u.intData.resize(depth);
            const int parts[] = {a.e, a.m, a.k};
            for (std::size_t i = 0; i < depth && i < 3; ++i)
                u.intData[i][nullptr] = parts[i];
        }

        // Reads back without knowing the depth. For an int edit of emitter 2, intData[0] holds 2
        // under the null key, while maps 1 and 2 hold old and new values under system keys; the
        // null lookup fails there and m and k stay -1.
        Address keptAddress(const UndoData& u)
        {
            int parts[] = {-1, -1, -1};
            for (std::size_t i = 0; i < 3 && i < u.intData.size(); ++i)
                if (const auto it = u.intData[i].find(nullptr); it != u.intData[i].end())
                    parts[i] = it->second;
            return {parts[0], parts[1], parts[2]};
        }

        // The system's emitter at e, or null when its list does not reach e.
        ParticleEmitter* emitterAt(ParticleSystem& system, int e)
        {
            // Several systems can be selected with different emitter counts, so a position taken
            // from the first one has to be checked against the system at hand.
            return e >= 0 && e < system.getEmitterCount() ? system.getEmitter(e) : nullptr;
        }

        // The modifier at (e, m) when it exists and is an M, else null.
        template <class M>
        M* modifierAt(ParticleSystem& system, int e, int m)
        {
            // The cast also covers a mixed selection: when modifier m is a color modifier in one
            // system and a gravity modifier in another, an edit of gravity gets null for the first
            // and leaves it alone. A null modifier gives null as well.
            ParticleEmitter* emitter = emitterAt(system, e);
            return emitter ? dynamic_cast<M*>(emitter->getModifier(m)) : nullptr;
        }

        // What an edit of each depth finds in a system (null: the system is skipped).
        struct AtEmitter
        {
            using Target = ParticleEmitter;
            // Counts the address parts an edit of this kind needs. The same number is the count of
            // intData maps taken before int values may start, so it must agree with what find
            // reads.
            static constexpr std::size_t depth = 1;
            static Target* find(ParticleSystem& s, const Address& a) { return emitterAt(s, a.e); }
        };

        // Taking the class as a parameter lets one finder serve a specific modifier kind as well
        // as the common base, which matches whatever kind stands at the position.
        template <class M>
        struct AtModifier
        {
            using Target = M;
            static constexpr std::size_t depth = 2;
            static Target* find(ParticleSystem& s, const Address& a) { return modifierAt<M>(s, a.e, a.m); }
        };

        // The list is given as a pointer to member, so color and size states share one lookup.
        // Value edits use find for a single state; the add and remove steps use states for the
        // whole list and check k themselves.
        template <class M, class Key, std::vector<Key> M::*States>
        struct AtState
        {
            using Target = Key;
            static constexpr std::size_t depth = 3;
            static std::vector<Key>* states(ParticleSystem& s, const Address& a)
            {
                // Returns a pointer into the live modifier. It has to be fetched again in every
                // undo or redo, since a removed and restored modifier is a different object.
                M* modifier = modifierAt<M>(s, a.e, a.m);
                return modifier ? &(modifier->*States) : nullptr;
            }
            static Target* find(ParticleSystem& s, const Address& a)
            {
                // The sign of k is tested before the conversion to size_t; without that, -1 would
                // turn into a huge index. The returned element pointer holds only until the list
                // next grows or shrinks.
                std::vector<Key>* list = states(s, a);
                return list && a.k >= 0 && std::size_t(a.k) < list->size() ? &(*list)[std::size_t(a.k)] : nullptr;
            }
        };

        using AtColorState = AtState<ParticleColorModifier, ParticleColorKey, &ParticleColorModifier::colorKeys>;
        using AtSizeState = AtState<ParticleSizeModifier, ParticleSizeKey, &ParticleSizeModifier::sizeKeys>;

        // Reads and writes one plain member.
        template <auto Member>
        struct Field
        {
            // One argument reads and two arguments write, the convention changeAt and applyAt
            // expect of an access type. The type has no data members, which lets undo create it
            // anew.
            template <class T>
            auto operator()(const T& t) const
            {
                return t.*Member;
            }
            template <class T, class V>
            void operator()(T& t, const V& v) const
            {
                t.*Member = v;
            }
        };

        // Reads and writes an enumeration member as its int (the combo's item index).
        template <auto Member, auto FromInt>
        struct EnumField
        {
            // Working in int lets the combo index, the stored old value and the stored new value
            // share one form; the conversion back to the enumeration happens on the write alone.
            template <class T>
            int operator()(const T& t) const
            {
                return toInt(t.*Member);
            }
            template <class T>
            void operator()(T& t, int v) const
            {
                t.*Member = FromInt(v);
            }
        };

        // Serves the direction, rotation and speed modifiers, which each have a type member chosen
        // through a combo.
        template <class M>
        using TypeField = EnumField<&M::type, particleModifierTypeFromInt>;

        // Int values share intData with the address: their old and new maps follow it.
        template <class At, class V>
        constexpr std::size_t firstValueMap()
        {
            // An int edit at emitter depth keeps its old value in intData[1] and its new one in
            // intData[2]; at modifier depth they are in 2 and 3. A float edit has floatData to
            // itself and starts at map 0. Starting ints at 0 would mix values into the address
            // maps.
            return std::is_same_v<typename Edit::ValueList<V>::Stored, int> ? At::depth : 0;
        }

        // Undo (Map 0) or redo (Map 1) of a value edit: each kept system's value into what the address finds.
        template <class At, class V, class Access, std::size_t Map>
        void applyAt(UndoData* u)
        {
            // The step holds plain function pointers to this template, so nothing can be captured:
            // the kind of target, the value type, the member and the direction come from the
            // template arguments, and the rest from the step.
            constexpr std::size_t first = firstValueMap<At, V>();
            const Address a = keptAddress(*u);
            auto& list = Edit::ValueList<V>::of(*u);
            // With first = 1, undo needs at least two maps and redo at least three. A shorter list
            // leaves the systems as they are.
            if (list.size() > first + Map)
                for (const auto& [key, stored] : list[first + Map])
                    if (auto* target = At::find(systemOf(key), a))
                        Access{}(*target, Edit::ValueList<V>::load(stored));
            // Rows hold copies of the values, so they must be refreshed after the data changes
            // behind them.
            refreshCurrentInspector();
        }

        // One step `text`: in every system where the address finds a target, map old = the target's value,
        // the value applied, map new = the value as applied (read back).
        template <class At, class V, class Access>
        UndoData* changeAt(const std::vector<Component*>& systems, const std::string& text, const Address& a,
                           const V& value, Access access)
        {
            // applyAt builds the access with Access{}, so a functor carrying data would lose it
            // between the edit and its undo. The assertion stops such a type at compile time.
            static_assert(std::is_empty_v<Access> && std::is_default_constructible_v<Access>,
                          "undo and redo rebuild the access from its type");
            // The two instances differ in the last argument alone: 0 picks the map of old values
            // for undo, 1 the map of new values for redo.
            UndoData* u = Edit::beginChange(text, &applyAt<At, V, Access, 0>, &applyAt<At, V, Access, 1>);
            keepAddress(*u, a, At::depth);
            // Must be the same computation as in applyAt, with the same At and V, or undo would
            // read another map than the one written here.
            constexpr std::size_t first = firstValueMap<At, V>();
            auto& list = Edit::ValueList<V>::of(*u);
            // Room for the old and the new map. For an int edit of an emitter this makes three
            // maps, the first of them being the address; for a float edit it makes two.
            if (list.size() < first + 2)
                list.resize(first + 2);
            for (Component* c : systems)
            {
                // The static cast relies on the selection holding particle systems. Null entries
                // and systems without a target get no map entry, so undo does not touch them
                // either.
                auto* target = c ? At::find(*static_cast<ParticleSystem*>(c), a) : nullptr;
                if (!target)
                    continue;
                // The old value has to be read before the write. It is kept per system, because
                // the selected systems may have had different values although they all receive the
                // same new one.
                list[first][c] = Edit::ValueList<V>::store(V(access(*target)));
                access(*target, value);
                // Reading back keeps what the setter made of the value: if -5 is written through
                // EmissionCount the emitter holds 0, and redo should bring back that 0.
                list[first + 1][c] = Edit::ValueList<V>::store(V(access(*target)));
            }
            return u;
        }

        // ---- Emitter settings with more than a plain member

        struct SimulationSpace
        {
            // Goes through the getter and setter instead of a member, so undo and redo take the
            // same path through the emitter as the first edit.
            int operator()(const ParticleEmitter& e) const { return toInt(e.getSimulationSpace()); }
            void operator()(ParticleEmitter& e, int v) const { e.setSimulationSpace(particleSimulationSpaceFromInt(v)); }
        };
        struct EmissionCount
        {
            int operator()(const ParticleEmitter& e) const { return int(e.emissionCount); }
            // The clamp comes before the conversion to unsigned; -1 converted directly would
            // become 4294967295 particles.
            void operator()(ParticleEmitter& e, int v) const { e.setEmissionCount(std::uint32_t(std::max(v, 0))); }
        };
        struct MaxParticles
        {
            int operator()(const ParticleEmitter& e) const { return int(e.maxParticles); }
            // Same order as for the emission count: a negative input ends as 0, not as a very
            // large unsigned limit.
            void operator()(ParticleEmitter& e, int v) const { e.setMaxParticles(std::uint32_t(std::max(v, 0))); }
        };
        struct KeyColor
        {
            // The key stores a glm::vec4 and the picker works with Color, so the four channels are
            // carried over by name in both directions, alpha included.
            Color operator()(const ParticleColorKey& k) const { return Color(k.color.r, k.color.g, k.color.b, k.color.a); }
            void operator()(ParticleColorKey& k, const Color& c) const { k.color = glm::vec4(c.r, c.g, c.b, c.a); }
        };

        // A state time typed in percent, stored as a fraction (not clamped).
        float percentToTime(int percent) { return float(percent) / 100.0f; }
        // The percent a state time shows: truncated toward zero.
        int timeToPercent(float time) { return int(time * 100.0f); }

        // ---- Playback

        bool isPlaying(const ParticleSystem& system)
        {
            // One playing emitter is enough for the system to count as playing; a system without
            // emitters does not.
            for (int i = 0; i < system.getEmitterCount(); ++i)
                if (system.getEmitter(i)->isPlaying())
                    return true;
            return false;
        }

        // Every emitter stopped (particles dropped), then each with a duration above 0 playing from time 0.
        void restart(ParticleSystem& system)
        {
            for (int i = 0; i < system.getEmitterCount(); ++i)
                system.getEmitter(i)->stop();
            system.play();
        }

        // After an emitter is added to a running system, starting all emitters over brings the new
        // one in together with the others. A stopped system is left stopped.
        void restartWhenPlaying(ParticleSystem& system)
        {
            if (isPlaying(system))
                restart(system);
        }

        // ---- Emitter list steps (object list 0: the systems changed)

        const std::vector<void*>& changedSystems(const UndoData& u)
        {
            // The function returns a reference, so the empty result must outlive the call; a local
            // vector would leave the caller's loop with a dangling reference.
            static const std::vector<void*> none;
            return u.objectData.empty() ? none : u.objectData[0];
        }

        // Undoes an append, so it counts on the appended emitter still being last. That holds when
        // later list steps have been undone first. An empty list is left alone.
        void removeLastEmitter(ParticleSystem& system)
        {
            if (system.getEmitterCount() > 0)
                system.removeEmitter(system.getEmitterCount() - 1);
        }

        // Shared by the add and the clone steps: both put the new emitter at the end, so no
        // position is needed to take it away again.
        void undoAppendEmitter(UndoData* u)
        {
            for (void* key : changedSystems(*u))
                removeLastEmitter(systemOf(key));
            refreshCurrentInspector();
        }

        // Adds a new default emitter instead of bringing the earlier one back. Edits made to that
        // emitter are steps of their own and find the new one by its position when they are
        // redone.
        void redoAddEmitter(UndoData* u)
        {
            for (void* key : changedSystems(*u))
            {
                ParticleSystem& system = systemOf(key);
                system.addEmitter();
                restartWhenPlaying(system);
            }
            refreshCurrentInspector();
        }

        // Appends to the system a copy of its emitter at index: settings (not physics) and modifiers, stopped.
        void cloneEmitter(ParticleSystem& system, int index)
        {
            // The source is looked up before the append and read after it, so addEmitter has to
            // leave existing emitter objects where they are.
            ParticleEmitter* source = emitterAt(system, index);
            if (!source)
                return;
            // The copy is stored in the system before it is filled. Settings and modifiers are two
            // separate transfers, and the loop copies the modifiers in list order, so the copy
            // ends with the same order.
            ParticleEmitter* copy = system.addEmitter();
            source->copySettingsTo(copy);
            for (int i = 0; i < source->getModifierCount(); ++i)
                source->cloneModifierTo(i, copy);
        }

        // Copies from the live emitter at the kept position, not from a snapshot. Redoing in order
        // brings the source's recorded edits back before this step runs.
        void redoCloneEmitter(UndoData* u)
        {
            const int index = keptAddress(*u).e;
            for (void* key : changedSystems(*u))
                cloneEmitter(systemOf(key), index);
            refreshCurrentInspector();
        }

        // A snapshot in stringData map 0 and the modifier kinds in list order in map 1, per system.
        void keepSnapshot(UndoData& u, void* key, ParticleEmitter& emitter)
        {
            // Two maps under the same system key, since restoreSnapshot needs both parts: the
            // bytes rebuild the emitter and the order string then sorts the rebuilt modifiers.
            // Call it before the removal, while the emitter is still whole.
            auto& maps = Edit::values<std::string>(u, 2);
            maps[0][key] = ParticleSystemEditor::serializeEmitter(&emitter);
            maps[1][key] = ParticleSystemEditor::modifierOrder(&emitter);
        }

        // Reads the system's kept snapshot into the emitter and puts its modifiers back in their kept order.
        void restoreSnapshot(const UndoData& u, void* key, ParticleEmitter& emitter)
        {
            // Both maps are indexed below, so a step with fewer than two has nothing to restore
            // and the emitter stays as it is.
            if (u.stringData.size() < 2)
                return;
            const auto bytes = u.stringData[0].find(key);
            const auto order = u.stringData[1].find(key);
            if (bytes == u.stringData[0].end())
                return;
            // Unreadable bytes are logged and do not stop the undo for the other systems. In
            // undoRemoveEmitter the freshly inserted emitter then stays with its defaults, which
            // still keeps the positions of the emitters after it.
            try
            {
                ParticleSystemEditor::deserializeEmitter(&emitter, bytes->second);
            }
            catch (const std::invalid_argument& error)
            {
                Debug::logError(std::string("Particle emitter snapshot could not be read: ") + error.what());
                return;
            }
            // The order can only be applied after the modifiers exist again. Without a kept order
            // they stay in the sequence the reading produced.
            if (order != u.stringData[1].end())
                ParticleSystemEditor::applyModifierOrder(&emitter, order->second);
        }

        // Rebuilds the removed emitter in the changed systems. Systems that had no emitter at this
        // position were not recorded and so get none now.
        void undoRemoveEmitter(UndoData* u)
        {
            const int index = keptAddress(*u).e;
            for (void* key : changedSystems(*u))
            {
                ParticleSystem& system = systemOf(key);
                // Inserting at the old index moves the following emitters back by one. With
                // emitters A, B, C and B removed, C sits at 1; after the insert it is at 2 again,
                // where earlier steps expect it.
                restoreSnapshot(*u, key, *system.insertEmitter(index));
                // Whether the system played when the emitter went, not now.
                if (!u->boolData.empty() && u->boolData[0].count(key) && u->boolData[0].at(key))
                    restart(system);
            }
            refreshCurrentInspector();
        }

        // Takes no new snapshot: the one from the first removal stays in the step and serves each
        // later undo.
        void redoRemoveEmitter(UndoData* u)
        {
            const int index = keptAddress(*u).e;
            for (void* key : changedSystems(*u))
                systemOf(key).removeEmitter(index);
            refreshCurrentInspector();
        }

        // ---- Modifier list steps

        constexpr int kindCount = 6;

        // addModifier puts the new modifier at the end, so the last one is the one to take off.
        // The position is not stored, as the second address part has another use in this step.
        void undoAddModifier(UndoData* u)
        {
            const Address a = keptAddress(*u);
            for (void* key : changedSystems(*u))
                if (ParticleEmitter* emitter = emitterAt(systemOf(key), a.e))
                    emitter->removeModifier(emitter->getModifierCount() - 1);
            refreshCurrentInspector();
        }

        // In this step a.m is the modifier kind, not a position in the list: adding kind 2 to
        // emitter 0 keeps the address (0, 2). It must not be passed to modifierAt.
        void redoAddModifier(UndoData* u)
        {
            const Address a = keptAddress(*u);
            for (void* key : changedSystems(*u))
                if (ParticleEmitter* emitter = emitterAt(systemOf(key), a.e))
                    emitter->addModifier(ParticleModifierKind(a.m));
            refreshCurrentInspector();
        }

        // Puts the whole emitter back from its snapshot instead of inserting a single modifier.
        // The modifiers still present are dropped while reading, so none of them appears twice,
        // and the kept order returns the removed one to its place.
        void undoRemoveModifier(UndoData* u)
        {
            const Address a = keptAddress(*u);
            for (void* key : changedSystems(*u))
                if (ParticleEmitter* emitter = emitterAt(systemOf(key), a.e))
                    restoreSnapshot(*u, key, *emitter);
            refreshCurrentInspector();
        }

        // Here a.m is a real list position, unlike in the steps that add a modifier.
        void redoRemoveModifier(UndoData* u)
        {
            const Address a = keptAddress(*u);
            for (void* key : changedSystems(*u))
                if (ParticleEmitter* emitter = emitterAt(systemOf(key), a.e))
                    emitter->removeModifier(a.m);
            refreshCurrentInspector();
        }

        // ---- State list steps: a new state is appended; a removed one is kept per system to go back to k.

        struct ColorStates
        {
            using At = AtColorState;
            // A new state starts at time 0 with all four channels at 1, which is opaque white.
            static ParticleColorKey fresh() { return {0.0f, glm::vec4(1.0f)}; }
            static void keep(UndoData& u, void* key, const ParticleColorKey& state)
            {
                // Time and color have different types and so go to different lists of the step,
                // each using map 0.
                Edit::values<float>(u, 1)[0][key] = state.time;
                Edit::values<glm::vec4>(u, 1)[0][key] = state.color;
            }
            static ParticleColorKey kept(const UndoData& u, void* key)
            {
                // Starts from a default state and fills in what the step holds, so an absent entry
                // leaves the default in place. Each at() is guarded by a count, which keeps it
                // from throwing.
                ParticleColorKey state;
                if (!u.floatData.empty() && u.floatData[0].count(key))
                    state.time = u.floatData[0].at(key);
                if (!u.vec4Data.empty() && u.vec4Data[0].count(key))
                    state.color = u.vec4Data[0].at(key);
                return state;
            }
        };

        struct SizeStates
        {
            using At = AtSizeState;
            // Both fields are written out, so redo appends exactly the same state as the first add
            // did.
            static ParticleSizeKey fresh() { return {0.0f, 0.0f}; }
            static void keep(UndoData& u, void* key, const ParticleSizeKey& state)
            {
                // Time and size are both floats and would overwrite each other in one map under
                // the same key, so time takes map 0 and size map 1. kept must read them in that
                // order.
                auto& maps = Edit::values<float>(u, 2);
                maps[0][key] = state.time;
                maps[1][key] = state.size;
            }
            static ParticleSizeKey kept(const UndoData& u, void* key)
            {
                ParticleSizeKey state;
                // Either both values are found or neither is used; a half-filled state is not
                // possible here.
                if (u.floatData.size() > 1 && u.floatData[0].count(key) && u.floatData[1].count(key))
                    state = {u.floatData[0].at(key), u.floatData[1].at(key)};
                return state;
            }
        };

        template <class States>
        void undoAddState(UndoData* u)
        {
            // The added state is the last one once later steps are undone, so k is not needed. An
            // emptied list is skipped, because pop_back on an empty vector is undefined.
            const Address a = keptAddress(*u);
            for (void* key : changedSystems(*u))
                if (auto* list = States::At::states(systemOf(key), a); list && !list->empty())
                    list->pop_back();
            refreshCurrentInspector();
        }

        template <class States>
        void redoAddState(UndoData* u)
        {
            // No state data is stored for an add: fresh gives the same starting state again, and
            // later edits of it are separate steps.
            const Address a = keptAddress(*u);
            for (void* key : changedSystems(*u))
                if (auto* list = States::At::states(systemOf(key), a))
                    list->push_back(States::fresh());
            refreshCurrentInspector();
        }

        template <class States>
        void undoRemoveState(UndoData* u)
        {
            const Address a = keptAddress(*u);
            // The negative test has to come before the conversion to size_t below; an address kept
            // without k reads back as -1 and inserts nothing.
            for (void* key : changedSystems(*u))
                if (auto* list = States::At::states(systemOf(key), a); list && a.k >= 0)
                {
                    // Caps the position at the end of the list: k = 5 in a list of 3 inserts at 3,
                    // which is an append. An iterator past the end would be undefined.
                    const std::size_t at = std::min(std::size_t(a.k), list->size());
                    list->insert(list->begin() + std::ptrdiff_t(at), States::kept(*u, key));
                }
            refreshCurrentInspector();
        }

        template <class States>
        void redoRemoveState(UndoData* u)
        {
            const Address a = keptAddress(*u);
            // Checks the range again, since the list is found afresh and erase with an iterator at
            // or past the end is undefined.
            for (void* key : changedSystems(*u))
                if (auto* list = States::At::states(systemOf(key), a); list && a.k >= 0 && std::size_t(a.k) < list->size())
                    list->erase(list->begin() + a.k);
            refreshCurrentInspector();
        }

        template <class States>
        void addState(const std::vector<Component*>& systems, const std::string& text, const Address& a)
        {
            // The step is opened before the systems are walked. If none has a matching modifier,
            // its object list stays empty and undo and redo change nothing.
            UndoData* u = Edit::beginChange(text, &undoAddState<States>, &redoAddState<States>);
            // Two parts are enough, because the new state goes to the end and undo takes it from
            // there.
            keepAddress(*u, a, 2);
            // Creates object list 0 before the loop, which indexes it directly.
            u->objectData.resize(1);
            // A system enters the list only when a state was really appended, so undo cannot pop a
            // state from a system that received none.
            for (Component* c : systems)
                if (auto* list = States::At::states(*static_cast<ParticleSystem*>(c), a))
                {
                    list->push_back(States::fresh());
                    u->objectData[0].push_back(c);
                }
        }

        template <class States>
        void removeState(const std::vector<Component*>& systems, const std::string& text, const Address& a)
        {
            UndoData* u = Edit::beginChange(text, &undoRemoveState<States>, &redoRemoveState<States>);
            // All three parts are kept here: k tells undo where to insert the state and redo which
            // one to erase.
            keepAddress(*u, a, 3);
            u->objectData.resize(1);
            for (Component* c : systems)
            {
                auto* list = States::At::states(*static_cast<ParticleSystem*>(c), a);
                // Color or size lists can differ in length between the selected systems; one that
                // does not reach k is neither changed nor recorded.
                if (!list || a.k < 0 || std::size_t(a.k) >= list->size())
                    continue;
                // Must run before the erase, which destroys the state. Values are kept per system,
                // since state k may differ from one system to another.
                States::keep(*u, c, (*list)[std::size_t(a.k)]);
                u->objectData[0].push_back(c);
                list->erase(list->begin() + a.k);
            }
        }

        // The row's value callback calling a handler with the captured positions first.
        template <class R, class F>
        R* valueRow(R* row, F call)
        {
            // The auto parameter takes whatever value type the row reports, so one helper serves
            // bool, int, float, vector and color rows. The callable is copied into the row, so it
            // must not refer to locals of the function that builds the rows.
            row->setOnChange([call](Property*, auto value) { call(value); });
            return row;
        }

        Texture* warningIcon() { return MainWindow::loadEditorIcon("Other/warning.png"); }

        // The index of the chosen item is passed on as the modifier kind and cast to
        // ParticleModifierKind, so the items must stay in the order of that enumeration and their
        // number must match kindCount. An item moved here would add a different modifier than its
        // label says.
        const std::vector<std::string>& modifierMenu()
        {
            static const std::vector<std::string> items = {"Gravity modifier",   "Color modifier",
                                                            "Size modifier",      "Direction modifier",
                                                            "Rotation modifier",  "Speed modifier"};
            return items;
        }
    }

    ComponentEditor* newParticleSystemEditor() { return new ParticleSystemEditor(); }

    ParticleSystemEditor::ParticleSystemEditor() { setName("ParticleSystemEditor"); }

    // ---------------------------------------------------------------- snapshots

    std::string ParticleSystemEditor::serializeEmitter(ParticleEmitter* emitter)
    {
        // A null emitter still gives readable bytes: those of a default record.
        SParticleEmitter record;
        if (emitter)
            emitterToRecord(*emitter, record);
        // The result is raw bytes held in a std::string, which may contain zeros; take its length
        // from the string and do not treat it as C text.
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        BinarySerializer serializer;
        serializer.serialize(stream, &record, "");
        return stream.str();
    }

    void ParticleSystemEditor::deserializeEmitter(ParticleEmitter* emitter, std::string bytes)
    {
        // The bytes are read into a separate record first. If they cannot be parsed, the exception
        // leaves before the emitter has lost any modifier.
        SParticleEmitter record;
        BinarySerializer serializer;
        serializer.deserialize(std::string_view(bytes), &record, "");
        if (!emitter)
            return;
        // Clears the old modifiers so that those of the record do not join them. Removing index 0
        // works until the list is empty, as the rest move down each time.
        while (emitter->getModifierCount() > 0)
            emitter->removeModifier(0);
        emitterFromRecord(record, *emitter, ComponentLoadContext::fromEngine());
    }

    // Writes one character per modifier, '0' plus its kind: kinds 2, 0, 1 in the list give "201".
    // One character is enough while kinds stay within 0 to 9.
    std::string ParticleSystemEditor::modifierOrder(const ParticleEmitter* emitter)
    {
        std::string order;
        if (emitter)
            for (const auto& modifier : emitter->modifiers)
                order.push_back(char('0' + toInt(modifier->getKind())));
        return order;
    }

    void ParticleSystemEditor::applyModifierOrder(ParticleEmitter* emitter, const std::string& order)
    {
        if (!emitter)
            return;
        // Works on the emitter's own list by reference. The modifiers are moved between vectors,
        // not copied, so pointers to the modifier objects stay valid.
        auto& list = emitter->modifiers;
        std::vector<std::unique_ptr<ParticleModifier>> ordered;
        ordered.reserve(list.size());
        // For each digit the first remaining modifier of that kind moves over: the list 0, 1, 2
        // with the order "201" becomes 2, 0, 1. A digit without a match is skipped.
        for (const char digit : order)
        {
            const auto next = std::find_if(list.begin(), list.end(), [digit](const auto& modifier) {
                // A modifier already taken leaves a null pointer behind. The null test avoids
                // reading it, and it also makes duplicates work: with the order "11" the second
                // digit finds the second modifier of kind 1.
                return modifier && char('0' + toInt(modifier->getKind())) == digit;
            });
            if (next != list.end())
                ordered.push_back(std::move(*next));
        }
        // Modifiers that the order does not mention are added at the end in their present
        // sequence, so an incomplete order string loses none.
        for (auto& rest : list)
            if (rest)
                ordered.push_back(std::move(rest));
        list = std::move(ordered);
    }

    // ---------------------------------------------------------------- rows

    void ParticleSystemEditor::init(std::vector<Component*> list)
    {
        // The base has to run first, since it takes over the list and components is read right
        // after.
        ComponentEditor::init(std::move(list));
        // The rows take their values from the first component alone. With an empty selection, or a
        // first component of another type, no rows are added.
        auto* system = components.empty() ? nullptr : dynamic_cast<ParticleSystem*>(components.front());
        if (!system)
            return;

        // The row gets a copy of the current flag, and its callback goes to a handler that records
        // the step.
        addProperty(valueRow(new PropBool(this, "Cast shadows", system->getCastShadows()),
                             [this](bool v) { onChangeCastShadows(v); }));
        addProperty(valueRow(new PropBool(this, "Play at start", system->getPlayAtStart()),
                             [this](bool v) { onChangePlayAtStart(v); }));

        // Play and Stop act on the shown system alone, with no step.
        auto* play = new PropButton(this, "Play", "Play");
        // Looks the system up at the time of the click instead of capturing the pointer from when
        // the rows were built.
        play->setOnClick([this](Property*) {
            if (auto* shown = components.empty() ? nullptr : static_cast<ParticleSystem*>(components.front()))
                shown->play();
        });
        addProperty(play);
        auto* stop = new PropButton(this, "Stop", "Stop");
        stop->setOnClick([this](Property*) {
            // Stops the emitters one by one.
            if (auto* shown = components.empty() ? nullptr : static_cast<ParticleSystem*>(components.front()))
                for (int i = 0; i < shown->getEmitterCount(); ++i)
                    shown->getEmitter(i)->stop();
        });
        addProperty(stop);

        auto* emitters = new Property(this, "Emitters");
        emitters->setButtonText("+");
        emitters->setShowButton(true);
        emitters->setOnButtonClick([this](TreeNode*) { onAddEmitter(); });
        addProperty(emitters);
        // The loop index becomes the emitter's position in the handlers below this node. When
        // emitters are added or removed, the nodes have to be rebuilt, or their callbacks would
        // address the wrong emitter.
        for (int i = 0; i < system->getEmitterCount(); ++i)
            addEmitterNode(emitters, *system->getEmitter(i), i);
    }

    void ParticleSystemEditor::addEmitterNode(Property* emitters, ParticleEmitter& e, int i)
    {
        auto* node = new Property(this, std::to_string(i));
        // The item numbers 0 and 1 follow the order of the labels in the list, so a new label put
        // in front would shift both branches.
        node->setPopupMenu({"Clone", "Remove"}, [this, i](TreeNode*, int item) {
            if (item == 0)
                onCloneEmitter(i);
            else if (item == 1)
                onRemoveEmitter(i);
        });
        emitters->addChild(node);

        // The material: a drop sets emitter i of every system (no step); a click shows the material built with.
        const std::string materialName = e.material ? e.material->getName() : std::string();
        // The row shows the file name, while the full name is kept for the click handler.
        auto* material = new PropButton(this, "Material", e.material ? IO::getFileName(materialName) : "None");
        material->image = MainWindow::loadEditorIcon("Assets/material.png");
        material->setSupportedFormats({"material"});
        // Captures the position and not the emitter reference, which may be gone by the time
        // something is dropped.
        material->setOnDrop([this, i](TreeNode* target, TreeNode* dropped) {
            // Nodes dragged from trees other than the assets tree are ignored, since the path is
            // worked out for an asset node.
            if (!dropped || !dropped->tree || dropped->tree->name != "Assets")
                return;
            const std::string path = droppedAssetPath(dropped);
            if (IO::getFileExtension(path) != "material")
                return;
            // No rebuild follows a drop, so the label is changed by hand.
            static_cast<PropButton*>(target)->text = IO::getFileName(path);
            // Loaded once before the loop, so the selected systems share the same material object.
            Material* loaded = Material::load(Engine::getSingleton()->assetsPath, path);
            for (Component* c : components)
                if (ParticleEmitter* emitter = emitterAt(*static_cast<ParticleSystem*>(c), i))
                {
                    emitter->material = loaded;
                    // The remembered name belongs to a material that could not be found; with a
                    // new one assigned it no longer applies.
                    emitter->missingMaterialName.clear();
                }
        });
        // The name is captured by value, because the local string ends with this function while
        // the row lives on.
        material->setOnClick([materialName](Property*) {
            if (!materialName.empty() && assetsWindow)
                assetsWindow->focusOnFile(materialName);
        });
        node->addChild(material);

        auto add = [node](Property* row) { node->addChild(row); };
        auto combo = [this, &add](const std::string& label, std::vector<std::string> items, int current,
                                  void (ParticleSystemEditor::*handler)(int, int), int index) {
            auto* row = new PropComboBox(this, label, std::move(items));
            row->currentIndex = current;
            // The handler and index are captured by value. The add helper is used only while the
            // rows are built, so the outer lambda can hold it by reference.
            row->setOnChange([this, handler, index](Property*, int v) { (this->*handler)(index, v); });
            add(row);
        };
        // A value row of kind R calling handler(i, value).
        auto value = [this, &add, i](auto* row, auto handler) {
            // The stored callback puts the emitter position in front of the value, which gives all
            // emitter handlers the same (index, value) form.
            add(valueRow(row, [this, handler, i](auto v) { (this->*handler)(i, v); }));
        };
        using E = ParticleSystemEditor;

        // In these combos the item index is the int value of the enumeration, so the labels must
        // keep its order: "World" is item 1 and reaches the handler as 1.
        combo("Simulation space", {"Local", "World"}, toInt(e.getSimulationSpace()), &E::onChangeEmitterSimulationSpace, i);
        combo("Render type", {"Billboard", "3D"}, toInt(e.renderType), &E::onChangeEmitterRenderType, i);
        combo("Origin", {"Center", "Bottom"}, toInt(e.origin), &E::onChangeEmitterOrigin, i);
        combo("Shape", {"Point", "Sphere", "Box", "Circle"}, toInt(e.shape), &E::onChangeEmitterShape, i);
        value(new PropInt(this, "Emission count", int(e.emissionCount)), &E::onChangeEmissionCount);
        value(new PropFloat(this, "Emission rate", e.emissionRate), &E::onChangeEmissionRate);
        value(new PropInt(this, "Max particles", int(e.maxParticles)), &E::onChangeMaxParticles);
        value(new PropFloat(this, "Time scale", e.timeScale), &E::onChangeTimeScale);
        value(new PropFloat(this, "Duration", e.duration), &E::onChangeDuration);
        value(new PropFloat(this, "Start size min", e.startSizeMin), &E::onChangeStartSizeMin);
        value(new PropFloat(this, "Start size max", e.startSizeMax), &E::onChangeStartSizeMax);
        value(new PropFloat(this, "Life time min", e.lifeTimeMin), &E::onChangeLifeTimeMin);
        value(new PropFloat(this, "Life time max", e.lifeTimeMax), &E::onChangeLifeTimeMax);
        value(new PropFloat(this, "Start speed", e.startSpeed), &E::onChangeStartSpeed);
        // Start direction is shown without physics, friction and bounciness with it. Since the set
        // of rows depends on the flag, its handler refreshes the inspector.
        if (!e.enablePhysics)
            value(new PropVector3(this, "Start direction", e.startDirection), &E::onChangeStartDirection);
        value(new PropBool(this, "Enable physics", e.enablePhysics), &E::onChangeEnablePhysics);
        if (e.enablePhysics)
        {
            auto* info = new PropInfo(this, "", "Physics simulation will be enabled only in runtime");
            info->infoIcon = warningIcon();
            add(info);
            value(new PropFloat(this, "Friction", e.friction), &E::onChangeFriction);
            value(new PropFloat(this, "Bounciness", e.bounciness), &E::onChangeBounciness);
        }
        value(new PropBool(this, "Animated", e.animated), &E::onChangeAnimated);
        if (e.animated)
        {
            auto* grid = new PropVector2(this, "Grid size", e.animationGridSize);
            // Restricts the row to whole numbers, although the value stays a float vector.
            grid->isInteger = true;
            value(grid, &E::onChangeAnimationGridSize);
            combo("Time mode", {"Lifetime", "Speed", "FPS"}, toInt(e.animationTimeMode), &E::onChangeAnimationTimeMode,
                  i);
            // A frame rate plays a part in the Speed and FPS modes, so the row is left out for
            // Lifetime.
            if (e.animationTimeMode != ParticleAnimationTimeMode::Lifetime)
                value(new PropInt(this, "FPS", e.animationFps), &E::onChangeAnimationFps);
        }
        value(new PropBool(this, "Loop", e.loop), &E::onChangeLoop);
        // The warning needs both conditions, so a change to either the simulation space or the
        // physics flag has to update the rows.
        if (e.getSimulationSpace() == ParticleSimulationSpace::Local && e.enablePhysics)
        {
            auto* info = new PropInfo(this, "", "Physics simulation is not available in local space");
            info->infoIcon = warningIcon();
            add(info);
        }
        // Sphere and Circle get a radius, Box gets a size, and Point gets neither.
        if (e.shape == ParticleEmitterShape::Sphere || e.shape == ParticleEmitterShape::Circle)
            value(new PropFloat(this, "Radius", e.radius), &E::onChangeEmitterRadius);
        if (e.shape == ParticleEmitterShape::Box)
            value(new PropVector3(this, "Size", e.size), &E::onChangeEmitterSize);

        auto* modifiers = new Property(this, "Modifiers");
        modifiers->setButtonText("+");
        modifiers->setShowButton(true);
        // The position of the clicked menu item is handed over as the modifier kind.
        modifiers->setPopupMenu(modifierMenu(), [this, i](TreeNode*, int kind) { onAddModifier(i, kind); });
        add(modifiers);
        addModifierNodes(modifiers, e, i);
    }

    void ParticleSystemEditor::addModifierNodes(Property* modifiers, ParticleEmitter& emitter, int i)
    {
        using E = ParticleSystemEditor;
        // Both i and j are captured by the callbacks, so removing a modifier makes the positions
        // in the later nodes outdated until the rows are rebuilt.
        for (int j = 0; j < emitter.getModifierCount(); ++j)
        {
            ParticleModifier* modifier = emitter.getModifier(j);
            // The name decides which class the modifier is cast to below. Those casts are static,
            // so a name must belong to exactly the class used in its branch.
            const std::string name = modifier->getName();
            auto* node = new Property(this, name);
            node->setPopupMenu({"Remove"}, [this, i, j](TreeNode*, int item) {
                if (item == 0)
                    onRemoveModifier(i, j);
            });
            modifiers->addChild(node);

            auto add = [node](Property* row) { node->addChild(row); };
            // A value row calling handler(i, j, value).
            auto value = [this, &add, i, j](auto* row, auto handler) {
                add(valueRow(row, [this, handler, i, j](auto v) { (this->*handler)(i, j, v); }));
            };
            auto typeCombo = [this, &add, i, j](const std::string& label, std::vector<std::string> items,
                                                 ParticleModifierType type, void (E::*handler)(int, int, int)) {
                auto* row = new PropComboBox(this, label, std::move(items));
                row->currentIndex = toInt(type);
                // Combos report an int, the form in which the handlers record the type for undo.
                row->setOnChange([this, handler, i, j](Property*, int v) { (this->*handler)(i, j, v); });
                add(row);
            };
            // The order must match the int values of ParticleModifierType, as the item index is
            // converted straight to that type.
            const std::vector<std::string> types = {"Constant", "OnceAtStart", "RandomAtStart", "RandomTimed"};

            value(new PropFloat(this, "Start time", modifier->startTime), &E::onChangeModifierStartTime);
            if (name == ParticleModifierNames::gravity)
            {
                auto& m = static_cast<ParticleGravityModifier&>(*modifier);
                value(new PropFloat(this, "Damping", m.damping), &E::onChangeGravityModifierDamping);
                value(new PropVector3(this, "Gravity", m.gravity), &E::onChangeGravityModifierGravity);
            }
            else if (name == ParticleModifierNames::color)
            {
                auto& m = static_cast<ParticleColorModifier&>(*modifier);
                auto* states = new Property(this, "Color states");
                states->setButtonText("+");
                states->setShowButton(true);
                states->setOnButtonClick([this, i, j](TreeNode*) { onAddColorModifierColor(i, j); });
                add(states);
                // Each state gets its own node with its position k captured. Rows copy the values
                // out of the key, so they do not depend on the reference after the build.
                for (int k = 0; k < int(m.colorKeys.size()); ++k)
                {
                    const ParticleColorKey& key = m.colorKeys[std::size_t(k)];
                    auto* state = new Property(this, std::to_string(k));
                    state->setPopupMenu({"Remove"}, [this, i, j, k](TreeNode*, int item) {
                        if (item == 0)
                            onRemoveColorModifierColor(i, j, k);
                    });
                    states->addChild(state);
                    // A time of 0.125 is 12.5 percent and shows as 12; the stored time keeps its
                    // exact value until the row is edited.
                    auto* time = new PropInt(this, "Time (%)", timeToPercent(key.time));
                    // The range is set on the row. The conversion back to a fraction does not
                    // limit the value itself.
                    time->minValue = 0;
                    time->maxValue = 100;
                    state->addChild(valueRow(time, [this, i, j, k](int p) { onChangeColorModifierTime(i, j, k, p); }));
                    // Uses the same access type as the edit, so the color shown and the color
                    // written follow one conversion.
                    auto* color = new PropColorPicker(this, "Color", KeyColor{}(key));
                    state->addChild(valueRow(color, [this, i, j, k](Color c) { onChangeColorModifierColor(i, j, k, c); }));
                }
            }
            else if (name == ParticleModifierNames::size)
            {
                auto& m = static_cast<ParticleSizeModifier&>(*modifier);
                auto* states = new Property(this, "Size states");
                states->setButtonText("+");
                states->setShowButton(true);
                states->setOnButtonClick([this, i, j](TreeNode*) { onAddSizeModifierSize(i, j); });
                add(states);
                for (int k = 0; k < int(m.sizeKeys.size()); ++k)
                {
                    const ParticleSizeKey& key = m.sizeKeys[std::size_t(k)];
                    auto* state = new Property(this, std::to_string(k));
                    state->setPopupMenu({"Remove"}, [this, i, j, k](TreeNode*, int item) {
                        if (item == 0)
                            onRemoveSizeModifierSize(i, j, k);
                    });
                    states->addChild(state);
                    // Size states use the same percent form as color states: 0.5 shows as 50.
                    auto* time = new PropInt(this, "Time (%)", timeToPercent(key.time));
                    time->minValue = 0;
                    time->maxValue = 100;
                    state->addChild(valueRow(time, [this, i, j, k](int p) { onChangeSizeModifierTime(i, j, k, p); }));
                    state->addChild(valueRow(new PropFloat(this, "Size", key.size),
                                             [this, i, j, k](float s) { onChangeSizeModifierSize(i, j, k, s); }));
                }
            }
            else if (name == ParticleModifierNames::direction)
            {
                auto& m = static_cast<ParticleDirectionModifier&>(*modifier);
                // Types 0 and 1 use one constant direction, types 2 and 3 a random one between min
                // and max, and type 3 also needs the interval at which it changes.
                const int type = toInt(m.type);
                typeCombo("Direction type", types, m.type, &E::onChangeDirectionModifierType);
                if (type == 0 || type == 1)
                    value(new PropVector3(this, "Direction", m.constantDir), &E::onChangeDirectionModifierConstantDir);
                if (type == 2 || type == 3)
                {
                    value(new PropVector3(this, "Direction min", m.randomDirMin), &E::onChangeDirectionModifierRandomDirMin);
                    value(new PropVector3(this, "Direction max", m.randomDirMax), &E::onChangeDirectionModifierRandomDirMax);
                }
                if (type == 3)
                    value(new PropFloat(this, "Change interval", m.changeInterval),
                          &E::onChangeDirectionModifierChangeInterval);
            }
            else if (name == ParticleModifierNames::rotation)
            {
                auto& m = static_cast<ParticleRotationModifier&>(*modifier);
                const int type = toInt(m.type);
                std::vector<std::string> rotationTypes = types;
                // Rotation has one type more than the other modifiers. Appended last it gets index
                // 4, and the shared entries keep 0 to 3.
                rotationTypes.emplace_back("FromDirection");
                typeCombo("Rotation type", rotationTypes, m.type, &E::onChangeRotationModifierType);
                // With type 4 this is the single value row besides the type and start time:
                // neither the constant nor the random rows match.
                if (type == 4)
                    value(new PropVector3(this, "Offset rotation", m.offsetRot), &E::onChangeRotationModifierOffset);
                if (type == 0 || type == 1)
                    value(new PropVector3(this, "Rotation", m.constantRot), &E::onChangeRotationModifierConstantRot);
                if (type == 2 || type == 3)
                {
                    value(new PropVector3(this, "Rotation min", m.randomRotMin), &E::onChangeRotationModifierRandomRotMin);
                    value(new PropVector3(this, "Rotation max", m.randomRotMax), &E::onChangeRotationModifierRandomRotMax);
                }
                if (type == 3)
                    value(new PropFloat(this, "Change interval", m.changeInterval),
                          &E::onChangeRotationModifierChangeInterval);
            }
            else if (name == ParticleModifierNames::speed)
            {
                auto& m = static_cast<ParticleSpeedModifier&>(*modifier);
                // The rows follow the same split as for direction, with single floats in place of
                // vectors.
                const int type = toInt(m.type);
                typeCombo("Speed type", types, m.type, &E::onChangeSpeedModifierType);
                if (type == 0 || type == 1)
                    value(new PropFloat(this, "Speed", m.constantSpeed), &E::onChangeSpeedModifierConstantSpeed);
                if (type == 2 || type == 3)
                {
                    value(new PropFloat(this, "Speed min", m.randomSpeedMin), &E::onChangeSpeedModifierRandomSpeedMin);
                    value(new PropFloat(this, "Speed max", m.randomSpeedMax), &E::onChangeSpeedModifierRandomSpeedMax);
                }
                if (type == 3)
                    value(new PropFloat(this, "Change interval", m.changeInterval),
                          &E::onChangeSpeedModifierChangeInterval);
            }
        }
    }

    // ---------------------------------------------------------------- system flags

    void ParticleSystemEditor::onChangeCastShadows(bool value)
    {
        // This flag belongs to the system itself, so no address is needed. The reader supplies the
        // old value for undo and the writer applies the new one.
        recordChange<ParticleSystem>(
            "Change particle system cast shadows", value, [](const ParticleSystem& s) { return s.getCastShadows(); },
            [](ParticleSystem& s, bool v) { s.setCastShadows(v); });
    }

    void ParticleSystemEditor::onChangePlayAtStart(bool value)
    {
        recordChange<ParticleSystem>(
            "Change particle system play at start", value, [](const ParticleSystem& s) { return s.getPlayAtStart(); },
            [](ParticleSystem& s, bool v) { s.setPlayAtStart(v); });
    }

    // ---------------------------------------------------------------- emitter settings

    void ParticleSystemEditor::onChangeEmitterSimulationSpace(int index, int value)
    {
        // The braces fill the emitter part of the address; m and k stay -1. The update afterwards
        // shows or hides the warning about physics in local space.
        changeAt<AtEmitter>(components, "Change emitter simulation space", {index}, value, SimulationSpace{});
        updateEditor();
    }

    void ParticleSystemEditor::onChangeEmitterRenderType(int index, int value)
    {
        changeAt<AtEmitter>(components, "Change emitter render type", {index}, value,
                            EnumField<&ParticleEmitter::renderType, particleRenderTypeFromInt>{});
        updateEditor();
    }

    void ParticleSystemEditor::onChangeEmitterOrigin(int index, int value)
    {
        // No row depends on the origin, so the panel is not rebuilt here.
        changeAt<AtEmitter>(components, "Change emitter origin", {index}, value,
                            EnumField<&ParticleEmitter::origin, particleOriginFromInt>{});
    }

    void ParticleSystemEditor::onChangeEmitterShape(int index, int value)
    {
        // The shape decides whether a Radius or a Size row exists, hence the update that follows.
        changeAt<AtEmitter>(components, "Change emitter shape", {index}, value,
                            EnumField<&ParticleEmitter::shape, particleEmitterShapeFromInt>{});
        updateEditor();
    }

    void ParticleSystemEditor::onChangeEmitterRadius(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter radius", {index}, value, Field<&ParticleEmitter::radius>{});
    }

    void ParticleSystemEditor::onChangeEmitterSize(int index, glm::vec3 value)
    {
        changeAt<AtEmitter>(components, "Change emitter size", {index}, value, Field<&ParticleEmitter::size>{});
    }

    void ParticleSystemEditor::onChangeTimeScale(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter time scale", {index}, value, Field<&ParticleEmitter::timeScale>{});
    }

    void ParticleSystemEditor::onChangeEmissionRate(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter emission rate", {index}, value,
                            Field<&ParticleEmitter::emissionRate>{});
    }

    void ParticleSystemEditor::onChangeEmissionCount(int index, int value)
    {
        // Clamps the typed value at 0; the access type clamps too, so the value recorded for redo
        // is never negative.
        changeAt<AtEmitter>(components, "Change emitter emission count", {index}, std::max(value, 0), EmissionCount{});
    }

    void ParticleSystemEditor::onChangeDuration(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter duration", {index}, value, Field<&ParticleEmitter::duration>{});
    }

    void ParticleSystemEditor::onChangeMaxParticles(int index, int value)
    {
        // A negative limit becomes 0 before it is recorded, as for the emission count.
        changeAt<AtEmitter>(components, "Change emitter max particles", {index}, std::max(value, 0), MaxParticles{});
    }

    void ParticleSystemEditor::onChangeStartSizeMin(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter start size min", {index}, value,
                            Field<&ParticleEmitter::startSizeMin>{});
    }

    void ParticleSystemEditor::onChangeStartSizeMax(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter start size max", {index}, value,
                            Field<&ParticleEmitter::startSizeMax>{});
    }

    void ParticleSystemEditor::onChangeStartSpeed(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter start speed", {index}, value,
                            Field<&ParticleEmitter::startSpeed>{});
    }

    void ParticleSystemEditor::onChangeStartDirection(int index, glm::vec3 value)
    {
        changeAt<AtEmitter>(components, "Change emitter start direction", {index}, value,
                            Field<&ParticleEmitter::startDirection>{});
    }

    void ParticleSystemEditor::onChangeLifeTimeMin(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter life time min", {index}, value,
                            Field<&ParticleEmitter::lifeTimeMin>{});
    }

    void ParticleSystemEditor::onChangeLifeTimeMax(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter life time max", {index}, value,
                            Field<&ParticleEmitter::lifeTimeMax>{});
    }

    void ParticleSystemEditor::onChangeEnablePhysics(int index, bool value)
    {
        changeAt<AtEmitter>(components, "Change emitter enable physics", {index}, value,
                            Field<&ParticleEmitter::enablePhysics>{});
        // Switches between the direction row and the physics rows, which were chosen when the
        // panel was built.
        refreshCurrentInspector();
    }

    void ParticleSystemEditor::onChangeFriction(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter friction", {index}, value, Field<&ParticleEmitter::friction>{});
    }

    void ParticleSystemEditor::onChangeBounciness(int index, float value)
    {
        changeAt<AtEmitter>(components, "Change emitter bounciness", {index}, value,
                            Field<&ParticleEmitter::bounciness>{});
    }

    void ParticleSystemEditor::onChangeAnimated(int index, bool value)
    {
        changeAt<AtEmitter>(components, "Change emitter is animated", {index}, value, Field<&ParticleEmitter::animated>{});
        // The grid, time mode and FPS rows exist only for an animated emitter, so the panel has to
        // be built again.
        refreshCurrentInspector();
    }

    void ParticleSystemEditor::onChangeAnimationGridSize(int index, glm::vec2 value)
    {
        changeAt<AtEmitter>(components, "Change emitter animation grid size", {index}, value,
                            Field<&ParticleEmitter::animationGridSize>{});
    }

    void ParticleSystemEditor::onChangeAnimationTimeMode(int index, int value)
    {
        changeAt<AtEmitter>(components, "Change emitter animation time mode", {index}, value,
                            EnumField<&ParticleEmitter::animationTimeMode, particleAnimationTimeModeFromInt>{});
        // Needed because the FPS row appears or goes with the mode.
        refreshCurrentInspector();
    }

    void ParticleSystemEditor::onChangeAnimationFps(int index, int value)
    {
        // A plain int member: the old value goes to intData[1] and the new one to intData[2],
        // after the emitter position in intData[0].
        changeAt<AtEmitter>(components, "Change emitter animation fps", {index}, value,
                            Field<&ParticleEmitter::animationFps>{});
    }

    void ParticleSystemEditor::onChangeLoop(int index, bool value)
    {
        changeAt<AtEmitter>(components, "Change emitter is looped", {index}, value, Field<&ParticleEmitter::loop>{});
    }

    // ---------------------------------------------------------------- emitters

    void ParticleSystemEditor::onAddEmitter()
    {
        // No address is kept, as undo takes the last emitter off and redo appends a new one.
        UndoData* u = Edit::beginChange("Particle system add emitter", &undoAppendEmitter, &redoAddEmitter);
        u->objectData.resize(1);
        for (Component* c : components)
        {
            auto& system = *static_cast<ParticleSystem*>(c);
            system.addEmitter();
            // Runs after the append, so the restart includes the new emitter.
            restartWhenPlaying(system);
            u->objectData[0].push_back(c);
        }
        updateEditor();
    }

    void ParticleSystemEditor::onRemoveEmitter(int index)
    {
        // The order in the loop matters: snapshot and playing state are taken while the emitter is
        // still in the system, and the removal comes last.
        UndoData* u = Edit::beginChange("Particle system remove emitter", &undoRemoveEmitter, &redoRemoveEmitter);
        keepAddress(*u, {index}, 1);
        u->objectData.resize(1);
        // The reference stays usable through the loop, because keepSnapshot adds to the string
        // maps and not to the bool maps.
        auto& playing = Edit::values<bool>(*u, 1)[0];
        for (Component* c : components)
        {
            auto& system = *static_cast<ParticleSystem*>(c);
            ParticleEmitter* emitter = emitterAt(system, index);
            if (!emitter)
                continue;
            u->objectData[0].push_back(c);
            keepSnapshot(*u, c, *emitter);
            // Has to be asked before the removal: if the removed emitter was the only one playing,
            // the system would count as stopped afterwards and undo would not start it again.
            playing[c] = isPlaying(system);
            system.removeEmitter(index);
        }
        updateEditor();
    }

    void ParticleSystemEditor::onCloneEmitter(int index)
    {
        UndoData* u = Edit::beginChange("Particle system clone emitter", &undoAppendEmitter, &redoCloneEmitter);
        // Keeps the position of the source, which redo needs to copy again; undo does without it.
        keepAddress(*u, {index}, 1);
        u->objectData.resize(1);
        for (Component* c : components)
        {
            auto& system = *static_cast<ParticleSystem*>(c);
            // Checked here as well as in cloneEmitter, because a system that gains no copy must
            // not be listed, or undo would remove one of its own emitters.
            if (!emitterAt(system, index))
                continue;
            u->objectData[0].push_back(c);
            cloneEmitter(system, index);
        }
        updateEditor();
    }

    // ---------------------------------------------------------------- modifier values

    void ParticleSystemEditor::onChangeModifierStartTime(int e, int m, float value)
    {
        // Uses the base class as the target: the cast to ParticleModifier succeeds for modifiers
        // of all kinds, and the start time is a member of that base.
        changeAt<AtModifier<ParticleModifier>>(components, "Change modifier start time", {e, m}, value,
                                               Field<&ParticleModifier::startTime>{});
    }

    void ParticleSystemEditor::onChangeGravityModifierDamping(int e, int m, float value)
    {
        // In systems where modifier m is of another kind the lookup gives null, and they are left
        // out of the step.
        changeAt<AtModifier<ParticleGravityModifier>>(components, "Change gravity modifier damping", {e, m}, value,
                                                      Field<&ParticleGravityModifier::damping>{});
    }

    void ParticleSystemEditor::onChangeGravityModifierGravity(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleGravityModifier>>(components, "Change gravity modifier gravity", {e, m}, value,
                                                      Field<&ParticleGravityModifier::gravity>{});
    }

    void ParticleSystemEditor::onChangeColorModifierTime(int e, int m, int k, int percent)
    {
        // The percent is converted before it is recorded, so the step holds fractions: 25 is
        // stored as 0.25 in floatData, apart from the three address maps.
        changeAt<AtColorState>(components, "Change color modifier time", {e, m, k}, percentToTime(percent),
                               Field<&ParticleColorKey::time>{});
    }

    void ParticleSystemEditor::onChangeColorModifierColor(int e, int m, int k, Color value)
    {
        // V is Color here, while the state holds a vector; KeyColor converts on each read and
        // write, also during undo.
        changeAt<AtColorState>(components, "Change color modifier color", {e, m, k}, value, KeyColor{});
    }

    void ParticleSystemEditor::onChangeSizeModifierTime(int e, int m, int k, int percent)
    {
        changeAt<AtSizeState>(components, "Change size modifier time", {e, m, k}, percentToTime(percent),
                              Field<&ParticleSizeKey::time>{});
    }

    void ParticleSystemEditor::onChangeSizeModifierSize(int e, int m, int k, float value)
    {
        changeAt<AtSizeState>(components, "Change size modifier size", {e, m, k}, value, Field<&ParticleSizeKey::size>{});
    }

    void ParticleSystemEditor::onChangeDirectionModifierType(int e, int m, int type)
    {
        // An int edit at modifier depth: intData[0] and [1] hold the positions, [2] the old type
        // and [3] the new one. The rows that belong to the type are updated afterwards.
        changeAt<AtModifier<ParticleDirectionModifier>>(components, "Change direction modifier type", {e, m}, type,
                                                        TypeField<ParticleDirectionModifier>{});
        updateEditor();
    }

    void ParticleSystemEditor::onChangeDirectionModifierChangeInterval(int e, int m, float value)
    {
        changeAt<AtModifier<ParticleDirectionModifier>>(components, "Change direction modifier change interval", {e, m},
                                                        value, Field<&ParticleDirectionModifier::changeInterval>{});
    }

    void ParticleSystemEditor::onChangeDirectionModifierConstantDir(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleDirectionModifier>>(components, "Change direction modifier constant direction",
                                                        {e, m}, value, Field<&ParticleDirectionModifier::constantDir>{});
    }

    void ParticleSystemEditor::onChangeDirectionModifierRandomDirMin(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleDirectionModifier>>(components, "Change random direction min", {e, m}, value,
                                                        Field<&ParticleDirectionModifier::randomDirMin>{});
    }

    void ParticleSystemEditor::onChangeDirectionModifierRandomDirMax(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleDirectionModifier>>(components, "Change random direction max", {e, m}, value,
                                                        Field<&ParticleDirectionModifier::randomDirMax>{});
    }

    void ParticleSystemEditor::onChangeRotationModifierType(int e, int m, int type)
    {
        // The item index may be 4 here, the extra entry in the rotation list, which replaces the
        // constant or random rows with the offset row.
        changeAt<AtModifier<ParticleRotationModifier>>(components, "Change rotation modifier type", {e, m}, type,
                                                       TypeField<ParticleRotationModifier>{});
        updateEditor();
    }

    void ParticleSystemEditor::onChangeRotationModifierChangeInterval(int e, int m, float value)
    {
        changeAt<AtModifier<ParticleRotationModifier>>(components, "Change rotation modifier change interval", {e, m},
                                                       value, Field<&ParticleRotationModifier::changeInterval>{});
    }

    void ParticleSystemEditor::onChangeRotationModifierOffset(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleRotationModifier>>(components, "Change rotation modifier offset", {e, m}, value,
                                                       Field<&ParticleRotationModifier::offsetRot>{});
    }

    void ParticleSystemEditor::onChangeRotationModifierConstantRot(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleRotationModifier>>(components, "Change rotation modifier constant rotation", {e, m},
                                                       value, Field<&ParticleRotationModifier::constantRot>{});
    }

    void ParticleSystemEditor::onChangeRotationModifierRandomRotMin(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleRotationModifier>>(components, "Change rotation modifier random rotation min",
                                                       {e, m}, value, Field<&ParticleRotationModifier::randomRotMin>{});
    }

    void ParticleSystemEditor::onChangeRotationModifierRandomRotMax(int e, int m, glm::vec3 value)
    {
        changeAt<AtModifier<ParticleRotationModifier>>(components, "Change rotation modifier random rotation max",
                                                       {e, m}, value, Field<&ParticleRotationModifier::randomRotMax>{});
    }

    void ParticleSystemEditor::onChangeSpeedModifierType(int e, int m, int type)
    {
        // Switches between the constant, random and timed rows, so the panel is updated after the
        // step.
        changeAt<AtModifier<ParticleSpeedModifier>>(components, "Change speed modifier type", {e, m}, type,
                                                    TypeField<ParticleSpeedModifier>{});
        updateEditor();
    }

    void ParticleSystemEditor::onChangeSpeedModifierChangeInterval(int e, int m, float value)
    {
        changeAt<AtModifier<ParticleSpeedModifier>>(components, "Change speed modifier change interval", {e, m}, value,
                                                    Field<&ParticleSpeedModifier::changeInterval>{});
    }

    void ParticleSystemEditor::onChangeSpeedModifierConstantSpeed(int e, int m, float value)
    {
        changeAt<AtModifier<ParticleSpeedModifier>>(components, "Change speed modifier constant speed", {e, m}, value,
                                                    Field<&ParticleSpeedModifier::constantSpeed>{});
    }

    void ParticleSystemEditor::onChangeSpeedModifierRandomSpeedMin(int e, int m, float value)
    {
        changeAt<AtModifier<ParticleSpeedModifier>>(components, "Change speed modifier random speed min", {e, m}, value,
                                                    Field<&ParticleSpeedModifier::randomSpeedMin>{});
    }

    void ParticleSystemEditor::onChangeSpeedModifierRandomSpeedMax(int e, int m, float value)
    {
        changeAt<AtModifier<ParticleSpeedModifier>>(components, "Change speed modifier random speed max", {e, m}, value,
                                                    Field<&ParticleSpeedModifier::randomSpeedMax>{});
    }

    // ---------------------------------------------------------------- modifiers and states

    void ParticleSystemEditor::onAddModifier(int e, int kind)
    {
        // Refuses indexes outside 0 to 5 before a step is opened, so neither an invalid cast nor
        // an empty step results.
        if (kind < 0 || kind >= kindCount)
            return;
        UndoData* u = Edit::beginChange("Add emitter modifier", &undoAddModifier, &redoAddModifier);
        // The second part carries the kind for redoAddModifier; undo needs the emitter position
        // alone.
        keepAddress(*u, {e, kind}, 2);
        u->objectData.resize(1);
        for (Component* c : components)
            if (ParticleEmitter* emitter = emitterAt(*static_cast<ParticleSystem*>(c), e))
            {
                emitter->addModifier(ParticleModifierKind(kind));
                u->objectData[0].push_back(c);
            }
        updateEditor();
    }

    void ParticleSystemEditor::onRemoveModifier(int e, int m)
    {
        UndoData* u = Edit::beginChange("Remove emitter modifier", &undoRemoveModifier, &redoRemoveModifier);
        keepAddress(*u, {e, m}, 2);
        u->objectData.resize(1);
        for (Component* c : components)
        {
            ParticleEmitter* emitter = emitterAt(*static_cast<ParticleSystem*>(c), e);
            // Systems without a modifier at m are skipped before anything is recorded. Otherwise
            // undo would rebuild an emitter that this step never changed.
            if (!emitter || !emitter->getModifier(m))
                continue;
            u->objectData[0].push_back(c);
            // Saves the complete emitter, not just the modifier, since undo reads the whole of it
            // back. It must come before the removal, so that both the bytes and the order string
            // still include modifier m.
            keepSnapshot(*u, c, *emitter);
            emitter->removeModifier(m);
        }
        updateEditor();
    }

    void ParticleSystemEditor::onAddColorModifierColor(int e, int m)
    {
        // The state position stays -1, because an added state goes to the end of the list.
        addState<ColorStates>(components, "Add color modifier state", {e, m});
        updateEditor();
    }

    void ParticleSystemEditor::onRemoveColorModifierColor(int e, int m, int k)
    {
        // Undo puts the state back at k with the time and color it had in each system. The update
        // then renumbers the state nodes, whose callbacks hold positions.
        removeState<ColorStates>(components, "Remove color modifier state", {e, m, k});
        updateEditor();
    }

    void ParticleSystemEditor::onAddSizeModifierSize(int e, int m)
    {
        addState<SizeStates>(components, "Add size modifier state", {e, m});
        updateEditor();
    }

    void ParticleSystemEditor::onRemoveSizeModifierSize(int e, int m, int k)
    {
        // Works as for color states, with time and size kept in two float maps.
        removeState<SizeStates>(components, "Remove size modifier state", {e, m, k});
        updateEditor();
    }
}
