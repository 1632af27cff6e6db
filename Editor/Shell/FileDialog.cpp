/*
 * Shows a folder listing in a Dear ImGui window and turns clicks and a typed name into one
 * accepted path. runModal blocks its caller: it makes a context of its own and repeats modalFrame,
 * which feeds SDL events in, calls drawFrame and presents the result, until a choice, Cancel,
 * Escape or a quit event. Inside drawFrame, enterFolder replaces the list, and accept checks and
 * stores the choice. The current context is shared state that has to be put back after each swap,
 * and input released meanwhile is cleared at the end.
 */
#include "Shell/FileDialog.h"

#include "Core/InputManager.h"

#include <SDL.h>
#include <fnmatch.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Core/EventPacer.h"
#include "Core/FramePacing.h"
#include "Core/UiInput.h"
#include "Shell/EditorPacing.h"

namespace fs = std::filesystem;

namespace GX
{
    // Has to be set before runModal is of use: that returns at once without it, while modalFrame
    // still builds its frame and merely shows nothing.
    std::function<void(ImDrawData*)> FileDialog::presentFrame;

    namespace
    {
        std::string withSlash(std::string path)
        {
            if (path.empty() || path.back() != '/')
                path += '/';
            return path;
        }

        // A plain name: no separator, not "." or "..".
        bool plainName(const std::string& name)
        {
            // Keeps the typed name inside the shown folder: "a/b.scene" or ".." would lead accept
            // elsewhere.
            return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
        }

        const char* titleOf(const platform::FileDialogRequest& request)
        {
            // The returned pointer may point into the request's own title, so it is valid only
            // while that request lives unchanged.
            if (!request.title.empty())
                return request.title.c_str();
            return request.kind == platform::FileDialogKind::Save     ? "Save"
                   : request.kind == platform::FileDialogKind::Folder ? "Select Folder"
                                                                      : "Open";
        }
    }

    FileDialog::FileDialog(const platform::FileDialogRequest& dialogRequest) : request(dialogRequest)
    {
        typedName = request.fileName;
        std::string start = request.startFolder;
        std::error_code error;
        if (start.empty() || !fs::is_directory(start, error))
            start = fs::current_path(error).string();
        enterFolder(start);
    }

    // Splits the current type's pattern list at each ";" and stops at the first match. For
    // "*.scene;*.prefab" (16 characters) the first round takes 0 to 7 and the second 8 to 16;
    // start then becomes 17 and the loop ends. fnmatch without flags is case-sensitive, so
    // "A.SCENE" does not match "*.scene".
    bool FileDialog::matchesType(const std::string& name) const
    {
        if (request.fileTypes.empty() || typeIndex < 0 || typeIndex >= int(request.fileTypes.size()))
            return true;
        // Patterns such as "*.scene;*.prefab".
        const std::string& patterns = request.fileTypes[std::size_t(typeIndex)].second;
        std::size_t start = 0;
        while (start <= patterns.size())
        {
            std::size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            const std::string pattern = patterns.substr(start, end - start);
            if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
                return true;
            start = end + 1;
        }
        return false;
    }

    // The new list is built aside and put in place at the end, so a folder that cannot be opened
    // leaves the shown folder, entries and selection as they were.
    bool FileDialog::enterFolder(const std::string& path)
    {
        std::error_code error;
        fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
        if (error)
            return false;
        std::vector<Entry> folders, files;
        for (const fs::directory_entry& item : it)
        {
            const std::string name = item.path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            // The filter applies to files alone: folders are listed for every type, or the user
            // could not walk through them. A Folder request lists no files.
            if (item.is_directory(error))
                folders.push_back({name, true});
            else if (request.kind != platform::FileDialogKind::Folder && matchesType(name))
                files.push_back({name, false});
        }
        auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        entries = std::move(folders);
        entries.insert(entries.end(), files.begin(), files.end());
        // Normalising removes "." and ".." steps: "/a/b/../c" is kept as "/a/c/". The trailing
        // slash is an invariant, as accept and drawFrame append names straight to folder.
        folder = withSlash(fs::path(path).lexically_normal().string());
        selected = -1;
        return true;
    }

    // Checks first and fills chosen last, so a refusal changes nothing and the dialog stays open.
    bool FileDialog::accept()
    {
        std::string path;
        if (request.kind == platform::FileDialogKind::Folder)
        {
            path = folder;
            // A selected subfolder wins over the folder being shown: with "/home/" shown and
            // "docs" selected the path is "/home/docs/", then "/home/docs". The root "/" keeps its
            // slash through the size check below.
            if (selected >= 0 && selected < int(entries.size()) && entries[std::size_t(selected)].folder)
                path = folder + entries[std::size_t(selected)].name + "/";
            // The chosen folder without its trailing "/", as a system dialog gives it.
            if (path.size() > 1)
                path.pop_back();
        }
        else
        {
            if (!plainName(typedName))
                return false;
            path = folder + typedName;
            std::error_code error;
            if (request.kind == platform::FileDialogKind::Open && !fs::is_regular_file(path, error))
                return false;
            if (fs::is_directory(path, error))
                return false;
        }
        chosen.chosen = true;
        chosen.path = path;
        chosen.displayName = platform::displayNameOf(path);
        chosen.fileTypeIndex = typeIndex;
        finished = true;
        return true;
    }

