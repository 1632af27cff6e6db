#pragma once

// The texture slots of the UI inspectors (button, image, text input): a row
// with a thumbnail that takes image files from the asset browser, empties on
// Delete and shows its texture in the asset browser when clicked. A drop or a
// clear is one step over every edited component; the record keeps each
// component's textures by location and name (maps 0 and 1 the old, 2 and 3
// the dropped one), and undo and redo load them again.
//
// A slot is named by a type with two static functions:
//
//   struct ImageTexture
//   {
//       static Texture* get(const Component& c);   // the component's texture in this slot
//       static void set(Component& c, Texture* t);
//   };
//
//   TextureSlots::addRow(this, "Texture", first.getTexture(), drop, clear, textureOf);
//   TextureSlots::drop<ImageTexture>(components, "Change image texture", row, dropped);

#include <functional>
#include <string>
#include <vector>

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Inspectors/ComponentEdit.h"
#include "UI/Button.h"
#include "Widgets/Property.h"
#include "Windows/AssetsWindow.h"

namespace GX::TextureSlots
{
    // A slot's texture as the slots load it: no mip maps, uncompressed, not persistent; null for an empty
    // location or name or an unreadable file.
    inline Texture* load(const std::string& location, const std::string& name)
    {
        if (location.empty() || name.empty())
            return nullptr;
        return Texture::load(location, name, false, Texture::CompressionNone, false, true);
    }

    // Undo and redo: each recorded component's slot from map `Location` and map `Name`.
    template <class Slot, std::size_t Location, std::size_t Name>
    void apply(UndoData* u)
    {
        if (u->stringData.size() > Name)
            for (const auto& [key, location] : u->stringData[Location])
            {
                const auto name = u->stringData[Name].find(key);
                Slot::set(*static_cast<Component*>(key),
                          name == u->stringData[Name].end() ? nullptr : load(location, name->second));
            }
        refreshCurrentInspector();
    }

    // Redo of a clear: the slot of every recorded component empties.
    template <class Slot>
    void empty(UndoData* u)
    {
        if (!u->stringData.empty())
            for (const auto& entry : u->stringData[0])
                Slot::set(*static_cast<Component*>(entry.first), nullptr);
        refreshCurrentInspector();
    }

    template <class Slot>
    void recordOld(UndoData& u, const std::vector<Component*>& targets)
    {
        for (Component* target : targets)
        {
            const Texture* old = Slot::get(*target);
            u.stringData[0][target] = old ? old->getLocation() : std::string();
            u.stringData[1][target] = old ? old->getName() : std::string();
        }
    }

    // A dropped image node: loaded once, shown in the row, set on every target as one step `text`.
    template <class Slot>
    void drop(const std::vector<Component*>& targets, const std::string& text, TreeNode* row, TreeNode* dropped)
    {
        if (!dropped)
            return;
        const std::string& assets = Engine::getSingleton()->assetsPath;
        const std::string path = droppedAssetPath(dropped);
        Texture* texture = load(assets, path);
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = texture;
        UndoData* u = Edit::beginChange(text, &apply<Slot, 0, 1>, &apply<Slot, 2, 3>);
        u->stringData.resize(4);
        recordOld<Slot>(*u, targets);
        for (Component* target : targets)
        {
            u->stringData[2][target] = assets;
            u->stringData[3][target] = path;
            Slot::set(*target, texture);
        }
    }

    // Delete on the row: every target's slot empties as one step `text` (also when all were empty).
    template <class Slot>
    void clear(const std::vector<Component*>& targets, const std::string& text, Property* row)
    {
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = nullptr;
        UndoData* u = Edit::beginChange(text, &apply<Slot, 0, 1>, &empty<Slot>);
        u->stringData.resize(2);
        recordOld<Slot>(*u, targets);
        for (Component* target : targets)
            Slot::set(*target, nullptr);
    }

    // Appends a slot row showing `shown`: image files only; a drop calls onDrop(row, node), Delete
    // onClear(row); a click selects in the asset browser the texture that `textureOf` finds in the editor's
    // first component at that moment (nothing when none).
    inline PropSampler* addRow(ComponentEditor* editor, const std::string& label, Texture* shown,
                               std::function<void(TreeNode*, TreeNode*)> onDrop, std::function<void(Property*)> onClear,
                               std::function<const Texture*(const Component&)> textureOf)
    {
        auto* row = new PropSampler(editor, label, shown);
        row->setSupportedFormats(imageFileExtensions);
        row->setOnDrop(std::move(onDrop));
        row->setOnDelete(std::move(onClear));
        Component* first = editor->components.empty() ? nullptr : editor->components.front();
        row->setOnClick([first, textureOf = std::move(textureOf)](Property*) {
            const Texture* texture = first && textureOf ? textureOf(*first) : nullptr;
            if (texture && assetsWindow)
                assetsWindow->focusOnFile(texture->getName());
        });
        editor->addProperty(row);
        return row;
    }

    // The slot of one state's texture of an element with looks (a button, a text input).
    template <class C, StateLooks::Slot S>
    struct LookTexture
    {
        static Texture* get(const Component& c) { return static_cast<const C&>(c).getLooks().textures[S]; }
        static void set(Component& c, Texture* t) { static_cast<C&>(c).getLooks().textures[S] = t; }
    };

    // The state's texture in an element with looks, for addRow's click.
    template <class C>
    std::function<const Texture*(const Component&)> lookTextureOf(StateLooks::Slot slot)
    {
        return [slot](const Component& c) { return static_cast<const C&>(c).getLooks().textures[slot]; };
    }

    // Read and apply of a colour step over one of the looks' colours (the elements' colour rows).
    template <class C, glm::vec4 StateLooks::*Member>
    struct LookColor
    {
        Color operator()(const C& c) const { return Edit::toColor(c.getLooks().*Member); }
        void operator()(C& c, const Color& v) const { c.getLooks().*Member = Edit::toVec4(v); }
    };
}
