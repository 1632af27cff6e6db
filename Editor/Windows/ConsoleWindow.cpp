/*
 * Collects lines from the engine's log listeners and the script compiler in one bounded list and
 * draws it as an ImGui panel with a toolbar, a filtered list and a pane for the selected message.
 * init routes the listeners into log, which classifies, colours and stores a line on the calling
 * thread; update draws toolbar and content from the same list under the same mutex. That lock is
 * held for the whole draw, and the toolbar calls clear, which takes it again, so the mutex has to
 * be recursive. Options changed in the toolbar go back to the settings through saveSettings.
 */
#include "Windows/ConsoleWindow.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include <boost/regex.hpp>
#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Core/Charset.h"
#include "Core/Debug.h"
#include "Core/FramePacing.h"
#include "Layout/PanelLayout.h"
#include "Windows/PanelTabMark.h"
#include "Scripting/APIManager.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "UI/ImGuiWidgets.h"
#include "Widgets/UiReport.h"

namespace GX
{
    namespace
    {
        // The compiler's message patterns: "." also matches line breaks, so a
        // message matches when "warning" / "error", one blank and "CS" occur in it.
        const boost::regex& warningPattern()
        {
            // Compiled at the first call and then kept. The initialisation of a local static is
            // thread-safe, so two logging threads may arrive here together.
            static const boost::regex pattern(".*warning[[:space:]]CSd*.*");
            return pattern;
        }

        const boost::regex& errorPattern()
        {
            static const boost::regex pattern(".*error[[:space:]]CSd*.*");
            return pattern;
        }

        // Fills out with RGBA; Info, Output and unknown numbers all come out white, so just
        // warnings and errors stand out.
        void colorOf(int type, float out[4])
        {
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
            const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            const float* chosen = type == ConsoleWindow::LogType::Warning ? yellow
                                  : type == ConsoleWindow::LogType::Error ? red
                                                                          : white;
            std::copy(chosen, chosen + 4, out);
        }

        ImTextureID textureId(Texture* icon)
        {
            return icon ? ImGui_ImplGfx_TextureId(icon->handle) : ImTextureID(nullptr);
        }

        // A toolbar button with its icon; without one, the same button with its label alone in the tint.
        // Marked for the interface report as "Console/" + id.
        bool toolbarButton(Texture* icon, const std::string& label, const char* id, const ImVec4& tint);

