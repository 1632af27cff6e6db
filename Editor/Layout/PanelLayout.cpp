/*
 * Keeps a binary tree of screen areas whose leaves hold tabbed windows, and draws it with Dear
 * ImGui. layout gives the nodes their rectangles, drawHost draws tab bars and splitters from them,
 * and begin and end wrap each window, placing a docked one in its leaf and skipping it when its
 * tab is not in front. begin also records which windows are in use, and tab bars show only those.
 * Windows are matched by the key from keyOf throughout. The tree is saved as text in the ImGui
 * settings.
 */
#include "Layout/PanelLayout.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace GX
{
    namespace
    {
        const char* const tabPayload = "NORVA_PANEL_TAB";

        // True when the two parts lie side by side, so that the split runs along x; otherwise they
        // are stacked along y.
        bool horizontal(PanelLayout::Side side)
        {
            return side == PanelLayout::Side::Left || side == PanelLayout::Side::Right;
        }

        // The part of a window name shown as its label (before "##").
        std::string label(const std::string& name)
        {
            // Also cuts at "###", since that begins with "##": "Assets (3)###assets" gives "Assets
            // (3)".
            const std::size_t hashes = name.find("##");
            return hashes == std::string::npos ? name : name.substr(0, hashes);
        }
    }

    std::string PanelLayout::keyOf(const std::string& window)
    {
        // A name with "###" keeps its identity while the text before it changes (Dear ImGui's rule).
        const std::size_t id = window.find("###");
        // "Assets (3)###assets" becomes "###assets", while "Scene##2" stays whole. Applying it to
        // a key gives the same key, so the methods here accept either a full name or a key.
        return id == std::string::npos ? window : window.substr(id);
    }

    std::string PanelLayout::tabLabel(const std::string& key) const
    {
        // Tabs store keys, and a "###" key has no readable text of its own. The title comes from
        // the latest begin call for that window.
        const auto title = titles.find(key);
        return label(title == titles.end() ? key : title->second);
    }

    PanelLayout& PanelLayout::main()
    {
        static PanelLayout layout;
        return layout;
    }

    void PanelLayout::reset()
    {
        // Leaves one empty leaf. The old nodes are destroyed, so Node pointers obtained earlier
        // become invalid.
        root = std::make_unique<Node>();
    }

    // Turns a leaf into a split and returns its two new leaves: first is the new part on the given
    // side, second the remainder. The fraction is the share of the side part, whichever side that
    // is. A null node or one already split gives two nulls and changes nothing.
    std::pair<PanelLayout::Node*, PanelLayout::Node*> PanelLayout::split(Node* leaf, Side side, float fraction)
    {
        if (leaf == nullptr || leaf->isSplit)
            return {nullptr, nullptr};
        leaf->isSplit = true;
        leaf->side = side;
        leaf->fraction = std::clamp(fraction, 0.0f, 1.0f);
        leaf->first = std::make_unique<Node>();
        leaf->second = std::make_unique<Node>();
        leaf->first->parent = leaf;
        leaf->second->parent = leaf;
        // The tabs stay with the remainder.
        leaf->second->tabs.swap(leaf->tabs);
        // The selection and the pending request move with the tabs, because the selection is an
        // index into that list.
        leaf->second->selected = leaf->selected;
        leaf->second->wanted.swap(leaf->wanted);
        leaf->selected = 0;
        return {leaf->first.get(), leaf->second.get()};
    }

    void PanelLayout::removeTab(const std::string& name)
    {
        const std::string window = keyOf(name);
        Node* leaf = findLeaf(window);
        if (leaf == nullptr)
            return;
        const auto at = std::find(leaf->tabs.begin(), leaf->tabs.end(), window);
        const int index = int(at - leaf->tabs.begin());
        leaf->tabs.erase(at);
        if (leaf->wanted == window)
            leaf->wanted.clear();
        // Keeps the selection on the same tab when an earlier one goes: with A, B, C and C
        // selected (2), removing A gives 1, still C. If the selected tab itself goes, its right
        // neighbour takes over the index, or the left one when it was last.
        if (leaf->selected > index || leaf->selected >= int(leaf->tabs.size()))
            leaf->selected = std::max(0, leaf->selected - 1);
    }

    void PanelLayout::dock(const std::string& window, Node* leaf)
    {
        if (leaf == nullptr || leaf->isSplit)
            return;
        // Removing first keeps a window in one leaf at most, and docking it again in the same leaf
        // moves it to the end. The selection is not moved to the new tab; callers do that
        // themselves.
        removeTab(window);
        leaf->tabs.push_back(keyOf(window));
    }

    PanelLayout::Node* PanelLayout::findLeaf(const std::string& name) const
    {
        const std::string window = keyOf(name);
        // Depth first, with the first part before the second. A std::function is used so that the
        // lambda can call itself.
        std::function<Node*(Node*)> find = [&](Node* node) -> Node* {
            if (node == nullptr)
                return nullptr;
            if (!node->isSplit)
                return std::find(node->tabs.begin(), node->tabs.end(), window) != node->tabs.end() ? node : nullptr;
            if (Node* found = find(node->first.get()))
                return found;
            return find(node->second.get());
        };
        return find(root.get());
    }

    bool PanelLayout::selectTab(const std::string& name)
    {
        const std::string window = keyOf(name);
        Node* leaf = findLeaf(window);
        if (leaf == nullptr)
            return false;
        leaf->selected = int(std::find(leaf->tabs.begin(), leaf->tabs.end(), window) - leaf->tabs.begin());
        // If the window has not been begun lately, drawTabBar would move the selection to a live
        // tab. The request is therefore kept in wanted until the window appears.
        leaf->wanted = alive(window) ? std::string() : window;
        return true;
    }

    std::string PanelLayout::selectedTab(const std::string& window) const
    {
        const Node* leaf = findLeaf(window);
        if (leaf == nullptr || leaf->tabs.empty())
            return {};
        // The stored index is clamped because it can lie past the end, for example after parse,
        // which does not check it against the number of tabs.
        return leaf->tabs[std::size_t(std::clamp(leaf->selected, 0, int(leaf->tabs.size()) - 1))];
    }

    bool PanelLayout::tabRect(const std::string& name, ImVec2& min, ImVec2& max) const
    {
        const std::string window = keyOf(name);
        const Node* leaf = findLeaf(window);
        if (leaf == nullptr)
            return false;
        const std::size_t i = std::size_t(std::find(leaf->tabs.begin(), leaf->tabs.end(), window) - leaf->tabs.begin());
        // drawTabBar leaves an empty rectangle for a tab it did not draw, and a tab docked since
        // the last draw may have no entry yet. In both cases min and max stay untouched.
        if (i >= leaf->tabRects.size() || leaf->tabRects[i].second.x <= leaf->tabRects[i].first.x)
            return false;
        min = leaf->tabRects[i].first;
        max = leaf->tabRects[i].second;
        return true;
    }

    float PanelLayout::tabBarHeight()
    {
        // The fixed height stands in when there is no ImGui context, as GetFrameHeight needs one.
        return ImGui::GetCurrentContext() ? ImGui::GetFrameHeight() : 20.0f;
    }

    ImVec2 PanelLayout::contentMin(const Node* leaf)
    {
        // In a leaf shorter than the tab bar the content starts at the bottom edge, not below it.
        return ImVec2(leaf->min.x, std::min(leaf->max.y, leaf->min.y + tabBarHeight()));
    }

    void PanelLayout::layout(ImVec2 min, ImVec2 size)
    {
        if (root)
            layoutNode(root.get(), min, ImVec2(min.x + size.x, min.y + size.y));
    }

    // Stores the rectangle and divides it among the children recursively. Nodes keep their
    // rectangles until the next layout, and the drawing code and begin read them from there.
    void PanelLayout::layoutNode(Node* node, ImVec2 min, ImVec2 max)
    {
        node->min = min;
        node->max = max;
        if (!node->isSplit)
            return;
        const float half = splitterThickness * 0.5f;
        const bool across = horizontal(node->side);
        const float from = across ? min.x : min.y;
        const float to = across ? max.x : max.y;
        const float length = to - from;
        // The side part lies at the left or top for Left / Up, else at the right or bottom.
        const bool sideFirst = node->side == Side::Left || node->side == Side::Up;
        // The fraction is measured from the side part's own edge. Over a length of 1000 with
        // fraction 0.25, the border is at 250 for Left and at 750 for Right.
        const float border = sideFirst ? from + length * node->fraction : to - length * node->fraction;
        ImVec2 aMax = max, bMin = min;
        if (across)
        {
            // Each part gives up half the splitter's thickness, which leaves the gap where
            // drawNode puts the splitter.
            aMax.x = border - half;
            bMin.x = border + half;
        }
        else
        {
            aMax.y = border - half;
            bMin.y = border + half;
        }
        // low is the left or top part on screen. For Right and Down that is the remainder, so
        // first and second trade places.
        Node* low = sideFirst ? node->first.get() : node->second.get();
        Node* high = sideFirst ? node->second.get() : node->first.get();
        layoutNode(low, min, aMax);
        layoutNode(high, bMin, max);
    }

    bool PanelLayout::alive(const std::string& name) const
    {
        const std::string window = keyOf(name);
        // Both lists are needed: during a frame seenNow holds only the windows begun so far, and
        // seenBefore covers those that come later. A window that is no longer begun drops out
        // after the lists have turned over.
        return std::find(seenBefore.begin(), seenBefore.end(), window) != seenBefore.end() ||
               std::find(seenNow.begin(), seenNow.end(), window) != seenNow.end();
    }

    void PanelLayout::drawHost()
    {
        if (!root)
            return;
        int index = 0;
        drawNode(root.get(), index);
    }

    void PanelLayout::drawNode(Node* node, int& index)
    {
        // Numbers the nodes in drawing order, splits included, so each tab bar and splitter gets
        // an ImGui id of its own.
        const int id = index++;
        if (!node->isSplit)
        {
            drawTabBar(node, id);
            return;
        }
        drawNode(node->first.get(), index);
        drawNode(node->second.get(), index);

        // The splitter between the two parts.
        const bool across = horizontal(node->side);
        const bool sideFirst = node->side == Side::Left || node->side == Side::Up;
        const Node* low = sideFirst ? node->first.get() : node->second.get();
        ImVec2 min, size;
        if (across)
        {
            // The gap begins where the low part ends and spans the node's full height.
            min = ImVec2(low->max.x, node->min.y);
            size = ImVec2(splitterThickness, node->max.y - node->min.y);
        }
        else
        {
            min = ImVec2(node->min.x, low->max.y);
            size = ImVec2(node->max.x - node->min.x, splitterThickness);
        }
        if (size.x <= 0 || size.y <= 0)
            return;
        ImGui::SetCursorScreenPos(min);
        ImGui::PushID(id);
        ImGui::InvisibleButton("##splitter", size);
        ImGui::PopID();
        // The active test keeps the resize cursor while a fast drag leaves the thin strip.
        if (ImGui::IsItemHovered() || ImGui::IsItemActive())
            ImGui::SetMouseCursor(across ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
        if (ImGui::IsItemActive())
        {
            const ImVec2 delta = ImGui::GetIO().MouseDelta;
            const float length = across ? node->max.x - node->min.x : node->max.y - node->min.y;
            if (length > 0)
            {
                const float moved = (across ? delta.x : delta.y) / length;
                // Moving right or down grows a Left or Up part but shrinks a Right or Down one,
                // hence the sign. In a node 1000 wide, a move of 50 to the right takes 0.25 to
                // 0.30 for Left and to 0.20 for Right. The limits keep some room for both parts.
                node->fraction = std::clamp(node->fraction + (sideFirst ? moved : -moved), 0.02f, 0.98f);
                // Laid out again at once, so that windows begun later in this frame already get
                // the new size. The tab bars below this node are drawn by now and follow in the
                // next frame.
                layoutNode(node, node->min, node->max);
            }
        }
    }

    void PanelLayout::drawTabBar(Node* leaf, int index)
    {
        const float height = tabBarHeight();
        const ImVec2 barMin = leaf->min;
        const ImVec2 barMax(leaf->max.x, std::min(leaf->max.y, leaf->min.y + height));
        if (barMax.x <= barMin.x || barMax.y <= barMin.y)
            return;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(barMin, barMax, ImGui::GetColorU32(ImGuiCol_TitleBg));

        // A tab asked for before its window was drawn comes forward once it is; meanwhile the selected tab
        // must be one whose window is drawn.
        if (!leaf->wanted.empty() && alive(leaf->wanted))
        {
            const auto it = std::find(leaf->tabs.begin(), leaf->tabs.end(), leaf->wanted);
            if (it != leaf->tabs.end())
                leaf->selected = int(it - leaf->tabs.begin());
            leaf->wanted.clear();
        }
        // Falls back to the first live tab. When none is live, as before the first windows are
        // begun, the index is left alone and a loaded selection survives.
        if (leaf->selected >= int(leaf->tabs.size()) ||
            (!leaf->tabs.empty() && !alive(leaf->tabs[std::size_t(leaf->selected)])))
            for (int i = 0; i < int(leaf->tabs.size()); ++i)
                if (alive(leaf->tabs[std::size_t(i)]))
                {
                    leaf->selected = i;
                    break;
                }

        ImGui::PushID(index);
        ImGui::SetCursorScreenPos(barMin);
        // Sized to match the tabs by index; tabs skipped below keep the empty rectangle that
        // tabRect rejects.
        leaf->tabRects.assign(leaf->tabs.size(), {ImVec2(0, 0), ImVec2(0, 0)});
        std::string dragged;
        for (int i = 0; i < int(leaf->tabs.size()); ++i)
        {
            const std::string& name = leaf->tabs[std::size_t(i)];
            if (!alive(name))
                continue;
            const bool selected = i == leaf->selected;
            ImGui::PushID(name.c_str());
            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(selected ? ImGuiCol_TabActive : ImGuiCol_Tab));
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetColorU32(ImGuiCol_TabHovered));
            ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
            if (ImGui::Button(tabLabel(name).c_str()))
            {
                leaf->selected = i;
                leaf->wanted.clear();
            }
            leaf->tabRects[std::size_t(i)] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
            if (ImGui::BeginDragDropSource())
            {
                // The extra byte carries the terminating zero, since the receiving side reads the
                // payload as a C string.
                ImGui::SetDragDropPayload(tabPayload, name.c_str(), name.size() + 1);
                ImGui::TextUnformatted(tabLabel(name).c_str());
                ImGui::EndDragDropSource();
            }
            // Windows begun with an open flag get a close button on their tab.
            if (std::find(closable.begin(), closable.end(), name) != closable.end())
            {
                ImGui::SameLine(0.0f, 0.0f);
                if (ImGui::Button("x##close"))
                    closeRequests.push_back(name);
                // The tab's rectangle is widened to take in its close button.
                leaf->tabRects[std::size_t(i)].second = ImGui::GetItemRectMax();
            }
            ImGui::PopStyleVar();
            ImGui::PopStyleColor(2);
            ImGui::PopID();
            ImGui::SameLine(0.0f, 2.0f);
        }
        ImGui::NewLine();
        // The whole bar is the target, not just the tabs, so a window can also be dropped on a
        // leaf without tabs.
        if (ImGui::BeginDragDropTargetCustom(ImRect(barMin, barMax), ImGui::GetID("##tabbar")))
        {
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(tabPayload))
                dragged.assign(static_cast<const char*>(payload->Data));
            ImGui::EndDragDropTarget();
        }
        ImGui::PopID();
        // A drop on the window's own leaf is ignored, so dragging does not reorder tabs. Otherwise
        // dock appends the tab, and the last index selects it.
        if (!dragged.empty() && findLeaf(dragged) != leaf)
        {
            dock(dragged, leaf);
            leaf->selected = int(leaf->tabs.size()) - 1;
            leaf->wanted.clear();
        }
    }

    // Call end after each begin, even when this returns false: every path pushes one entry on
    // begun, which tells end whether ImGui::Begin was called.
    bool PanelLayout::begin(const char* name, bool* open, ImGuiWindowFlags flags)
    {
        const int frame = ImGui::GetFrameCount();
        // The first begin of a new frame turns the lists over, so seenBefore then holds the
        // windows of the last frame that had any.
        if (frame != seenFrame)
        {
            seenBefore.swap(seenNow);
            seenNow.clear();
            seenFrame = frame;
        }
        const std::string key = keyOf(name);
        seenNow.push_back(key);
        titles[key] = name;
        // A click on a tab's close button is only queued by drawTabBar, because the open flag
        // belongs to the caller. It is passed on here, at the window's next begin.
        const auto closedByTab = std::find(closeRequests.begin(), closeRequests.end(), key);
        if (closedByTab != closeRequests.end())
        {
            closeRequests.erase(closedByTab);
            if (open)
                *open = false;
        }
        const auto listed = std::find(closable.begin(), closable.end(), key);
        if (open && listed == closable.end())
            closable.push_back(key);
        else if (!open && listed != closable.end())
            closable.erase(listed);

        Node* leaf = findLeaf(name);
        // An undocked window is an ordinary ImGui window with the caller's own flags.
        if (leaf == nullptr)
        {
            begun.push_back(true);
            return ImGui::Begin(name, open, flags);
        }
        // A tab behind another skips ImGui::Begin altogether. It was still recorded above, so its
        // tab stays in the bar.
        if (selectedTab(name) != key)
        {
            begun.push_back(false);
            return false;
        }
        const ImVec2 min = contentMin(leaf);
        ImGui::SetNextWindowPos(min);
        // ImGui takes a size of 0 as a request to fit the content, so a collapsed leaf still asks
        // for at least 1.
        ImGui::SetNextWindowSize(ImVec2(std::max(1.0f, leaf->max.x - min.x), std::max(1.0f, leaf->max.y - min.y)));
        begun.push_back(true);
        // The tab bar replaces the title bar and the layout sets position and size, so ImGui's own
        // handling is turned off. Without NoBringToFrontOnFocus, a click on a docked window would
        // raise it over floating ones.
        return ImGui::Begin(name, open,
                            flags | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                ImGuiWindowFlags_NoBringToFrontOnFocus);
    }

    void PanelLayout::end()
    {
        if (begun.empty())
            return;
        // Entries come off in reverse order, so nested begin and end pairs match up.
        const bool wasBegun = begun.back();
        begun.pop_back();
        if (wasBegun)
            ImGui::End();
    }

    std::string PanelLayout::serialize() const
    {
        std::string text;
        std::function<void(const Node*)> write = [&](const Node* node) {
            char line[64];
            if (node->isSplit)
            {
                // Nodes are written parent first, then the first and second part, which is the
                // order parse reads. The side is stored as its enum number, so reordering Side
                // would change the meaning of saved layouts.
                std::snprintf(line, sizeof line, "Split=%d %.6f\n", int(node->side), double(node->fraction));
                text += line;
                write(node->first.get());
                write(node->second.get());
                return;
            }
            std::snprintf(line, sizeof line, "Leaf=%d\n", node->selected);
            text += line;
            // Appended outside the fixed buffer, so long window names are not cut.
            for (const std::string& tab : node->tabs)
                text += "Tab=" + tab + "\n";
        };
        if (root)
            write(root.get());
        return text;
    }

    // Builds a separate tree and replaces root only if the whole text is valid; on failure the
    // current layout stays. Success destroys the old nodes and any pointers to them.
    bool PanelLayout::parse(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        std::size_t at = 0;
        bool ok = true;
        std::function<std::unique_ptr<Node>(Node*, int)> read = [&](Node* parent, int depth) -> std::unique_ptr<Node> {
            // Text that ends too early is rejected, and the depth limit keeps malformed input from
            // exhausting the stack.
            if (at >= lines.size() || depth > 64)
            {
                ok = false;
                return nullptr;
            }
            auto node = std::make_unique<Node>();
            node->parent = parent;
            const std::string& line = lines[at++];
            if (line.rfind("Split=", 0) == 0)
            {
                int side = 0;
                float fraction = 0.5f;
                // Written as a negated range test so that NaN is rejected as well.
                if (std::sscanf(line.c_str() + 6, "%d %f", &side, &fraction) != 2 || side < 0 || side > 3 ||
                    !(fraction >= 0.0f && fraction <= 1.0f))
                {
                    ok = false;
                    return nullptr;
                }
                node->isSplit = true;
                node->side = Side(side);
                node->fraction = fraction;
                node->first = read(node.get(), depth + 1);
                node->second = read(node.get(), depth + 1);
                ok = ok && node->first && node->second;
                return node;
            }
            if (line.rfind("Leaf=", 0) != 0)
            {
                ok = false;
                return nullptr;
            }
            node->selected = std::max(0, std::atoi(line.c_str() + 5));
            // Takes the tab lines that follow directly. For a split with one tab on each side, the
            // five lines are Split, Leaf, Tab, Leaf, Tab, and at ends at 5.
            while (at < lines.size() && lines[at].rfind("Tab=", 0) == 0)
                node->tabs.push_back(keyOf(lines[at++].substr(4)));
            return node;
        };
        std::unique_ptr<Node> tree = read(nullptr, 0);
        // Lines left over after a complete tree also make the text invalid.
        if (!ok || !tree || at != lines.size())
            return false;
        root = std::move(tree);
        return true;
    }

    void PanelLayout::registerSettingsHandler()
    {
        ImGuiContext* context = ImGui::GetCurrentContext();
        // One handler per context: the first layout to register keeps the section, and later calls
        // do nothing. ImGui loads its settings file at the first NewFrame, so register before
        // that.
        if (context == nullptr || ImGui::FindSettingsHandler("PanelLayout"))
            return;
        ImGuiSettingsHandler handler;
        handler.TypeName = "PanelLayout";
        handler.TypeHash = ImHashStr("PanelLayout");
        // The handler keeps a plain pointer, so this layout must live as long as the context may
        // read or write settings.
        handler.UserData = this;
        // Called at the section's header. The returned pointer comes back as entry with each line,
        // and the lines are collected because parse needs the whole text.
        handler.ReadOpenFn = [](ImGuiContext*, ImGuiSettingsHandler* h, const char*) -> void* {
            PanelLayout* self = static_cast<PanelLayout*>(h->UserData);
            self->reading.clear();
            self->readingSection = true;
            return self;
        };
        handler.ReadLineFn = [](ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
            PanelLayout* self = static_cast<PanelLayout*>(entry);
            self->reading += line;
            self->reading += "\n";
        };
        handler.ApplyAllFn = [](ImGuiContext*, ImGuiSettingsHandler* h) {
            PanelLayout* self = static_cast<PanelLayout*>(h->UserData);
            // ImGui also calls this when the settings had no such section; the flag then keeps the
            // current layout from being touched.
            if (self->readingSection)
                self->parse(self->reading);
            self->readingSection = false;
            self->reading.clear();
        };
        handler.WriteAllFn = [](ImGuiContext*, ImGuiSettingsHandler* h, ImGuiTextBuffer* out) {
            PanelLayout* self = static_cast<PanelLayout*>(h->UserData);
            if (!self->hasLayout())
                return;
            // The first bracket must equal TypeName, as ImGui uses it to find the handler when
            // loading.
            out->append("[PanelLayout][Main]\n");
            const std::string text = self->serialize();
            out->append(text.c_str(), text.c_str() + text.size());
            out->append("\n");
        };
        context->SettingsHandlers.push_back(handler);
    }
}