    bool FileDialog::drawFrame()
    {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        const ImVec2 size(std::min(640.0f, display.x - 20.0f), std::min(420.0f, display.y - 20.0f));
        ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
        ImGui::Begin(titleOf(request), nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings);
        // Two parent steps are needed because of the trailing slash: the first turns "/a/b/" into
        // "/a/b", the second into "/a". At "/" both give "/" again.
        if (ImGui::Button("Up"))
            enterFolder(fs::path(folder).parent_path().parent_path().string());
        ImGui::SameLine();
        ImGui::TextUnformatted(folder.c_str());

        const float footer = ImGui::GetFrameHeightWithSpacing() * 2.0f + 4.0f;
        ImGui::BeginChild("##entries", ImVec2(0.0f, -footer), true);
        // A double-clicked folder is only noted here and entered after the loop, because
        // enterFolder replaces the entries that the loop and its entry reference are using.
        std::string enter;
        for (int i = 0; i < int(entries.size()); ++i)
        {
            const Entry& entry = entries[std::size_t(i)];
            const std::string label = entry.folder ? entry.name + "/" : entry.name;
            ImGui::PushID(i);
            if (ImGui::Selectable(label.c_str(), i == selected, ImGuiSelectableFlags_AllowDoubleClick))
            {
                selected = i;
                // Clicking a folder in an Open or Save dialog leaves the typed name, so a name
                // meant for saving survives walking through folders.
                if (!entry.folder || request.kind == platform::FileDialogKind::Folder)
                    typedName = entry.folder ? std::string() : entry.name;
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                {
                    if (entry.folder)
                        enter = folder + entry.name;
                    else
                        accept();
                }
            }
            ImGui::PopID();
        }
        ImGui::EndChild();
        if (!enter.empty())
            enterFolder(enter);

        if (request.kind != platform::FileDialogKind::Folder)
        {
            ImGui::SetNextItemWidth(size.x * 0.55f);
            ImGui::InputText("##name", &typedName);
            if (!request.fileTypes.empty())
            {
                ImGui::SameLine();
                ImGui::SetNextItemWidth(-1.0f);
                const std::string current = request.fileTypes[std::size_t(typeIndex)].first;
                if (ImGui::BeginCombo("##type", current.c_str()))
                {
                    for (int i = 0; i < int(request.fileTypes.size()); ++i)
                        if (ImGui::Selectable(request.fileTypes[std::size_t(i)].first.c_str(), i == typeIndex))
                        {
                            typeIndex = i;
                            enterFolder(folder);
                        }
                    ImGui::EndCombo();
                }
            }
        }
        else
            ImGui::Dummy(ImVec2(0.0f, ImGui::GetFrameHeight()));

        // Right-aligns two 80 wide buttons: at width 640 they start at 460, and with a spacing of
        // 8 they end at 628.
        ImGui::SetCursorPosX(size.x - 180.0f);
        if (ImGui::Button(request.kind == platform::FileDialogKind::Save ? "Save" : "OK", ImVec2(80.0f, 0.0f)))
            accept();
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(80.0f, 0.0f)))
            finished = true;
        ImGui::End();
        return finished;
    }

    namespace
    {
        // The events of the modal loop and Dear ImGui's input from them, for one context at a time.
        struct ModalInput
        {
            ImGuiContext* context = nullptr;
            EventPacer events;
            UiInput input;
            EditorPacing pacing;
        };
    }

    // The caller's context is put back before returning, even when closing was asked; the frame is
    // still drawn and presented then.
    bool FileDialog::modalFrame(ImGuiContext* context, const std::function<void()>& draw)
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        bool open = true;
        // Kept between calls, because events not yet handed out in this frame are delivered in
        // later ones.
        static ModalInput modal;
        if (modal.context != context)
            modal = ModalInput{context};
        modal.events.pollAll();
        // Taps kept apart as in the main loop, so a quick click or Return still reads as pressed.
        std::vector<SDL_Event> frameEvents;
        const FrameEvents handed = modal.events.handOut(frameEvents, modal.pacing.keepsTapsApart());
        for (const SDL_Event& e : frameEvents)
        {
            if (e.type == SDL_QUIT)
                open = false;
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
                open = false;
            modal.input.processEvent(io, e);
        }
        modal.input.eventsWaiting = handed.waiting;
        modal.input.beginFrame(io);
        if (SDL_Window* window = SDL_GL_GetCurrentWindow())
        {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            io.DisplaySize = ImVec2(float(w), float(h));
        }
        // A fixed step, so time spent waiting for events does not count for Dear ImGui.
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        // An opaque backdrop: the dialog is drawn over a plain window.
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(30, 30, 30, 255));
        draw();
        ImGui::Render();
        if (presentFrame)
            presentFrame(ImGui::GetDrawData());
        // Nothing new to show: the loop waits for the next event (or the caret's blink).
        const std::uint32_t rest = modal.pacing.restAfterFrame(handed);
        // Waiting would delay events still queued here, or hold up the caller after a close
        // request.
        if (rest > 0 && !handed.waiting && open)
            modal.events.waitForEvent(rest);
        ImGui::SetCurrentContext(previous);
        return open;
    }

    // KeyMap translates a Dear ImGui key into an index of io.KeysDown, so KeysDown must be indexed
    // by SDL scan code, as letGoOfReleasedInput does. The map belongs to one context, so each new
    // context needs this call.
    void FileDialog::mapKeys(ImGuiIO& io)
    {
        const struct
        {
            ImGuiKey_ key;
            int code;
        } keyMap[] = {{ImGuiKey_Tab, SDL_SCANCODE_TAB},          {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
                      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
                      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
                      {ImGuiKey_End, SDL_SCANCODE_END},          {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
                      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},    {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
                      {ImGuiKey_Space, SDL_SCANCODE_SPACE},      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
                      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
                      {ImGuiKey_A, SDL_SCANCODE_A},              {ImGuiKey_C, SDL_SCANCODE_C},
                      {ImGuiKey_V, SDL_SCANCODE_V},              {ImGuiKey_X, SDL_SCANCODE_X},
                      {ImGuiKey_Y, SDL_SCANCODE_Y},              {ImGuiKey_Z, SDL_SCANCODE_Z}};
        for (const auto& entry : keyMap)
            io.KeyMap[entry.key] = entry.code;
    }

    platform::FileDialogResult FileDialog::runModal(const platform::FileDialogRequest& request)
    {
        ImGuiContext* outer = ImGui::GetCurrentContext();
        if (!presentFrame || !outer)
            return {};
        // A context given an atlas does not own it, so destroying this one leaves the outer fonts
        // alive.
        ImGuiContext* context = ImGui::CreateContext(ImGui::GetIO().Fonts);
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        mapKeys(io);
        ImGui::SetCurrentContext(outer);

        FileDialog dialog(request);
        bool done = false;
        while (!done)
            if (!modalFrame(context, [&] { done = dialog.drawFrame(); }))
                break;
        // Destroying the context and making the outer one current come first: letGoOfReleasedInput
        // works on whichever context is current.
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(outer);
        int keyCount = 0;
        const Uint8* keyboard = SDL_GetKeyboardState(&keyCount);
        letGoOfReleasedInput(keyboard, keyCount, SDL_GetMouseState(nullptr, nullptr));
        return dialog.result();
    }

    // Clears table entries that are up by now and presses none. If Ctrl+S opened the dialog and
    // Ctrl was let go inside it, the dialog consumed the key-up event, and without this step Ctrl
    // would still read as held.
    void FileDialog::letGoOfReleasedInput(const unsigned char* keyboard, int keyCount, unsigned mouseButtons)
    {
        // A null keyboard or a code outside the array counts as up.
        const auto held = [&](int code) { return keyboard && code >= 0 && code < keyCount && keyboard[code] != 0; };
        for (auto& [code, down] : InputManager::keys)
            if (down && !held(code))
                down = false;
        const std::pair<InputManager::MouseButton, unsigned> buttons[] = {
            {InputManager::Left, SDL_BUTTON_LMASK}, {InputManager::Right, SDL_BUTTON_RMASK},
            {InputManager::Middle, SDL_BUTTON_MMASK}};
        for (const auto& [button, mask] : buttons)
            if (!(mouseButtons & mask))
                InputManager::mouseButtons[button] = false;
        UiInput::main().letGoOfButtonsNotIn(mouseButtons);
        if (!ImGui::GetCurrentContext())
            return;
        ImGuiIO& io = ImGui::GetIO();
        for (int code = 0; code < int(IM_ARRAYSIZE(io.KeysDown)); ++code)
            if (io.KeysDown[code] && !held(code))
                io.KeysDown[code] = false;
        // The modifier flags are set outright from the keyboard state, so unlike the keys above
        // they can also turn on.
        io.KeyCtrl = held(SDL_SCANCODE_LCTRL) || held(SDL_SCANCODE_RCTRL);
        io.KeyShift = held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT);
        io.KeyAlt = held(SDL_SCANCODE_LALT) || held(SDL_SCANCODE_RALT);
        io.KeySuper = held(SDL_SCANCODE_LGUI) || held(SDL_SCANCODE_RGUI);
    }
}
