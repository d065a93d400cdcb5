#pragma once

// The pad without its window: the document and its history, the view, the selection, one
// handler per tool, the clipboard, the file actions and the autosave. Window events and script
// events come in as input_event; the window draws what the session holds and asks it for
// nothing else, so every gesture and every file rule can be tested without a display.
//
// Usage:
// 1. Make it with the options and an exporter (what renders the page as a picture), then
//    start() with the file to open, if any: that also finds autosaves of pads that are gone.
// 2. handle() each event; tick() once a frame for the autosave.
// 3. The window ends when running() is false, and returns exitCode(). requestQuit() (the window
//    was closed) ends at once when nothing is unsaved and asks otherwise; terminate() (SIGTERM,
//    SIGHUP) writes the autosave and ends without asking.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/png_io.h"
#include "tools/inkpad/autosave_store.h"
#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/eraser_tool.h"
#include "tools/inkpad/input_event.h"
#include "tools/inkpad/pad_document.h"
#include "tools/inkpad/pan_tool.h"
#include "tools/inkpad/pen_tool.h"
#include "tools/inkpad/select_tool.h"
#include "tools/inkpad/selection.h"

namespace zarn::ink::inkpad {

enum class tool { pen, highlighter, eraser, select, pan };
inline constexpr const char* toolNames[] = {"pen", "highlighter", "eraser", "select", "pan"};

enum class background { plain, ruled, grid };
inline constexpr const char* backgroundNames[] = {"plain", "ruled", "grid"};

struct session_options {
    bool autosave = true;
    std::filesystem::path autosaveFolder;  // empty: defaultAutosaveFolder()
    double autosaveSeconds = 30.0;
    bool speedPressure = true;  // a mouse's pressure from its speed (pen_tool.h)
    bool interactive = true;    // false under a script: nothing waits for a person's answer
};

// Renders the strokes as a picture of the page (the window's engine does it).
using page_exporter = std::function<host::rgba_image(const pad_document&)>;

class pad_session {
public:
    pad_session(session_options options, page_exporter exporter);
    ~pad_session();
    pad_session(const pad_session&) = delete;
    pad_session& operator=(const pad_session&) = delete;

    // Opens `file` (when not empty), else recovers the newest autosave of a pad that is gone.
    void start(const std::filesystem::path& file);
    void handle(const input_event& event);
    void tick(double nowMs);
    // Milliseconds from `nowMs` until tick() has work (the next autosave), or -1 for none.
    double nextDue(double nowMs) const;
    // Window pixels to drawable pixels, for the pointer's coordinates.
    void setPixelScale(float x, float y);

    // File actions; each says what it did in the status line and returns whether it did it.
    bool openFile(const std::filesystem::path& path);
    bool saveFile(const std::filesystem::path& path);
    bool exportPicture(const std::filesystem::path& path);
    // Saves under the page's name, or asks for one (fileDialog()).
    void save();
    // Recovers one of orphanAutosaves() onto the page (undoable).
    bool recover(const std::filesystem::path& autosave);
    // Forgets an orphan autosave for good.
    void deleteAutosave(const std::filesystem::path& autosave);
    const std::vector<std::filesystem::path>& orphanAutosaves() const { return _orphans; }

    void requestQuit();
    void cancelQuit() { _quitAsked = false; }
    void quitWithoutSaving();
    void terminate();
    bool running() const { return _running; }
    bool quitAsked() const { return _quitAsked; }
    int exitCode() const { return _exitCode; }

    // What a dialog of the window should ask for, with the name it proposes.
    enum class dialog { none, open, save, exportPicture };
    dialog fileDialog() const { return _dialog; }
    const std::filesystem::path& proposedName() const { return _proposed; }
    void askFor(dialog which);
    void closeDialog() { _dialog = dialog::none; }

    void undo();
    void redo();
    void fit();
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    void selectAll();
    void clear();

    pad_document& document() { return _document; }
    canvas_view& view() { return _view; }
    const canvas_view& view() const { return _view; }
    const class selection& selection() const { return _selection; }
    tool_settings& settings() { return _settings; }
    tool currentTool() const { return _tool; }
    void setTool(tool t);
    background pageBackground() const { return _background; }
    void setBackground(background b) { _background = b; }
    const pen_tool& activePen() const { return _tool == tool::highlighter ? _highlighter : _pen; }
    pen_tool& activePen() { return _tool == tool::highlighter ? _highlighter : _pen; }
    const select_tool& selector() const { return _select; }
    bool gestureActive() const { return _gesture != nullptr; }
    bool smoothing() const { return _smoothing; }
    void setSmoothing(bool on) { _smoothing = on; }
    bool uiShown() const { return _ui; }
    void setUiShown(bool shown) { _ui = shown; }

    const std::string& status() const { return _status; }
    void say(std::string message);
    const std::optional<autosave_store>& autosaves() const { return _autosave; }
    // Waits for the autosave under way, if any.
    void flushAutosave() {
        if (_autosave) {
            _autosave->flush();
        }
    }
    bool interactive() const { return _options.interactive; }

private:
    void press(const input_event& event);
    void motion(const input_event& event);
    void release(const input_event& event);
    void wheel(const input_event& event);
    void key(const input_event& event);
    void command(const input_event& event);
    void endGesture();
    pointer_event toPointer(const input_event& event) const;
    tool_handler& handlerFor(tool t);
    void autosaveNow();
    void finishAndExit(int code);

    session_options _options;
    page_exporter _exporter;
    pad_document _document;
    canvas_view _view;
    class selection _selection;
    tool_settings _settings;
    tool_context _context{_document, _view, _selection, _settings};
    pen_tool _pen{_context, false};
    pen_tool _highlighter{_context, true};
    eraser_tool _eraser{_context};
    select_tool _select{_context};
    pan_tool _pan{_context};
    tool _tool = tool::pen;
    tool_handler* _gesture = nullptr;  // the handler of the gesture under way
    bool _spaceDown = false;
    bool _smoothing = true;
    bool _ui = true;
    background _background = background::plain;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;

    std::vector<stroke_ptr> _clipboard;
    int _pastes = 0;  // pastes since the last copy: each lands a little further on

    std::optional<autosave_store> _autosave;
    std::vector<std::filesystem::path> _orphans;
    double _lastAutosave = 0.0;
    std::filesystem::path _lastExport;
    dialog _dialog = dialog::none;
    std::filesystem::path _proposed;
    bool _running = true;
    bool _quitAsked = false;
    int _exitCode = 0;
    std::string _status;
};

}  // namespace zarn::ink::inkpad
