// The session's keys, script commands, file actions, autosave and ending.

#include <algorithm>
#include <cstdio>

#include "host/formats/format_registry.h"
#include "host/input/pressure_mapping.h"
#include "tools/inkpad/input_script.h"
#include "tools/inkpad/pad_files.h"
#include "tools/inkpad/pad_session.h"

namespace zarn::ink::inkpad {

// Key names are matched whole, modifiers included, so "ctrl+z" and "ctrl+shift+z" are separate
// cases; a name not listed does nothing.
void pad_session::key(const input_event& event) {
    const std::string& k = event.name;
    // Space is the one key whose release matters, so it is handled before releases are dropped
    // below; otherwise _spaceDown would stay true after the first press.
    if (k == "space") {
        _spaceDown = event.down;
        return;
    }
    if (!event.down) {
        return;
    }
    const float cx = _view.width() / 2.0f, cy = _view.height() / 2.0f;
    if (k == "ctrl+z") {
        undo();
    } else if (k == "ctrl+y" || k == "ctrl+shift+z") {
        redo();
    } else if (k == "delete" || k == "backspace") {
        deleteSelection();
    } else if (k == "escape") {
        _selection.clear();
    } else if (k == "ctrl+c") {
        copy();
    } else if (k == "ctrl+x") {
        cut();
    } else if (k == "ctrl+v") {
        paste();
    } else if (k == "ctrl+a") {
        selectAll();
    } else if (k == "ctrl+s") {
        save();
    } else if (k == "ctrl+shift+s") {
        askFor(dialog::save);
    } else if (k == "ctrl+o") {
        askFor(dialog::open);
    } else if (k == "ctrl+e") {
        askFor(dialog::exportPicture);
    } else if (k == "f") {
        fit();
    } else if (k == "ctrl+0") {
        _view.zoomAround(cx, cy, 1.0f / _view.zoom());
    } else if (k == "ctrl+=" || k == "ctrl++" || k == "ctrl+shift+=") {
        _view.zoomAround(cx, cy, 1.25f);
    } else if (k == "ctrl+-") {
        // As a factor, 0.8 undoes 1.25 (1.25 * 0.8 = 1), so one step in and one step out cancel.
        _view.zoomAround(cx, cy, 0.8f);
    } else if (k == "p") {
        setTool(tool::pen);
    } else if (k == "h") {
        setTool(tool::highlighter);
    } else if (k == "e") {
        // Again on the eraser: the other kind of eraser.
        if (_tool == tool::eraser) {
            _settings.partialEraser = !_settings.partialEraser;
        }
        setTool(tool::eraser);
    } else if (k == "s") {
        setTool(tool::select);
    } else if (k == "l") {
        // Flips the selection shape even when coming from another tool; "s" picks the select tool
        // and leaves the shape alone.
        _settings.lasso = !_settings.lasso;
        setTool(tool::select);
    } else if (k == "tab") {
        _ui = !_ui;
    } else if (k.size() == 1 && k[0] >= '1' && k[0] <= '7') {
        // The size test comes first, so an empty name never reaches k[0]. The digit becomes its
        // value: "3" gives color 3.
        _settings.color = static_cast<std::uint32_t>(k[0] - '0');
    }
}

// Runs one script command: named choices and paths come from event.text, amounts and switches from
// event.number. A bad choice throws to the caller, while the file commands catch and report their
// own errors.
void pad_session::command(const input_event& event) {
    const std::string& c = event.name;
    // The position of the text in the list becomes the value, so a name list must stay in the
    // order of the values it stands for: "partial" is at index 1 of kinds and gives 1. An unknown
    // name throws before the target is written.
    auto pick = [&](const auto& names, auto& into) {
        const auto* found = std::find(std::begin(names), std::end(names), event.text);
        if (found == std::end(names)) {
            throw script_error("unknown " + c + " \"" + event.text + "\"");
        }
        into = static_cast<std::remove_reference_t<decltype(into)>>(found - std::begin(names));
    };
    if (c == "tool") {
        // Picks into a copy, so that the change itself goes through setTool, as it does for the
        // keys.
        tool t = _tool;
        pick(toolNames, t);
        setTool(t);
    } else if (c == "background") {
        pick(backgroundNames, _background);
    } else if (c == "eraser") {
        const char* kinds[] = {"whole", "partial"};
        int partial = 0;
        pick(kinds, partial);
        _settings.partialEraser = partial == 1;
    } else if (c == "pressure-shape") {
        // Called for its check alone; when it throws, the old curve name stays in the settings.
        input::pressure_curve::named(event.text);  // throws for an unknown name
        _settings.pressureCurve = event.text;
    } else if (c == "pressure-range") {
        _settings.pressureRange = static_cast<float>(
            std::clamp(event.number, 1.0, double{input::pressure_mapping::maxRange}));
    } else if (c == "color") {
        // Clamped as a double before the cast, because converting a value outside the 32-bit range
        // is undefined. 4294967295 is the largest such value, and -5 becomes 0.
        _settings.color = static_cast<std::uint32_t>(std::clamp(event.number, 0.0, 4294967295.0));
    } else if (c == "width") {
        // The width goes to the highlighter only while that is the current tool, and to the pen
        // under every other tool, so a script must choose the tool first. 0.01 is raised to 0.05.
        const auto width = static_cast<float>(std::clamp(event.number, 0.05, 500.0));
        (_tool == tool::highlighter ? _settings.highlighterWidth : _settings.penWidth) = width;
    } else if (c == "zoom") {
        _view.zoomAround(_view.width() / 2.0f, _view.height() / 2.0f,
                         static_cast<float>(event.number));
    } else if (c == "smoothing") {
        // For this and the other on/off commands, any number but 0 means on.
        _smoothing = event.number != 0.0;
    } else if (c == "pressure-curve") {
        _settings.speedPressure = event.number != 0.0;
    } else if (c == "input-pipeline") {
        _settings.inputPipeline = event.number != 0.0;
    } else if (c == "lasso") {
        _settings.lasso = event.number != 0.0;
    } else if (c == "ui") {
        _ui = event.number != 0.0;
    } else if (c == "open") {
        openFile(event.text);
    } else if (c == "save") {
        saveFile(event.text);
    } else if (c == "export") {
        exportPicture(event.text);
    } else if (c == "undo") {
        undo();
    } else if (c == "redo") {
        redo();
    } else if (c == "fit") {
        fit();
    } else if (c == "clear") {
        clear();
    } else if (c == "delete") {
        deleteSelection();
    } else if (c == "copy") {
        copy();
    } else if (c == "cut") {
        cut();
    } else if (c == "paste") {
        paste();
    } else if (c == "select-all") {
        selectAll();
    } else if (c == "quit") {
        // Goes past requestQuit, so a script's end never waits for an answer about unsaved work.
        finishAndExit(0);
    }
}

// Only notes which dialog is wanted and the path it starts with; no file is read or written here.
void pad_session::askFor(dialog which) {
    endGesture();
    _dialog = which;
    const std::filesystem::path& page = _document.path();
    switch (which) {
        case dialog::open:
            // Starts in the folder of the current page: for a/b.json the proposal is a.
            _proposed = page.empty() ? std::filesystem::path() : page.parent_path();
            break;
        case dialog::save:
            _proposed = page.empty() ? std::filesystem::path("drawing.json") : page;
            break;
        case dialog::exportPicture:
            _proposed = proposedExportName(_lastExport, page);
            break;
        case dialog::none:
            break;
    }
}

void pad_session::save() {
    if (_document.path().empty()) {
        askFor(dialog::save);
    } else {
        saveFile(_document.path());
    }
}

// Reads the whole file before touching the document, so a file that cannot be read leaves page,
// selection and history as they were. Returns false after reporting the error.
bool pad_session::openFile(const std::filesystem::path& path) {
    // A stroke under the pen is finished first, so that it is on the page that the opening
    // replaces (and comes back with undo).
    endGesture();
    try {
        host::ink_document opened = host::readInkFile(path);
        _document.open(std::move(opened.strokes), path, opened.canvas);
        // The selection and the last export name belonged to the page just replaced.
        _selection.clear();
        _lastExport.clear();
        fit();
        // What the reader could not use may change the picture (a file of several drawings
        // opens its first): the status line says the first warning, stderr all of them.
        std::string status = "opened " + path.string();
        if (!opened.warnings.empty()) {
            // With three warnings the line shows the first, then "(and 2 more warnings on
            // stderr)".
            status += " - " + opened.warnings.front();
            if (opened.warnings.size() > 1) {
                status += " (and " + std::to_string(opened.warnings.size() - 1) +
                          " more warnings on stderr)";
            }
        }
        for (const std::string& warning : opened.warnings) {
            std::fprintf(stderr, "inkpad: warning: %s\n", warning.c_str());
        }
        say(status);
        return true;
    } catch (const std::exception& error) {
        say(error.what());
        std::fprintf(stderr, "inkpad: %s\n", error.what());
        return false;
    }
}

// Writes the page and ties the document to the file written. Every error ends in the catch below,
// which leaves the document's saved state untouched.
bool pad_session::saveFile(const std::filesystem::path& path) {
    endGesture();
    try {
        const std::filesystem::path target = saveTarget(path);
        // A copy: the frame filled in below goes to the file alone, and the document's own canvas
        // stays not given.
        host::ink_canvas canvas = _document.canvas();
        if (!canvas.given) {
            // The page as the window shows it, so that another tool frames it the same way.
            const page_rect seen = _view.visiblePage();
            // Turns corners into origin and size: (10, 20) to (110, 70) becomes 10, 20, 100, 50.
            canvas = {seen.x1, seen.y1, seen.x2 - seen.x1, seen.y2 - seen.y1, true};
        }
        saveInk(target, _document.strokes(), canvas);
        // Must follow saveInk: if the write throws, the page still counts as modified.
        _document.markSaved(target);
        say("saved " + target.string());
        // A quit that was waiting on unsaved work is completed by this save. A failed save does
        // not get here, so the pad stays open.
        if (_quitAsked) {
            finishAndExit(0);
        }
        return true;
    } catch (const std::exception& error) {
        say(error.what());
        std::fprintf(stderr, "inkpad: %s\n", error.what());
        return false;
    }
}

// Exporting does not mark the page as saved, since a picture is no replacement for the ink file.
bool pad_session::exportPicture(const std::filesystem::path& path) {
    endGesture();
    try {
        const std::filesystem::path target = exportTarget(path);
        if (!_exporter) {
            throw std::runtime_error("this pad cannot render pictures");
        }
        host::writePng(target, _exporter(_document));
        _lastExport = target;
        say("exported " + target.string());
        return true;
    } catch (const std::exception& error) {
        say(error.what());
        std::fprintf(stderr, "inkpad: %s\n", error.what());
        return false;
    }
}

// Brings the autosave in line with the page: dropped when the page is saved, written when the page
// has changed since the last write.
void pad_session::autosaveNow() {
    if (!_autosave) {
        return;
    }
    if (!_document.modified()) {
        // Nothing unsaved: no autosave is needed, and none must outlive a crash to be offered.
        if (_autosave->holdsFile()) {
            _autosave->discard();
        }
        return;
    }
    // State numbers name page contents, so an idle page, or an undo followed by its redo, causes
    // no second write.
    if (_autosave->writtenState() != _document.state()) {
        _autosave->write(_document.strokes(), _document.canvas(), _document.state());
    }
}

// Errors are collected on every tick, not just when a write is due, so a failure reaches the
// status line without waiting for the next interval.
void pad_session::tick(double nowMs) {
    if (_autosave) {
        if (std::string error = _autosave->takeError(); !error.empty()) {
            say("autosave failed: " + error);
        }
    }
    if (nowMs - _lastAutosave >= _options.autosaveSeconds * 1000.0) {
        _lastAutosave = nowMs;
        autosaveNow();
    }
}

// Milliseconds until tick has autosave work, or -1 if there is none. A saved page whose autosave
// file still exists counts as work, because that file has to be discarded.
double pad_session::nextDue(double nowMs) const {
    if (!_autosave || (!_document.modified() && !_autosave->holdsFile())) {
        return -1.0;
    }
    // Last run at 10000, interval 30 s, now 25000: 15000 left. An overdue run gives 0, as a
    // negative result would read as nothing due.
    return std::max(0.0, _lastAutosave + _options.autosaveSeconds * 1000.0 - nowMs);
}

// With unsaved work in an interactive pad this only raises _quitAsked; the loop goes on until
// saveFile or quitWithoutSaving ends it.
void pad_session::requestQuit() {
    endGesture();
    if (_document.modified() && _options.interactive) {
        _quitAsked = true;
        _ui = true;
    } else {
        finishAndExit(0);
    }
}

// Without saving to the page's file, that is: finishAndExit still writes the autosave if there is
// one.
void pad_session::quitWithoutSaving() {
    finishAndExit(0);
}

// Asks nothing, unlike requestQuit. Unsaved work without an autosave gives exit code 1; otherwise
// finishAndExit stores it.
void pad_session::terminate() {
    endGesture();
    if (_document.modified() && !_autosave) {
        std::fprintf(stderr, "inkpad: ended by a signal with unsaved work and no autosave\n");
        finishAndExit(1);
        return;
    }
    finishAndExit(0);
}

// Does not leave the process: it clears _running and sets the exit code, and then returns to its
// caller.
void pad_session::finishAndExit(int code) {
    endGesture();
    // Unsaved work stays in the autosave for the next start; a saved page needs none.
    autosaveNow();
    if (_autosave) {
        // Flushed before the error is taken, so that the outcome of the write just requested is
        // known.
        _autosave->flush();
        if (std::string error = _autosave->takeError(); !error.empty()) {
            std::fprintf(stderr, "inkpad: the autosave failed, unsaved work is lost: %s\n",
                         error.c_str());
            // A code that already reports an error is kept; only 0 turns into 1.
            code = code == 0 ? 1 : code;
        } else if (_document.modified()) {
            std::fprintf(stderr, "inkpad: unsaved work is kept in %s\n",
                         _autosave->ownFile().string().c_str());
        }
    }
    _quitAsked = false;
    _running = false;
    _exitCode = code;
}

}  // namespace zarn::ink::inkpad
