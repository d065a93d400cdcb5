/*
 * Draws one frame of the pad's interface with Dear ImGui and turns clicks and edits into calls on
 * the session. The overlays come first, then the tool bar and the status line if the interface is
 * shown, then the file dialog and the prompts. The widgets hold no page state of their own: the
 * current values are read from the session each frame, shown, and written back. Buttons that need
 * a file only ask the session for a dialog, which fileDialog then opens and carries out, and the
 * prompts wait until no dialog is up. The space the two bars cover is kept for the caller to read
 * after drawing.
 */
#include "tools/inkpad/pad_ui.h"

#include <cstdio>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "tools/inkpad/stroke_hits.h"

namespace zarn::ink::inkpad {

namespace {

// The colour of each code as the ballpen draws it at full pressure, for the tool bar.
const ImVec4 codeColors[] = {
    {0, 0, 0, 1}, {1, 0, 0, 1},    {1, 1, 0, 1}, {0, 0, 1, 1},
    {0, 0, 1, 1}, {0, 0.5f, 0, 1}, {1, 0, 1, 1},
};
const ImU32 outlineColor = IM_COL32(40, 120, 255, 255);
// AlwaysAutoResize lets each bar fit its content, so its height is measured after drawing instead
// of being fixed here.
constexpr ImGuiWindowFlags barFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_AlwaysAutoResize;

}  // namespace

void pad_ui::draw(pad_session& session, const frame_stats& stats, float scaleX, float scaleY) {
    overlays(session, scaleX, scaleY);
    // Cleared each frame so that hidden bars count as covering nothing; toolBar and statusLine set
    // them again when they draw.
    _top = _bottom = 0.0f;
    if (session.uiShown()) {
        toolBar(session);
        statusLine(session, stats);
    }
    // This runs before prompts, which stays silent while the session has a dialog, so a dialog
    // closed here lets a prompt appear in the same frame.
    fileDialog(session);
    prompts(session);
}

void pad_ui::toolBar(pad_session& session) {
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(screen->WorkPos);
    ImGui::SetNextWindowBgAlpha(0.92f);
    if (ImGui::Begin("tools", nullptr, barFlags)) {
        // The radio buttons work on an int, and t is both the index into toolNames and the value
        // cast to tool. The two must therefore keep the same order, and a new tool needs the bound
        // of 5 raised too.
        int current = static_cast<int>(session.currentTool());
        for (int t = 0; t < 5; ++t) {
            if (t > 0) {
                ImGui::SameLine();
            }
            ImGui::RadioButton(toolNames[t], &current, t);
        }
        session.setTool(static_cast<tool>(current));
        tool_settings& settings = session.settings();
        ImGui::SameLine();
        ImGui::TextUnformatted("|");
        // Codes start at 1 and the table at 0, so code 1 shows codeColors[0] and code 7 shows
        // codeColors[6], its last entry.
        for (std::uint32_t code = 1; code <= 7; ++code) {
            ImGui::SameLine();
            ImGui::PushID(static_cast<int>(code));
            // Fixed before the button is drawn, because a click changes settings.color between the
            // push and the pop of the border style. With colour 2 current and 5 clicked, testing
            // the colour again at the pop would find 5 chosen and pop a style that was never
            // pushed for it.
            const bool chosen = code == settings.color;
            if (chosen) {
                ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 3.0f);
            }
            char label[64];
            std::snprintf(label, sizeof label, "colour %u%s", code,
                          code == 4 ? " (blue to red by pressure)" : "");
            if (ImGui::ColorButton(label, codeColors[code - 1], ImGuiColorEditFlags_NoTooltip,
                                   ImVec2(20, 20))) {
                settings.color = code;
            }
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip("%s", label);
            }
            if (chosen) {
                ImGui::PopStyleVar();
            }
            ImGui::PopID();
        }
        // Second row: the tool's settings, the page, the history, the files.
        ImGui::SetNextItemWidth(100);
        if (session.currentTool() == tool::eraser) {
            // The pair of radio buttons shares one int, 1 for partial and 0 for whole strokes,
            // which is turned back into the bool after both are drawn.
            int partial = settings.partialEraser ? 1 : 0;
            ImGui::RadioButton("partial", &partial, 1);
            ImGui::SameLine();
            ImGui::RadioButton("whole strokes", &partial, 0);
            settings.partialEraser = partial == 1;
            ImGui::SameLine();
            ImGui::SetNextItemWidth(100);
            ImGui::SliderFloat("size", &settings.eraserRadius, 2.0f, 60.0f, "%.0f");
        } else if (session.currentTool() == tool::select) {
            int lasso = settings.lasso ? 1 : 0;
            ImGui::RadioButton("rectangle", &lasso, 0);
            ImGui::SameLine();
            ImGui::RadioButton("lasso", &lasso, 1);
            settings.lasso = lasso == 1;
        } else {
            // A reference, so the slider edits the setting itself. The highlighter has its own
            // width; the tools that reach this branch otherwise share penWidth.
            float& width = session.currentTool() == tool::highlighter ? settings.highlighterWidth
                                                                      : settings.penWidth;
            // The logarithmic scale gives the thin widths more of the slider's travel than an even
            // scale from 0.25 to 40 would.
            ImGui::SliderFloat("width", &width, 0.25f, 40.0f, "%.2f", ImGuiSliderFlags_Logarithmic);
        }
        ImGui::SameLine();
        // Smoothing goes through a setter, so the checkbox edits a copy and the session is called
        // only on a change. The two checkboxes after it write straight into the settings.
        bool smooth = session.smoothing();
        if (ImGui::Checkbox("smooth", &smooth)) {
            session.setSmoothing(smooth);
        }
        ImGui::SameLine();
        ImGui::Checkbox("predict", &settings.inputPipeline);
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("filter the pen's points, draw ahead of it, taper the ends");
        }
        ImGui::SameLine();
        ImGui::Checkbox("speed pressure", &settings.speedPressure);
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("mouse: slow is wide, fast is thin; off: the nominal width");
        }
        ImGui::SameLine();
        const char* shapes[] = {"linear", "soft", "firm"};
        // Finds the current curve by its name: "soft" stops the loop at 1. The search ends at 2
        // without comparing, so a name that is none of the three is shown as "firm", and the
        // setting itself stays as it is until the user picks an entry.
        int shape = 0;
        while (shape < 2 && settings.pressureCurve != shapes[shape]) {
            ++shape;
        }
        ImGui::SetNextItemWidth(70);
        // The items are separated by zero characters and must stay in the order of shapes, since
        // the chosen index is looked up there.
        if (ImGui::Combo("##shape", &shape, "linear\0soft\0firm\0")) {
            settings.pressureCurve = shapes[shape];
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("how pressure becomes width");
        }
        ImGui::SameLine();
        ImGui::SetNextItemWidth(80);
        ImGui::SliderFloat("range", &settings.pressureRange, 1.0f, 6.0f, "%.1fx");
        ImGui::SameLine();
        // The index of the entry is cast to background, so plain, ruled and grid must follow the
        // order of that enum.
        int paper = static_cast<int>(session.pageBackground());
        ImGui::SetNextItemWidth(80);
        if (ImGui::Combo("##paper", &paper, "plain\0ruled\0grid\0")) {
            session.setBackground(static_cast<background>(paper));
        }
        // Puts a button on the current row and returns whether it was pressed in this frame. A
        // disabled button never reports a press, so undo, for example, is called only when canUndo
        // was true just before.
        auto button = [](const char* label, bool enabled) {
            ImGui::SameLine();
            ImGui::BeginDisabled(!enabled);
            const bool pressed = ImGui::Button(label);
            ImGui::EndDisabled();
            return pressed;
        };
        if (button("undo", session.document().canUndo())) {
            session.undo();
        }
        if (button("redo", session.document().canRedo())) {
            session.redo();
        }
        if (button("clear", !session.document().strokes().empty())) {
            session.clear();
        }
        if (button("fit", true)) {
            session.fit();
        }
        if (button("open", true)) {
            session.askFor(pad_session::dialog::open);
        }
        if (button("save", true)) {
            session.askFor(pad_session::dialog::save);
        }
        if (button("export", true)) {
            session.askFor(pad_session::dialog::exportPicture);
        }
        // The distance from the top of the work area to the bar's lower edge, in window pixels. It
        // is read before End, while the bar is still ImGui's current window.
        _top = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y - screen->WorkPos.y;
    }
    // ImGui wants End after each Begin, even one that returned false, so this stays outside the
    // if.
    ImGui::End();
}

