/*
 * Turns input events into tool gestures and page actions. A press picks a handler, which _gesture
 * holds until the release, the pointer leaving or an action that must finish it first; while it is
 * set, further presses are ignored. Actions that change the page end the gesture before touching
 * the document, so no handler works on a page replaced under it. After each event the document's
 * state number tells whether the selection has to be brought up to date. Pointer positions are
 * scaled to drawable pixels before a tool or the view sees them.
 */
#include "tools/inkpad/pad_session.h"

#include <cmath>
#include <cstdio>

#include "host/formats/format_registry.h"
#include "tools/inkpad/pad_files.h"

namespace zarn::ink::inkpad {

namespace {

// How far each paste lands from the last, in drawable pixels.
constexpr float pasteStep = 16.0f;
// The margin fit() leaves around the page, in drawable pixels.
constexpr float fitMargin = 24.0f;

}  // namespace

pad_session::pad_session(session_options options, page_exporter exporter)
    : _options(std::move(options)), _exporter(std::move(exporter)) {
    _settings.speedPressure = _options.speedPressure;
}

pad_session::~pad_session() = default;

void pad_session::say(std::string message) {
    _status = std::move(message);
}

void pad_session::start(const std::filesystem::path& file) {
    if (_options.autosave) {
        const auto folder =
            _options.autosaveFolder.empty() ? defaultAutosaveFolder() : _options.autosaveFolder;
        // Failing here is not fatal: the reason goes to the status line and stderr, and the pad
        // starts all the same.
        try {
            _autosave.emplace(folder);
            _orphans = _autosave->orphans();
        } catch (const std::exception& error) {
            say(std::string("no autosave: ") + error.what());
            std::fprintf(stderr, "inkpad: %s\n", _status.c_str());
        }
    }
    if (!file.empty()) {
        openFile(file);
    } else {
        // Work a pad left unsaved when it ended: back on the page, still unsaved. Autosaves that
        // cannot be read stay where they are for the person to look at.
        for (std::size_t i = 0; i < _orphans.size(); ++i) {
            // Success takes the adopted path out of _orphans, which shifts the later elements; the
            // loop stops there, so the index is not used again.
            if (recover(_orphans[i])) {
                break;
            }
        }
    }
    for (const std::filesystem::path& orphan : _orphans) {
        std::fprintf(stderr, "inkpad: unsaved work of an earlier pad is kept in %s\n",
                     orphan.string().c_str());
    }
}

bool pad_session::recover(const std::filesystem::path& which) {
    const std::filesystem::path autosave = which;  // `which` may be an element of _orphans
    try {
        // Reading comes first: a file that cannot be read throws while the page, the gesture and
        // the selection are still as they were.
        host::ink_document recovered = host::readInkFile(autosave);
        endGesture();
        _selection.clear();
        _document.recover(std::move(recovered.strokes), recovered.canvas);
        // The recovered page is this pad's unsaved work now; its autosave is this pad's own.
        if (_autosave && _autosave->adopt(autosave)) {
            std::erase(_orphans, autosave);
        }
        fit();
        say("recovered unsaved work from " + autosave.string());
        std::fprintf(stderr, "inkpad: %s\n", _status.c_str());
        return true;
    } catch (const std::exception& error) {
        say(std::string("an autosave cannot be read (it is kept): ") + error.what());
        std::fprintf(stderr, "inkpad: %s\n", _status.c_str());
        return false;
    }
}

void pad_session::deleteAutosave(const std::filesystem::path& which) {
    const std::filesystem::path autosave = which;  // `which` may be an element of _orphans
    std::error_code ignored;
    // Only a path still listed is removed from disk. One that recover() adopted has left the list,
    // so the pad's current autosave cannot be deleted through here.
    if (std::erase(_orphans, autosave) > 0) {
        std::filesystem::remove(autosave, ignored);
        say("deleted " + autosave.string());
    }
}

void pad_session::setPixelScale(float x, float y) {
    // Zero, negative and NaN scales all fail the comparison and become 1, so that pointer
    // positions never collapse to one point or turn mirrored.
    _scaleX = x > 0.0f ? x : 1.0f;
    _scaleY = y > 0.0f ? y : 1.0f;
}

// Only the position is scaled; pressure and time pass through as they came.
pointer_event pad_session::toPointer(const input_event& event) const {
    return {event.x * _scaleX, event.y * _scaleY, event.pressure, event.timeMs};
}

tool_handler& pad_session::handlerFor(tool t) {
    switch (t) {
        case tool::pen:
            return _pen;
        case tool::highlighter:
            return _highlighter;
        case tool::eraser:
            return _eraser;
        case tool::select:
            return _select;
        case tool::pan:
            break;
    }
    return _pan;
}

void pad_session::setTool(tool t) {
    // Choosing the tool already in use leaves its gesture running. Any other choice finishes the
    // gesture first, so a stroke half drawn is not carried into the next tool.
    if (t != _tool) {
        endGesture();
        _tool = t;
    }
}

void pad_session::endGesture() {
    // Does nothing without a gesture, so callers need not check. It uses finish() rather than
    // release() because there is no pointer position to end at.
    if (_gesture != nullptr) {
        _gesture->finish();
        _gesture = nullptr;
    }
}

void pad_session::handle(const input_event& event) {
    const bool pointed =
        event.what == input_event::kind::press || event.what == input_event::kind::move ||
        event.what == input_event::kind::release || event.what == input_event::kind::wheel;
    // The test is made on the converted position, since a finite event can still overflow through
    // the scale or the view. Leave, key and command events skip it: they do not point at anything.
    if (pointed && !(std::isfinite(_view.toPageX(event.x * _scaleX)) &&
                     std::isfinite(_view.toPageY(event.y * _scaleY)))) {
        return;  // no place on the page: nothing a tool could do with it
    }
    const std::uint64_t before = _document.state();
    switch (event.what) {
        case input_event::kind::press:
            press(event);
            break;
        case input_event::kind::move:
            motion(event);
            break;
        case input_event::kind::release:
            release(event);
            break;
        case input_event::kind::leave:
            endGesture();
            break;
        case input_event::kind::wheel:
            wheel(event);
            break;
        case input_event::kind::key:
            key(event);
            break;
        case input_event::kind::command:
            command(event);
            break;
    }
    if (_document.state() != before) {
        _selection.follow(_document);  // strokes that left the page leave the selection
    }
}

void pad_session::press(const input_event& event) {
    if (_gesture != nullptr) {
        return;
    }
    // Panning this way leaves _tool alone, so the next plain press uses the chosen tool again.
    if (event.button == 2 || (_spaceDown && event.button == 1)) {
        _gesture = &_pan;
    } else if (event.button == 1) {
        _gesture = &handlerFor(_tool);
    } else {
        return;
    }
    _gesture->press(toPointer(event));
    // A handler may have nothing to do after a press. Keeping it in _gesture would make the next
    // press be ignored.
    if (!_gesture->active()) {
        _gesture = nullptr;
    }
}

void pad_session::motion(const input_event& event) {
    if (_gesture == nullptr) {
        return;
    }
    const pointer_event p = toPointer(event);
    // Valid positions run from 0 up to but not including the size: in a view 800 wide, x = 799.5
    // is inside and x = 800 is outside.
    const bool outside = p.x < 0.0f || p.y < 0.0f || p.x >= _view.width() || p.y >= _view.height();
    // Only the two drawing tools stop at the edge; erasing, selecting and panning go on outside. A
    // pointer that comes back does not resume the stroke until it is pressed again.
    if (outside && (_gesture == &_pen || _gesture == &_highlighter)) {
        endGesture();  // the pointer left the window: the stroke ends at its edge
        return;
    }
    _gesture->motion(p);
}

void pad_session::release(const input_event& event) {
    if (_gesture != nullptr) {
        _gesture->release(toPointer(event));
        _gesture = nullptr;
    }
}

void pad_session::wheel(const input_event& event) {
    const float x = event.x * _scaleX, y = event.y * _scaleY;
    if (event.ctrl) {
        // Powers make steps cancel: an amount of 1 multiplies the zoom by 1.1 and -1 divides it by
        // 1.1, so one notch in and one out restore it.
        _view.zoomAround(x, y, std::pow(1.1f, event.amount));
        return;
    }
    // A notch scrolls about three lines of text at any zoom.
    constexpr float notch = 48.0f;
    // The pixel scale keeps the distance the same on dense displays: with a scale of 2, one notch
    // pans 96 drawable pixels. The horizontal amount has the opposite sign.
    _view.panBy(-event.amountX * notch * _scaleX, event.amount * notch * _scaleY);
}

void pad_session::fit() {
    const auto& bounds = _document.bounds();
    page_rect page = nothing;
    for (const page_rect& b : bounds) {
        page = unite(page, b);
    }
    const host::ink_canvas& canvas = _document.canvas();
    if (canvas.given) {
        // The canvas is stored as a corner and a size, the rectangle as two corners: x = 10 and
        // width = 200 give a right edge of 210.
        page = unite(page, {canvas.x, canvas.y, canvas.x + canvas.width, canvas.y + canvas.height});
    }
    if (isEmpty(page)) {
        _view.reset();
        return;
    }
    // Ink seen whole, but never so close that a few strokes fill the window.
    constexpr float closest = 4.0f;
    _view.fit(page, fitMargin, closest);
}

void pad_session::undo() {
    // If finishing the gesture records a change, that change is the newest entry and the one
    // undone.
    endGesture();
    _document.undo();
}

void pad_session::redo() {
    endGesture();
    _document.redo();
}

void pad_session::copy() {
    _clipboard.clear();
    // Walking the page rather than the selection's ids keeps the drawing order, so pasted strokes
    // overlap as the copied ones did. The pointers are shared, and the clipboard keeps its strokes
    // after they leave the page. An empty selection empties the clipboard.
    for (const stroke_ptr& stroke : _document.strokes()) {
        if (_selection.ids().count(stroke->getId()) != 0) {
            _clipboard.push_back(stroke);
        }
    }
    _pastes = 0;
    if (!_clipboard.empty()) {
        say("copied " + std::to_string(_clipboard.size()) + " strokes");
    }
}

void pad_session::cut() {
    // Copying must come first, because deleting clears the selection it reads.
    copy();
    deleteSelection();
}

void pad_session::paste() {
    if (_clipboard.empty()) {
        return;
    }
    endGesture();
    ++_pastes;
    // Dividing by the zoom turns drawable pixels into page units: the third paste at zoom 2 moves
    // by 16 * 3 / 2 = 24 units, seen as 48 pixels. Each paste is measured from the copied strokes,
    // not from the previous paste.
    const float offset = pasteStep * static_cast<float>(_pastes) / _view.zoom();
    std::vector<stroke_ptr> pasted;
    std::set<std::uint32_t> ids;
    for (const stroke_ptr& stroke : _clipboard) {
        stroke_ptr copy = movedStroke(*stroke, offset, offset);
        // movedStroke() keeps the original's id, which may still be on the page, and insert()
        // throws for such a duplicate.
        copy->setId(_document.nextId());
        ids.insert(copy->getId());
        pasted.push_back(std::move(copy));
    }
    _document.insert(std::move(pasted));
    // The new ids are chosen after the insert, when their strokes are on the page.
    _selection.choose(std::move(ids), _document);
}

void pad_session::deleteSelection() {
    if (!_selection.empty()) {
        endGesture();
        // The ids are read after the gesture has ended, so they include whatever its finish did to
        // the selection.
        _document.erase(_selection.ids());
        _selection.clear();
    }
}

void pad_session::selectAll() {
    std::set<std::uint32_t> ids;
    for (const stroke_ptr& stroke : _document.strokes()) {
        ids.insert(stroke->getId());
    }
    _selection.choose(std::move(ids), _document);
    setTool(tool::select);
}

void pad_session::clear() {
    endGesture();
    _document.clear();
    // The clipboard is left alone, so strokes copied before can still be pasted onto the empty
    // page.
    _selection.clear();
}

}  // namespace zarn::ink::inkpad