        bool drawToolbarButton(Texture* icon, const std::string& label, const char* id, const ImVec4& tint)
        {
            // The UV corners run from (0,1) to (1,0), which flips the image vertically.
            if (icon)
                return ImGui::ImageButtonWithText(textureId(icon), label.c_str(), ImVec2(16.0f, 16.0f),
                                                  ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), ImVec2(-1.0f, -1.0f),
                                                  ImVec4(0.0f, 0.0f, 0.0f, 0.0f), tint, id);
            // With no image to tint, the text colour carries the tint, so a filter that is off
            // still shows grey. The pop after the button keeps ImGui's style stack balanced.
            ImGui::PushStyleColor(ImGuiCol_Text, tint);
            const bool pressed = ImGui::ImageButtonWithText(nullptr, label.c_str(), ImVec2(16.0f, 16.0f),
                                                            ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), ImVec2(-1.0f, -1.0f),
                                                            ImVec4(0.0f, 0.0f, 0.0f, 0.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f), id);
            ImGui::PopStyleColor();
            return pressed;
        }

        bool toolbarButton(Texture* icon, const std::string& label, const char* id, const ImVec4& tint)
        {
            const bool pressed = drawToolbarButton(icon, label, id, tint);
            if (UiReport::enabled())
                UiReport::markItem(std::string("Console/") + id);
            return pressed;
        }

        // Draws a divider inside a toolbar row: the first SameLine keeps it on the row, the second
        // keeps the next button there too. A spacing of -1 means the style's default.
        void verticalSeparator()
        {
            ImGui::SameLine(0.0f, -1.0f);
            ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
            ImGui::SameLine(0.0f, -1.0f);
        }
    }

    ConsoleWindow::ConsoleWindow() = default;

    ConsoleWindow::~ConsoleWindow()
    {
        // The hooks are static and capture this, so leaving them set would let a later log line
        // call into a destroyed window. A window whose init never ran leaves them alone, as they
        // may belong to another one.
        if (!hooksInstalled)
            return;
        APIManager::onCompileMessage = nullptr;
        Debug::infoListener = nullptr;
        Debug::warningListener = nullptr;
        Debug::errorListener = nullptr;
    }

    void ConsoleWindow::init()
    {
        // ImGui draws UTF-8, so compiler text is converted from the active code page first. It is
        // passed as Output, the one type that log examines further, because this hook carries no
        // severity of its own.
        APIManager::onCompileMessage = [this](std::string text) {
            log(Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_), LogType::Output);
        };
        Debug::infoListener = [this](std::string message) { log(std::move(message), LogType::Info); };
        Debug::warningListener = [this](std::string message) { log(std::move(message), LogType::Warning); };
        Debug::errorListener = [this](std::string message) { log(std::move(message), LogType::Error); };
        hooksInstalled = true;

        // An assigned settings object wins over the singleton; with neither, the members keep
        // their defaults.
        if (EditorSettings* s = settings ? settings : EditorSettings::singleton)
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            clearOnPlay = s->consoleClearOnPlay;
            showErrors = s->consoleShowErrors;
            showWarnings = s->consoleShowWarnings;
            showInfos = s->consoleShowInfos;
        }
        // An icon that comes back null is acceptable: toolbarButton then draws the label alone.
        errorIcon = MainWindow::loadEditorIcon("Other/error.png");
        warningIcon = MainWindow::loadEditorIcon("Other/warning.png");
        infoIcon = MainWindow::loadEditorIcon("Other/info.png");
        clearIcon = MainWindow::loadEditorIcon("Other/clear.png");
        compileIcon = MainWindow::loadEditorIcon("Toolbar/compile.png");
    }

    // Tests the whole message against both patterns, the error pattern last, so a text that
    // matches both ends up as Error. A text that matches neither stays Output.
    int ConsoleWindow::classifyOutput(const std::string& message)
    {
        int type = LogType::Output;
        if (boost::regex_match(message, warningPattern()))
            type = LogType::Warning;
        if (boost::regex_match(message, errorPattern()))
            type = LogType::Error;
        return type;
    }

    std::string ConsoleWindow::listText(const std::string& message)
    {
        // Without a line break find returns npos, and substr then takes the whole message.
        std::string text = message.substr(0, message.find('\n'));
        if (text.size() <= maxTextBytes)
            return text;
        // For a line of 600 bytes cut starts at 511. If a three-byte character fills bytes 510 to
        // 512, byte 511 is a continuation byte, so cut drops to 510 and the resize removes that
        // character whole; with the dots the result has 513 bytes.
        std::size_t cut = maxTextBytes - 1;
        // Never end inside a UTF-8 sequence: step back over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        return text + "...";
    }

    // Builds the entry before taking the lock, so pattern matching and copying do not hold up the
    // panel or other logging threads.
    void ConsoleWindow::log(std::string message, int type)
    {
        if (message.empty())
            return;
        // Info, Warning and Error are taken as given, even when the text reads like a compiler
        // message.
        if (type == LogType::Output)
            type = classifyOutput(message);
        LogEntry entry;
        // The list text has to be made before the move, which leaves message unspecified.
        entry.text = listText(message);
        entry.message = std::move(message);
        entry.type = type;
        colorOf(type, entry.color);

        std::lock_guard<std::recursive_mutex> lock(mutex);
        visible = true;
        entries.push_back(std::move(entry));
        // The list holds 999 entries at most: the 1000th is appended, then the oldest at index 0
        // is dropped and the rest move down by one.
        if (entries.size() > maxEntries)
            entries.erase(entries.begin());
        // drawContent consumes this flag in its next pass, so a burst of lines costs a single jump
        // to the end.
        scrollToBottom = true;
        // A resting Editor draws the line (logged by any thread, or after the panel drew this frame).
        FramePacing::wake();
    }

    // Selection and entries change under one lock, so no drawing pass sees an index into a list
    // that was just emptied.
    void ConsoleWindow::clear()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        selectedIndex = -1;
        entries.clear();
    }

    bool ConsoleWindow::isVisible() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return visible;
    }

    void ConsoleWindow::setVisible(bool open)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        visible = open;
    }

    // Compares the stored type, which is the one after classification, so a compiler warning
    // counts as Warning and not as Output. The display filters have no effect here.
    int ConsoleWindow::countOf(int type) const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return int(std::count_if(entries.begin(), entries.end(), [type](const LogEntry& e) { return e.type == type; }));
    }

    // The caller can walk the copy without the lock while other threads keep logging.
    std::vector<ConsoleWindow::LogEntry> ConsoleWindow::snapshot() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return entries;
    }

    // Types without a filter button, Output included, always pass.
    bool ConsoleWindow::filterPasses(int type) const
    {
        switch (type)
        {
        case LogType::Info: return showInfos;
        case LogType::Warning: return showWarnings;
        case LogType::Error: return showErrors;
        default: return true;
        }
    }

    // Called by drawToolbar after an option changes. When the settings have no file path, the
    // values are stored in the object but not written to disk.
    void ConsoleWindow::saveSettings()
    {
        EditorSettings* s = settings ? settings : EditorSettings::singleton;
        if (!s)
            return;
        s->consoleClearOnPlay = clearOnPlay;
        s->consoleShowErrors = showErrors;
        s->consoleShowWarnings = showWarnings;
        s->consoleShowInfos = showInfos;
        if (!s->filePath.empty())
            s->save(s->filePath);
    }

    void ConsoleWindow::update()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!visible)
            return;
        // Zero padding lets the toolbar and the list reach the panel's edges. It stays pushed
        // until after layout.end, so the toolbar and the popup push their own values.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        PanelLayout& layout = PanelLayout::main();
        // The pointer to visible lets the layout close the panel. layout.end runs whatever begin
        // returns; only the drawing in between depends on the result.
        if (layout.begin("Console", &visible,
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse))
        {
            drawToolbar();
            drawContent();
        }
        layout.end();
        markPanelTab("Console");
        ImGui::PopStyleVar();
    }

    void ConsoleWindow::drawToolbar()
    {
        // A child without a border ignores WindowPadding unless AlwaysUseWindowPadding is set, so
        // this push and that flag work as a pair.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(5.0f, 5.0f));
        ImGui::BeginChild("Console_buttons", ImVec2(-1.0f, 30.0f), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_AlwaysUseWindowPadding);
        const ImVec4 white(1.0f, 1.0f, 1.0f, 1.0f);
        const ImVec4 grey(0.5f, 0.5f, 0.5f, 1.0f);
        if (toolbarButton(clearIcon, "Clear", "##clear_console", white))
            clear();
        ImGui::SameLine(0.0f, -1.0f);
        // Checkbox flips clearOnPlay itself and returns true on a change, so the settings are
        // saved once per click and not once per frame.
        if (ImGui::Checkbox("Clear on play", &clearOnPlay))
            saveSettings();
        verticalSeparator();
        // The compile is queued instead of running in the middle of drawing. The lambda reads
        // compileScripts and afterCompile when it runs, and it captures this, so the window has to
        // outlive the queued action.
        if (toolbarButton(compileIcon, "Compile scripts", "##compile_scripts", white))
            MainWindow::addDeferredAction([this] {
                // A custom compileScripts replaces the whole default, including the call to
                // afterCompile.
                if (compileScripts)
                {
                    compileScripts();
                    return;
                }
                APIManager::rebuildLibrary(APIManager::CompileConfiguration::Debug);
                if (afterCompile)
                    afterCompile();
            });
        verticalSeparator();

        struct Filter
        {
            Texture* icon;
            int type;
            bool* flag;
            const char* id;
            const char* tooltip;
        };
        // The order is shared: filters, counts and reportCounts all use errors, warnings, infos as
        // slots 0, 1, 2.
        const Filter filters[3] = {
            {errorIcon, LogType::Error, &showErrors, "##console_errors", "Show errors"},
            {warningIcon, LogType::Warning, &showWarnings, "##console_warnings", "Show warnings"},
            {infoIcon, LogType::Info, &showInfos, "##console_infos", "Show infos"},
        };
        int counts[3] = {0, 0, 0};
        // Error (2) goes to slot 0, Warning (1) to slot 1 and Info (0) to slot 2. Output (3) would
        // give -1, so the range test keeps it out. Entries hidden by a filter are counted too.
        for (const LogEntry& entry : entries)
            if (entry.type >= LogType::Info && entry.type <= LogType::Error)
                ++counts[2 - entry.type];
        if (UiReport::enabled())
            reportCounts(counts);
        for (int i = 0; i < 3; ++i)
        {
            const Filter& filter = filters[i];
            // The label is just a number that changes and may be equal on two buttons, so the
            // fixed id is what tells them apart.
            if (toolbarButton(filter.icon, std::to_string(counts[i]), filter.id, *filter.flag ? white : grey))
            {
                *filter.flag = !*filter.flag;
                saveSettings();
            }
            MainWindow::showItemTooltip(filter.tooltip);
            if (i < 2)
                ImGui::SameLine(0.0f, -1.0f);
        }
        ImGui::EndChild();
        ImGui::PopStyleVar();
        ImGui::Separator();
    }

    void ConsoleWindow::reportCounts(const int counts[3]) const
    {
        // The numbers on the three buttons, and the latest warning and error (for tests that drive the Editor).
        UiReport::setValue("consoleCounts", std::to_string(counts[0]) + " errors, " + std::to_string(counts[1]) +
                                                " warnings, " + std::to_string(counts[2]) + " infos");
        // Walks back from the newest entry and stops at the first hit. When no entry has the type,
        // no value is set for it.
        for (int type : {int(LogType::Warning), int(LogType::Error)})
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if (it->type == type)
                {
                    UiReport::setValue(type == LogType::Warning ? "consoleLastWarning" : "consoleLastError", it->text);
                    break;
                }
    }

    void ConsoleWindow::drawContent()
    {
        ImGui::BeginChild("ConsoleControls", ImVec2(-1.0f, -1.0f), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        // Decided before the list is drawn, so a first click splits the panel in the next frame.
        // While the pane is open, a click on another row changes its text at once.
        const bool selected = selectedIndex >= 0 && selectedIndex < int(maxEntries);
        float height = -1.0f;
        if (selected)
        {
            const float area = ImGui::GetContentRegionAvail().y;
            // Keeps the list between half and four fifths of the area, also after the panel is
            // resized. With an area of 400, the initial 100 is raised to 200 and a height of 350
            // is lowered to 320.
            if (listHeight > area * 0.8f)
                listHeight = area * 0.8f;
            if (listHeight < area * 0.5f)
                listHeight = area * 0.5f;
            ImGui::Splitter(false, 4.0f, &listHeight, &messageHeight, 10.0f, 10.0f, -1.0f,
                            "##Console_content_splitter");
            // Read after the splitter, which gets a pointer to listHeight, so a change it makes
            // applies in the same frame.
            height = listHeight;
        }

        ImGui::BeginChild("ConsoleVS", ImVec2(-1.0f, height), false);
        // Only the rows in view are drawn; the others keep their place.
        std::vector<int> shown;
        // Maps visible rows to entry indices, since the clipper needs a count without gaps. With
        // the types Info, Error, Info and infos hidden, shown is {1} and row 0 draws entry 1. The
        // selection stores the entry index, so toggling a filter does not move it to another
        // message.
        shown.reserve(entries.size());
        for (int i = 0; i < int(entries.size()); ++i)
            if (filterPasses(entries[std::size_t(i)].type))
                shown.push_back(i);
        ImGuiListClipper clipper;
        clipper.Begin(int(shown.size()));
        while (clipper.Step())
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            {
                const int i = shown[std::size_t(row)];
                // The reference stays valid because update holds the mutex, which keeps other
                // threads from changing the vector.
                const LogEntry& entry = entries[std::size_t(i)];
                char label[32];
                // The ## prefix hides the label and the index makes the row's id unique; the text
                // is drawn separately so that it can have its own colour.
                std::snprintf(label, sizeof(label), "##logText_%d", i);
                if (ImGui::Selectable(label, i == selectedIndex))
                    selectedIndex = i;
                // The right button selects as well, so Copy acts on the row under the mouse.
                if (ImGui::IsItemClicked(1))
                {
                    selectedIndex = i;
                    ImGui::OpenPopup("logTextPopup");
                }
                ImGui::SameLine(0.0f, -1.0f);
                ImGui::PushStyleColor(ImGuiCol_Text,
                                      ImVec4(entry.color[0], entry.color[1], entry.color[2], entry.color[3]));
                ImGui::TextUnformatted(entry.text.c_str(), entry.text.c_str() + entry.text.size());
                ImGui::PopStyleColor();
            }
        clipper.End();

        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(5.0f, 5.0f));
        if (ImGui::BeginPopupContextWindow("logTextPopup", ImGuiPopupFlags_MouseButtonRight))
        {
            // The index is checked because the menu can also open over empty space with nothing
            // selected. Copy takes the full message, not the shortened list text.
            if (ImGui::MenuItem("Copy") && selectedIndex >= 0 && selectedIndex < int(entries.size()))
                ImGui::SetClipboardText(entries[std::size_t(selectedIndex)].message.c_str());
            ImGui::EndPopup();
        }
        ImGui::PopStyleVar();

        // This empty line after the last row gives SetScrollHereY a target at the end of the list.
        // Clearing the flag then lets the user scroll freely until the next logged line.
        ImGui::TextUnformatted("");
        if (scrollToBottom)
        {
            ImGui::SetScrollHereY(0.5f);
            scrollToBottom = false;
        }
        ImGui::EndChild();

        // Checks the real size as well, because selected was tested against the fixed maxEntries
        // while the code below indexes the vector.
        if (selected && selectedIndex < int(entries.size()))
        {
            const LogEntry& entry = entries[std::size_t(selectedIndex)];
            ImGui::BeginChild("ConsoleVS_text", ImVec2(-1.0f, -1.0f), false);
            ImGui::Dummy(ImVec2(0.0f, 2.0f));
            ImGui::PushStyleColor(ImGuiCol_Text,
                                  IM_COL32(int(entry.color[0] * 255.0f), int(entry.color[1] * 255.0f),
                                           int(entry.color[2] * 255.0f), int(entry.color[3] * 255.0f)));
            // Read-only: the widget never writes into the buffer.
            ImGui::InputTextMultiline("##log_message", const_cast<char*>(entry.message.c_str()),
                                      entry.message.size() + 1, ImVec2(-1.0f, -1.0f), ImGuiInputTextFlags_ReadOnly);
            ImGui::PopStyleColor();
            ImGui::EndChild();
        }
        ImGui::EndChild();
    }
}
