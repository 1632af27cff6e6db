#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

namespace GX
{
    // The Editor's docking: a tree of splits whose leaves hold ordered tabs of
    // panel windows. The host lays the tree out over its rectangle, draws the
    // splitters and the tab bars; a docked panel begins its window through
    // `begin`, which places it in its leaf under the tab bar and draws only the
    // selected tab. Splitters drag; a tab dropped on another leaf's tab bar moves
    // there. The tree is a section of the Dear ImGui settings file.
    class PanelLayout
    {
    public:
        enum class Side
        {
            Left,
            Right,
            Up,
            Down,
        };

        struct Node
        {
            // A split: the side split off (first) and the remainder (second).
            bool isSplit = false;
            Side side = Side::Left;
            // The share of the node's size that the side split off gets.
            float fraction = 0.5f;
            std::unique_ptr<Node> first;
            std::unique_ptr<Node> second;
            Node* parent = nullptr;
            // A leaf: its tabs in order and the selected one.
            std::vector<std::string> tabs;
            int selected = 0;
            // A tab asked for while its window was not drawn: selected once the window shows.
            std::string wanted;
            // The rectangle of the last layout.
            ImVec2 min = ImVec2(0, 0);
            ImVec2 max = ImVec2(0, 0);
            // The tab buttons of the last frame, by tab index (empty for hidden tabs).
            std::vector<std::pair<ImVec2, ImVec2>> tabRects;
        };

        static constexpr float splitterThickness = 4.0f;

        // The process-wide layout the Editor's panels dock into.
        static PanelLayout& main();

        // Whether a tree exists (built or read).
        bool hasLayout() const { return root != nullptr; }
        // A tree of one empty leaf.
        void reset();
        // No tree at all.
        void clear() { root.reset(); }
        Node* getRoot() const { return root.get(); }
        // Splits a leaf; the node becomes the split and returns {side part, remainder}.
        std::pair<Node*, Node*> split(Node* leaf, Side side, float fraction);
        // Appends the window as a tab of the leaf (taken out of any other leaf first).
        void dock(const std::string& window, Node* leaf);
        // The leaf holding the window, or null.
        Node* findLeaf(const std::string& window) const;
        // Makes the window its leaf's selected tab (a window not drawn yet becomes it once it shows, unless
        // another tab is chosen first); false when it is not docked.
        bool selectTab(const std::string& window);
        // The selected tab of the window's leaf, empty when not docked.
        std::string selectedTab(const std::string& window) const;

        // The window's tab button as drawn last; false when it was not drawn.
        bool tabRect(const std::string& window, ImVec2& min, ImVec2& max) const;

        // Lays the tree over the rectangle (screen coordinates).
        void layout(ImVec2 min, ImVec2 size);
        // Inside the host window: splitters and tab bars (after `layout`).
        void drawHost();

        // Begins the panel's window like ImGui::Begin: placed in its leaf when
        // docked (false and no window when it is not the selected tab), else a
        // floating window. Call `end` whatever it returns. With `open` the tab
        // has a close button, which clears *open at the next begin.
        bool begin(const char* name, bool* open = nullptr, ImGuiWindowFlags flags = 0);
        void end();

        // The settings-file text of the tree and its reading (false: not a tree).
        std::string serialize() const;
        bool parse(const std::string& text);

        // Adds the "PanelLayout" section handler to the current Dear ImGui context.
        void registerSettingsHandler();

        // The name a window is docked under: from its "###" on when it has one, else the whole name.
        static std::string keyOf(const std::string& window);

        // The content rectangle of a leaf: below its tab bar.
        static ImVec2 contentMin(const Node* leaf);
        static float tabBarHeight();

    private:
        // A tab's text: the label of the window's last full name.
        std::string tabLabel(const std::string& key) const;
        void layoutNode(Node* node, ImVec2 min, ImVec2 max);
        void drawNode(Node* node, int& index);
        void drawTabBar(Node* leaf, int index);
        bool alive(const std::string& window) const;
        void removeTab(const std::string& window);

        std::unique_ptr<Node> root;
        // Windows begun in the current and the previous frame.
        std::vector<std::string> seenNow, seenBefore;
        int seenFrame = -1;
        std::vector<bool> begun;
        // The last full name begun under each key; windows begun with an open flag; their tabs' closes pending.
        std::map<std::string, std::string> titles;
        std::vector<std::string> closable;
        std::vector<std::string> closeRequests;
        // Lines of the section being read.
        std::string reading;
        bool readingSection = false;
    };
}