void pad_ui::statusLine(pad_session& session, const frame_stats& stats) {
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    // Counted afresh each frame by walking the strokes, so the cost grows with their number but
    // there is no total to keep in step with edits.
    std::size_t points = 0;
    for (const stroke_ptr& s : session.document().strokes()) {
        points += s->points()->points().size();
    }
    // The pivot (0, 1) puts the window's lower left corner at this position, so the bar sits on
    // the bottom edge whatever its height.
    ImGui::SetNextWindowPos(ImVec2(screen->WorkPos.x, screen->WorkPos.y + screen->WorkSize.y), 0,
                            ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("status", nullptr, barFlags)) {
        const auto& path = session.document().path();
        ImGui::Text(
            "strokes %zu  points %zu  frame %.2f ms  latency %.1f ms  "
            "zoom %.0f%%  %s%s  %s",
            session.document().strokes().size(), points, stats.lastFrame(), stats.lastLatency(),
            session.view().zoom() * 100.0f,
            path.empty() ? "untitled" : path.filename().string().c_str(),
            session.document().modified() ? "*" : "", session.status().c_str());
        _bottom = ImGui::GetWindowSize().y;
    }
    ImGui::End();
}

// Shows the dialog the session asks for and performs the open, save or export once a name is
// accepted. One body serves the three kinds; they differ in title, listing filter and final call.
void pad_ui::fileDialog(pad_session& session) {
    using dialog = pad_session::dialog;
    const dialog which = session.fileDialog();
    if (which == dialog::none) {
        // Forgetting the last kind makes the next request count as new, even one for the same
        // dialog, so its folder and name are set up again.
        _shown = dialog::none;
        return;
    }
    const char* title = which == dialog::open   ? "Open ink file"
                        : which == dialog::save ? "Save as (.json or .inkml)"
                                                : "Export PNG";
    const listing_filter filter =
        which == dialog::exportPicture ? listing_filter::picture : listing_filter::ink;
    // True only in the first frame of a dialog. Running this part in later frames would throw away
    // the folder and the name the user has chosen since.
    if (_shown != which) {
        // The dialog opens on the proposed name's folder, with its file name filled in.
        _shown = which;
        // A proposal of /home/a/page.json gives the folder /home/a and the name page.json; a plain
        // page.json has no parent, so the current folder is used. A proposal that is itself a
        // folder leaves the name empty. The error code keeps a failed query from throwing, and a
        // failed is_directory counts as "not a folder".
        const std::filesystem::path proposed = session.proposedName();
        std::error_code ignored;
        const bool isFolder = std::filesystem::is_directory(proposed, ignored);
        _folder = isFolder ? proposed : proposed.parent_path();
        if (_folder.empty()) {
            _folder = std::filesystem::current_path(ignored);
        }
        _name = isFolder ? std::string() : proposed.filename().string();
        _entries = listFolder(_folder, filter);
        ImGui::OpenPopup(title);
    }
    bool open = true;
    // The title is also the popup's identifier and must match the one given to OpenPopup. If the
    // popup is not open, the session's request is dropped too; otherwise it would stay pending
    // with nothing on screen.
    if (!ImGui::BeginPopupModal(title, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        session.closeDialog();
        return;
    }
    ImGui::TextUnformatted(_folder.string().c_str());
    bool accept = false;
    if (ImGui::BeginListBox("##files", ImVec2(460, 240))) {
        if (ImGui::Selectable("..")) {
            _folder = _folder.parent_path();
            _entries = listFolder(_folder, filter);
        }
        // Walks a copy, because a click on a folder replaces _entries inside the loop and would
        // invalidate the iteration.
        for (const folder_entry& entry : std::vector<folder_entry>(_entries)) {
            const std::string label = entry.folder ? entry.name + "/" : entry.name;
            if (ImGui::Selectable(label.c_str(), !entry.folder && entry.name == _name,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                if (entry.folder) {
                    _folder /= entry.name;
                    _entries = listFolder(_folder, filter);
                } else {
                    _name = entry.name;
                    // A single click only fills in the name; the second click of a double click
                    // accepts it as well.
                    accept = ImGui::IsMouseDoubleClicked(0);
                }
            }
        }
        ImGui::EndListBox();
    }
    ImGui::SetNextItemWidth(380);
    // Focus is given to the name field only when the dialog appears. Doing so each frame would
    // pull it back from the other widgets.
    if (ImGui::IsWindowAppearing()) {
        ImGui::SetKeyboardFocusHere();
    }
    // The widget stands to the left of ||, here and for the button below, so it is drawn even when
    // accept is already true. The other way round, a double click would skip drawing it in that
    // frame.
    accept = ImGui::InputText("name", &_name, ImGuiInputTextFlags_EnterReturnsTrue) || accept;
    accept = ImGui::Button(which == dialog::open ? "Open" : "OK") || accept;
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel") || !open;
    // An empty name is not accepted, and the dialog then stays open unless it is cancelled.
    if (accept && !_name.empty()) {
        // With the folder /home/a, the name b.json becomes /home/a/b.json, while a typed
        // /tmp/b.json is taken as it is.
        const std::filesystem::path chosen = std::filesystem::path(_name).is_absolute()
                                                 ? std::filesystem::path(_name)
                                                 : _folder / _name;
        session.closeDialog();
        ImGui::CloseCurrentPopup();
        if (which == dialog::open) {
            session.openFile(chosen);
        } else if (which == dialog::save) {
            session.saveFile(chosen);
        } else {
            session.exportPicture(chosen);
        }
    } else if (cancel) {
        session.closeDialog();
        // A quit that is still asked for is withdrawn with the dialog. Otherwise prompts, which
        // runs next, would put its question up again.
        session.cancelQuit();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Shows at most one prompt: the question about unsaved changes comes before the offer to recover
// old work, and both give way to a file dialog.
void pad_ui::prompts(pad_session& session) {
    if (session.fileDialog() != pad_session::dialog::none) {
        return;
    }
    if (session.quitAsked()) {
        // Called each frame while the quit is pending; ImGui keeps a popup open when it is
        // reopened in consecutive frames.
        ImGui::OpenPopup("Unsaved changes");
        if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::TextUnformatted("The page has changes that are not saved.");
            if (ImGui::Button("Save")) {
                ImGui::CloseCurrentPopup();
                session.save();
            }
            ImGui::SameLine();
            if (ImGui::Button("Quit without saving")) {
                session.quitWithoutSaving();  // the autosave stays for a later start
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel")) {
                session.cancelQuit();
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        return;
    }
    const auto& orphans = session.orphanAutosaves();
    if (orphans.empty() || _recoveryOffered) {
        return;
    }
    ImGui::OpenPopup("Unsaved work of an earlier pad");
    if (ImGui::BeginPopupModal("Unsaved work of an earlier pad", nullptr,
                               ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted("A pad that is no longer running left unsaved work:");
        // Iterates over a copy, since opening or deleting an autosave may change the session's
        // list. The path pushed as identifier tells apart the buttons of the rows, which carry the
        // same labels.
        for (const std::filesystem::path& orphan : std::vector<std::filesystem::path>(orphans)) {
            ImGui::PushID(orphan.string().c_str());
            ImGui::TextUnformatted(orphan.filename().string().c_str());
            ImGui::SameLine();
            if (ImGui::SmallButton("open")) {
                session.recover(orphan);
            }
            ImGui::SameLine();
            if (ImGui::SmallButton("delete")) {
                session.deleteAutosave(orphan);
            }
            ImGui::PopID();
        }
        // The list is asked for again here, after the buttons above have acted, so handling the
        // last entry closes the prompt as "Later" does. Either way it is not offered again by this
        // object.
        if (ImGui::Button("Later") || session.orphanAutosaves().empty()) {
            _recoveryOffered = true;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

// Draws over the page and the ImGui windows alike, as the foreground list is rendered last.
void pad_ui::overlays(pad_session& session, float scaleX, float scaleY) {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const canvas_view& view = session.view();
    // Page to window: the view gives drawable pixels, while ImGui places things in window pixels.
    // At a scale of 2, a point at drawable pixel 300 is drawn at 150.
    auto toWindow = [&](double x, double y) {
        return ImVec2(view.toScreenX(x) / scaleX, view.toScreenY(y) / scaleY);
    };
    const select_tool& selector = session.selector();
    if (selector.choosing() && !selector.outline().empty()) {
        const auto& outline = selector.outline();
        if (session.settings().lasso) {
            std::vector<ImVec2> points;
            for (const page_point& p : outline) {
                points.push_back(toWindow(p.x, p.y));
            }
            draw->AddPolyline(points.data(), static_cast<int>(points.size()), outlineColor,
                              ImDrawFlags_Closed, 1.0f);
        } else {
            // For a rectangle only the first and the last point of the outline count, taken as
            // opposite corners.
            draw->AddRect(toWindow(outline.front().x, outline.front().y),
                          toWindow(outline.back().x, outline.back().y), outlineColor, 0.0f, 0,
                          1.0f);
        }
    }
    if (!session.selection().empty()) {
        const page_rect b = session.selection().bounds();
        draw->AddRect(toWindow(b.x1, b.y1), toWindow(b.x2, b.y2), outlineColor, 0.0f, 0, 1.5f);
    }
    if (session.currentTool() == tool::eraser && session.interactive() &&
        !ImGui::GetIO().WantCaptureMouse) {
        // The eraser's cursor: the disk it erases.
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // The radius is divided by the pixel scale but not multiplied by the zoom, so the circle
        // keeps its size on screen at any zoom: a radius of 20 at scale 2 is drawn as 10 window
        // pixels.
        draw->AddCircle(mouse, session.settings().eraserRadius / scaleX, IM_COL32(90, 90, 90, 255),
                        32, 1.0f);
    }
}

}  // namespace zarn::ink::inkpad
