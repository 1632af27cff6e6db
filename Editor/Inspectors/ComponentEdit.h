#pragma once

// The undoable change of every inspector row (see ComponentEditor.h for how an
// inspector uses it). Included by inspector sources only.

#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Assets/MaterialUniform.h"
#include "Inspectors/ComponentEditor.h"
#include "Widgets/Property.h"
#include "Widgets/Undo.h"

namespace GX::Edit
{
    // The record's list for a value type and how the value is stored in it.
    template <class V, class = void>
    struct ValueList;

    // The lists whose stored type is the value type itself.
    template <class V, auto Member>
    struct SameList
    {
        using Stored = V;
        static auto& of(UndoData& u) { return u.*Member; }
        static const Stored& store(const V& v) { return v; }
        static const V& load(const Stored& s) { return s; }
    };

    template <> struct ValueList<float> : SameList<float, &UndoData::floatData> {};
    template <> struct ValueList<int> : SameList<int, &UndoData::intData> {};
    template <> struct ValueList<bool> : SameList<bool, &UndoData::boolData> {};
    template <> struct ValueList<std::string> : SameList<std::string, &UndoData::stringData> {};
    template <> struct ValueList<glm::vec2> : SameList<glm::vec2, &UndoData::vec2Data> {};
    template <> struct ValueList<glm::vec3> : SameList<glm::vec3, &UndoData::vec3Data> {};
    template <> struct ValueList<glm::vec4> : SameList<glm::vec4, &UndoData::vec4Data> {};
    template <> struct ValueList<glm::quat> : SameList<glm::quat, &UndoData::quatData> {};
    template <> struct ValueList<glm::mat4> : SameList<glm::mat4, &UndoData::matrixData> {};
    template <> struct ValueList<void*> : SameList<void*, &UndoData::pointerData> {};

    // A colour row's value from an engine colour vector (r, g, b, a), and back.
    inline Color toColor(const glm::vec4& v) { return Color(v.x, v.y, v.z, v.w); }
    inline glm::vec4 toVec4(const Color& c) { return glm::vec4(c.r, c.g, c.b, c.a); }

    // Colours go into vec4Data as (r, g, b, a).
    template <>
    struct ValueList<Color>
    {
        using Stored = glm::vec4;
        static auto& of(UndoData& u) { return u.vec4Data; }
        static Stored store(const Color& c) { return toVec4(c); }
        static Color load(const Stored& s) { return toColor(s); }
    };

    // Enumerations go into intData as their stored int.
    template <class V>
    struct ValueList<V, std::enable_if_t<std::is_enum_v<V>>>
    {
        using Stored = int;
        static auto& of(UndoData& u) { return u.intData; }
        static Stored store(const V& v) { return static_cast<int>(v); }
        static V load(const Stored& s) { return static_cast<V>(s); }
    };

    // The record's list for V, sized to `maps` maps (2: map 0 old, map 1 new; 2 x n for n values per target).
    template <class V>
    auto& values(UndoData& u, std::size_t maps = 2)
    {
        auto& list = ValueList<V>::of(u);
        list.resize(maps);
        return list;
    }

    // The target behind a record key (keys are the targets' Base addresses).
    template <class Base, class C>
    C& target(void* key)
    {
        return *static_cast<C*>(static_cast<Base*>(key));
    }

    template <class Base>
    void* keyOf(Base* target)
    {
        return static_cast<void*>(target);
    }

    // What an undo or redo action does after applying its map: by default it refreshes the current inspector.
    struct RefreshInspector
    {
        void operator()() const { refreshCurrentInspector(); }
    };

    // An undo or redo action: applies map `Index` of V's list with Apply, then runs After.
    template <class Base, class C, class V, class Apply, std::size_t Index, class After = RefreshInspector>
    void applyMap(UndoData* u)
    {
        auto& list = ValueList<V>::of(*u);
        if (list.size() > Index)
            for (const auto& [key, stored] : list[Index])
                Apply{}(target<Base, C>(key), ValueList<V>::load(stored));
        After{}();
    }

    // A new step whose undo and redo actions are plain functions (they capture nothing by construction).
    inline UndoData* beginChange(const std::string& text, void (*undo)(UndoData*), void (*redo)(UndoData*))
    {
        UndoData* u = Undo::addUndo(text);
        u->undoAction = undo;
        u->redoAction = redo;
        return u;
    }

    // A step whose undo and redo apply map 0 / map 1 of V's list with Apply; the handler fills the maps
    // itself (values<V>), for changes whose new value differs per target.
    template <class Base, class C, class V, class After = RefreshInspector, class Apply>
    UndoData* beginChange(const std::string& text, Apply)
    {
        static_assert(std::is_empty_v<Apply> && std::is_default_constructible_v<Apply>,
                      "the apply function must be a captureless lambda: undo and redo rebuild it from its type");
        return beginChange(text, &applyMap<Base, C, V, Apply, 0, After>, &applyMap<Base, C, V, Apply, 1, After>);
    }

    // The undoable change over a list of targets (components, game objects): one step, map 0 = read(t),
    // map 1 = value per target, apply(t, value) in list order. The caller refreshes rows when needed.
    // Undo and redo end with After (by default the current inspector's refresh).
    template <class Base, class C, class V, class After = RefreshInspector, class Read, class Apply>
    UndoData* change(const std::vector<Base*>& targets, const std::string& text, const V& value, Read read, Apply apply)
    {
        UndoData* u = beginChange<Base, C, V, After>(text, apply);
        auto& list = values<V>(*u);
        const auto stored = ValueList<V>::store(value);
        for (Base* base : targets)
        {
            if (!base)
                continue;
            void* key = keyOf(base);
            C& t = target<Base, C>(key);
            list[0].insert_or_assign(key, ValueList<V>::store(read(t)));
            list[1].insert_or_assign(key, stored);
            apply(t, value);
        }
        return u;
    }

    // Appends a row of kind R (a value row whose constructor takes owner, label and value) showing `value`,
    // whose change calls the inspector's handler.
    template <class R, class E, class V, class Shown>
    R* addRow(E* editor, const std::string& label, const Shown& value, void (E::*handler)(Property*, V))
    {
        auto* row = new R(editor, label, value);
        row->setOnChange([editor, handler](Property* r, V v) { (editor->*handler)(r, v); });
        editor->addProperty(row);
        return row;
    }

    // A step over one entry of a list (a wheel, a clip entry) keeps the entry's position once, in map 0 of
    // intData under the null key; keptIndex reads it back (-1 when the record has none).
    inline void keepIndex(UndoData& u, int index)
    {
        if (u.intData.empty())
            u.intData.resize(1);
        u.intData[0][nullptr] = index;
    }
    inline int keptIndex(const UndoData& u)
    {
        if (u.intData.empty())
            return -1;
        const auto it = u.intData[0].find(nullptr);
        return it == u.intData[0].end() ? -1 : it->second;
    }

    // Replaces map 1 by each target's value as applied (read back), for the handlers that record the applied value.
    template <class Base, class C, class V, class Read>
    void keepApplied(UndoData& u, Read read)
    {
        auto& list = ValueList<V>::of(u);
        if (list.size() > 1)
            for (auto& [key, stored] : list[1])
                stored = ValueList<V>::store(read(target<Base, C>(key)));
    }
}

namespace GX
{
    template <class C, class V, class Read, class Apply>
    UndoData* ComponentEditor::recordChange(const std::string& text, const V& value, Read read, Apply apply, Rows rows)
    {
        UndoData* u = Edit::change<Component, C>(components, text, value, read, apply);
        if (rows == Rows::Rebuild)
            updateEditor();
        return u;
    }
}
