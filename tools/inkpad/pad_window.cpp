/*
 * Runs the pad: it opens the window, builds what draws into it, and loops until the session stops.
 * Each turn waits for work, hands SDL events and due script events to the session, lets the
 * session do its timed work, and draws a frame if one is wanted. A frame is layered from the
 * finished strokes up through the stroke under the pen and a dragged selection to the interface. A
 * script replaces the user's pen and keyboard input and ends the pad after its last event. Times
 * are milliseconds on one clock, which lets a frame measure how long its input waited.
 */
#include "tools/inkpad/pad_window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include "engines/gl/gl_engine.h"
#include "host/ink_configuration.h"
#include "tools/inkpad/dry_cache.h"
#include "tools/inkpad/dry_layer.h"
#include "tools/inkpad/frame_stats.h"
#include "tools/inkpad/gl_window.h"
#include "tools/inkpad/input_script.h"
#include "tools/inkpad/live_ink.h"
#include "tools/inkpad/pad_ui.h"
#include "tools/inkpad/page_renderer.h"
#include "tools/inkpad/sdl_input.h"
#include "tools/inkpad/termination_signals.h"
#include "tools/inkpad/tool_cursors.h"
#include "tools/inkpad/x11_pen.h"

namespace zarn::ink::inkpad {

namespace {

using clock_type = std::chrono::steady_clock;

// Owns the window, the GL objects and the session for one run. It cannot be copied, because the
// signal callback and the session's render callback hold its address.
class pad_window {
public:
    explicit pad_window(const pad_options& options);
    ~pad_window();
    pad_window(const pad_window&) = delete;
    pad_window& operator=(const pad_window&) = delete;

    int run();

private:
    void resizeToDrawable();
    // Waits for something to do: an event, the script's next event, the next autosave.
    void waitForWork();
    // Hands every waiting event to the session; returns whether there was any.
    bool pumpEvents();
    bool replayScript();
    void frame();
    const char* frameKind(bool wasMoving) const;
    // The selection being dragged, where it is dragged (dry_cache::hiddenPicture).
    void drawDragged(const std::optional<dry_cache::picture>& picture);
    void printStats();
    // Milliseconds since _start. Event times are compared with this value, so both must count from
    // the same moment.
    double now() const {
        return std::chrono::duration<double, std::milli>(clock_type::now() - _start).count();
    }

    pad_options _options;
    clock_type::time_point _start = clock_type::now();
    // Set by the signal callback and taken by run. This and _terminateEvent are declared before
    // _signals, so they are initialised before the callback can use them.
    std::atomic<bool> _terminate{false};
    // Zero until SDL has handed out an event type; before that the callback only sets the flag, as
    // there is no event to push yet.
    std::uint32_t _terminateEvent = 0;
    termination_signals _signals;  // before SDL starts its threads
    std::optional<pad_session> _session;

    // The window first: what is made with its context goes before it.
    std::unique_ptr<gl_window> _gl;
    std::optional<sdl_input> _input;
    std::unique_ptr<x11_pen> _pen;
    std::unique_ptr<tool_cursors> _cursors;

    std::shared_ptr<host::ink_configuration> _configuration;
    std::shared_ptr<graphics::gl::igl_engine> _engine;
    std::unique_ptr<dry_layer> _layer;
    std::unique_ptr<dry_cache> _dry;
    std::unique_ptr<live_ink> _live;
    pad_ui _ui;

    std::vector<input_event> _script;
    std::size_t _scriptNext = 0;
    // Negative until the first call of replayScript, which makes that moment the script's time
    // zero.
    double _scriptStart = -1.0;
    bool _screenshotDue = false;
    bool _wasMoving = false;  // a selection was being dragged in the last frame
    float _dragX = 0.0f;      // where it was drawn, in pixels from where it was lifted
    float _dragY = 0.0f;
    int _framesWanted = 2;  // frames still to draw after something happened (the UI settles)
    frame_stats _stats;
    // Times of the input handled since the last frame. frame turns them into latencies and empties
    // the list.
    std::vector<double> _pendingInputTimes;
};

// The order of construction matters: the engine is created on the context that _gl makes current,
// the cache and the live ink take the engine, and the session's callback uses both engine and
// cache.
pad_window::pad_window(const pad_options& options)
    : _options(options), _signals([this](int) {
          _terminate.store(true);
          if (_terminateEvent != 0) {
              SDL_Event wake{};
              wake.type = _terminateEvent;
              SDL_PushEvent(&wake);
          }
      }) {
    // The script is read before the window is made, so one that cannot be read or parsed ends the
    // start with an exception and no window appears.
    if (!_options.script.empty()) {
        _script = parseScript(host::readInkFileText(_options.script), _options.script.string());
        _options.session.interactive = false;
    }
    _gl = std::make_unique<gl_window>(_options.width, _options.height, _options.vsync,
                                      !_options.script.empty());
    _terminateEvent = SDL_RegisterEvents(1);
    // The input translator gets SDL's tick count and the clock restarts right after it, so event
    // times and now() share nearly the same zero.
    _input.emplace(SDL_GetTicks());
    _start = clock_type::now();
    _configuration = std::make_shared<host::ink_configuration>();
    _engine = graphics::gl::createEngineOnCurrentContext();
    _layer = std::make_unique<dry_layer>();
    _dry = std::make_unique<dry_cache>(_configuration, _engine);
    _live = std::make_unique<live_ink>(_configuration, _engine);
    _pen = std::make_unique<x11_pen>(_gl->window());
    _cursors = std::make_unique<tool_cursors>();
    _session.emplace(_options.session, [this](const pad_document& document) {
        return renderPage(_engine, *_dry, document);
    });
    _session->setUiShown(_options.ui);
    // Comes last because it needs the layer, the cache and the session to exist.
    resizeToDrawable();
}

// The session goes first, since its render callback uses the engine and the cache. It is declared
// before _gl, so the order of the members alone would destroy it only after the window.
pad_window::~pad_window() {
    // Everything made through the engine goes before the context.
    _session.reset();
    _cursors.reset();
    _pen.reset();
    _live.reset();
    _dry.reset();
    _layer.reset();
    _engine.reset();
}

// measure comes first, as the sizes and scales handed on below are what it finds. The cache is
// invalidated because the layer it draws into has changed size.
void pad_window::resizeToDrawable() {
    _gl->measure();
    _layer->resize(_gl->drawableWidth(), _gl->drawableHeight());
    _session->view().setWindow(static_cast<float>(_gl->drawableWidth()),
                               static_cast<float>(_gl->drawableHeight()), _gl->maxViewport());
    _session->setPixelScale(_gl->scaleX(), _gl->scaleY());
    _dry->invalidate();
}

// Returns at once while frames are still to be drawn. A signal that arrives after this check still
// ends the wait, because its callback pushes an event.
void pad_window::waitForWork() {
    if (_framesWanted > 0 || _terminate.load()) {
        return;
    }
    // A negative value means that nothing is scheduled, which leads to the wait without a limit
    // below.
    double due = _session->nextDue(now());
    if (!_script.empty()) {
        // The time left until the next script event: started at 100, with an event at 50 and now()
        // at 120, it is 30 ms. A script that has not started or has run out gives 0, so the loop
        // goes on without waiting.
        const double next = _scriptNext < _script.size() && _scriptStart >= 0.0
                                ? std::max(0.0, _scriptStart + _script[_scriptNext].timeMs - now())
                                : 0.0;
        due = due < 0.0 ? next : std::min(due, next);
    }
    if (due < 0.0) {
        // With a null pointer SDL leaves the event in the queue, where pumpEvents then finds it.
        SDL_WaitEvent(nullptr);
    } else if (due >= 1.0) {
        // Waits of under a millisecond are skipped, as they would be cut to 0. The cap keeps the
        // value within an int; after a capped wait the loop comes round and waits again.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min(due, 1e6)));
    }
}

bool pad_window::pumpEvents() {
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_SYSWMEVENT) {
            // Skipped before any is set, so these events alone do not cause a redraw.
            continue;  // raw events, read by the pen's watch as they came
        }
        any = true;
        ImGui_ImplSDL2_ProcessEvent(&event);
        // Its only job was to end the wait; run acts on the _terminate flag.
        if (event.type == _terminateEvent) {
            continue;
        }
        if (event.type == SDL_QUIT) {
            _session->requestQuit();
            continue;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            resizeToDrawable();
            continue;
        }
        if (event.type == SDL_DROPFILE) {
            if (event.drop.file != nullptr) {
                _session->openFile(event.drop.file);
                // SDL hands the dropped file's name over to the receiver, who has to free it.
                SDL_free(event.drop.file);
            }
            continue;
        }
        if (!_script.empty()) {
            // A script is the only input: the real pointer crossing the window (or another
            // window appearing over it) must not end or add to its gestures.
            continue;
        }
        const ImGuiIO& io = ImGui::GetIO();
        const bool ui = _session->uiShown() || _session->fileDialog() != pad_session::dialog::none;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(_gl->window(), &ww, &wh);
        // What ImGui wants counts only while some interface is up, and the mouse is left to a
        // gesture under way, so a stroke that crosses the tool bar goes on.
        if (auto e =
                _input->translate(event, ui && io.WantCaptureMouse && !_session->gestureActive(),
                                  ui && io.WantCaptureKeyboard, ww, wh)) {
            const bool pointer = event.type == SDL_MOUSEMOTION ||
                                 event.type == SDL_MOUSEBUTTONDOWN ||
                                 event.type == SDL_MOUSEBUTTONUP;
            if (pointer && _pen->found()) {
                if (std::optional<float> pressure = _pen->next()) {
                    e->pressure = *pressure;  // a tablet's pen moved the pointer
                }
            }
            // Commands are left out of the latency figures, which measure pen and pointer input.
            if (e->what != input_event::kind::command) {
                _pendingInputTimes.push_back(e->timeMs);
            }
            _session->handle(*e);
        }
    }
    return any;
}

// Hands over the script events that are due, in order; with a start of 100, an event at 50 is due
// once now() reaches 150. The clock is read again for each event, so those that fall due meanwhile
// are taken in the same call.
bool pad_window::replayScript() {
    if (_script.empty()) {
        return false;
    }
    if (_scriptStart < 0.0) {
        _scriptStart = now();
    }
    bool any = false;
    while (_scriptNext < _script.size() && _scriptStart + _script[_scriptNext].timeMs <= now() &&
           _session->running()) {
        input_event e = _script[_scriptNext++];
        // Moves the copy onto the pad's clock. Latency then counts from when the event was due,
        // not from when it was picked up.
        e.timeMs += _scriptStart;
        _pendingInputTimes.push_back(e.timeMs);
        _session->handle(e);
        any = true;
    }
    return any;
}

int pad_window::run() {
    _session->start(_options.open);
    while (_session->running()) {
        waitForWork();
        const bool events = pumpEvents();
        const bool scripted = replayScript();
        // Checked after the events of this turn are handled, so they reach the session before it
        // terminates. The loop is left without another frame, but the statistics are still
        // printed.
        if (_terminate.exchange(false)) {
            _session->terminate();
            break;
        }
        _session->tick(now());
        const bool scriptDone = !_script.empty() && _scriptNext == _script.size();
        if (events || scripted || scriptDone) {
            // Raises the count to two instead of adding to it, so a burst of events does not queue
            // up frames.
            _framesWanted = std::max(_framesWanted, 2);
        }
        if (_framesWanted > 0 && _session->running()) {
            frame();
            --_framesWanted;
            // With one frame wanted, the count has just dropped to 0; setting it back to 1 keeps
            // waitForWork from sleeping on unfinished drawing.
            if (_dry->busy()) {
                _framesWanted = std::max(_framesWanted, 1);  // work spread over frames goes on
            }
        }
        if (scriptDone && _session->running()) {
            // One frame shows the script's last event (and is the screenshot); then the pad ends.
            _screenshotDue = !_options.screenshot.empty();
            // No further frame follows in which spread work could go on, so it is settled before
            // this one.
            _dry->settle(*_layer, _session->view());
            frame();
            _session->quitWithoutSaving();
        }
    }
    if (_options.stats) {
        printStats();
    }
    return _session->exitCode();
}

// Names the frame for the statistics. The first match wins: a live stroke comes before a drag, and
// a drag before the cache's own work. wasMoving is the state of the frame before, which is how the
// frame of the drop still counts as a move.
const char* pad_window::frameKind(bool wasMoving) const {
    if (_session->activePen().liveStroke()) {
        return "drawing";
    }
    // A drag's frames, its first (the lift) and its last (the drop) with them.
    if (wasMoving || _session->selection().moving()) {
        return "move";
    }
    switch (_dry->lastWork()) {
        case dry_cache::work::pan:
            return "pan";
        case dry_cache::work::partial:
            return "edit";
        case dry_cache::work::restored:
            return "restore";
        case dry_cache::work::whole:
            return "whole";
        case dry_cache::work::added:
            return "added";
        case dry_cache::work::dropping:
            return "move";  // the drop's strokes drawn over several frames
        case dry_cache::work::lifting:
            return "other";  // the lift of a selection made ahead, over several frames
        case dry_cache::work::none:
            break;
    }
    return "other";
}

void pad_window::frame() {
    const double frameStart = now();
    pad_session& s = *_session;
    _configuration->setSmoothing(s.smoothing());
    _dry->setSmoothing(s.smoothing());
    // Strokes being dragged are kept out of the dry layer and drawn as a picture further down.
    // Without this they would also show at their old place.
    const std::set<std::uint32_t> hidden =
        s.selection().moving() ? s.selection().ids() : std::set<std::uint32_t>();
    _dry->update(*_layer, s.document(), s.document().takeChanges(), hidden, s.view(),
                 s.pageBackground(), s.selection().ids());
    pen_tool& pen = s.activePen();
    // A live stroke is handed over again only when it has changed. Without a stroke the update
    // runs each frame with null, so that nothing of the last one remains.
    if (pen.takeLiveChange() || !pen.liveStroke()) {
        _live->update(pen.liveStroke(), s.view());
    }
    // Set in each frame even if the stroke is unchanged, because the tail depends on the current
    // time.
    _live->setTail(pen.tail(now()), s.view());

    // The frame: the dry layer, the dragged selection, the stroke under the pen, the tool bar.
    _layer->copyTo(0);
    bindHostFramebuffer(*_engine, 0, _gl->drawableWidth(), _gl->drawableHeight());
    _live->draw(s.view());
    _gl->beginUi();
    if (s.selection().moving()) {
        // Offsets are in page units: 3.3 at a zoom of 1.5 is 4.95 pixels, drawn as 5. The values
        // stay in the members, so after the drop the picture can be held at the same place.
        _dragX = std::round(s.selection().offsetX() * s.view().zoom());
        _dragY = std::round(s.selection().offsetY() * s.view().zoom());
        drawDragged(_dry->hiddenPicture());
    } else {
        drawDragged(_dry->droppingPicture());  // where it was dropped, until drawn in place
    }
    _ui.draw(s, _stats, _gl->scaleX(), _gl->scaleY());
    int mouseX = 0, mouseY = 0;
    SDL_GetMouseState(&mouseX, &mouseY);
    _cursors->show(s, static_cast<float>(mouseX), static_cast<float>(mouseY), _gl->scaleX(),
                   _gl->scaleY(), ImGui::GetIO().WantCaptureMouse);
    // Follows the drawing of the interface, which measures the bars. They are in window pixels and
    // the view works in drawable ones, so a bar of 40 at scale 2 becomes an inset of 80.
    s.view().setInsets(_ui.topInset() * _gl->scaleY(), _ui.bottomInset() * _gl->scaleY());
    _gl->endUi();
    // Read after the interface is drawn, so that it is in the picture, and before present, after
    // which the back buffer's content is no longer defined.
    if (_screenshotDue) {
        host::writePng(_options.screenshot, _gl->readBack());
        _screenshotDue = false;
    }
    _gl->present();
    const double presented = now();
    _stats.addFrame(presented - frameStart, frameKind(_wasMoving));
    // Updated only after frameKind has used the old value.
    _wasMoving = s.selection().moving();
    for (double t : _pendingInputTimes) {
        // Held at 0, since an event's time comes from another clock and may lie slightly ahead of
        // now().
        _stats.addLatency(std::max(0.0, presented - t), pen.liveStroke() != nullptr);
    }
    _pendingInputTimes.clear();
}

void pad_window::drawDragged(const std::optional<dry_cache::picture>& picture) {
    if (!picture) {
        return;
    }
    // Whole pixels, as the page is drawn; multiplied into the frame (dry_cache::picture).
    const float dx = _dragX, dy = _dragY;
    const pixel_rect a = picture->area;
    const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    // The list is rendered later, so the blending has to be switched by a callback inside it.
    // Colour becomes source times destination: white leaves the page as it is, and 0.5 over 0.8
    // gives 0.4. The frame's alpha is kept.
    draw->AddCallback(
        [](const ImDrawList*, const ImDrawCmd*) {
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
        },
        nullptr);
    // Texture rows run upwards in GL, so v starts at 1 for the upper edge. The area may fill only
    // part of the texture: 200 by 100 in one of 400 by 400 spans u from 0 to 0.5 and v from 1 down
    // to 0.75.
    draw->AddImage(
        reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(picture->texture)),
        ImVec2((static_cast<float>(a.x1) + dx) / _gl->scaleX(),
               (static_cast<float>(a.y1) + dy) / _gl->scaleY()),
        ImVec2((static_cast<float>(a.x2) + dx) / _gl->scaleX(),
               (static_cast<float>(a.y2) + dy) / _gl->scaleY()),
        ImVec2(0.0f, 1.0f),
        ImVec2(static_cast<float>(a.x2 - a.x1) / w, 1.0f - static_cast<float>(a.y2 - a.y1) / h));
    // Restores ImGui's usual blending; otherwise the windows drawn after the picture would be
    // multiplied too.
    draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void pad_window::printStats() {
    std::fputs(_stats.report().c_str(), stdout);
    std::printf("strokes %zu\n", _session->document().strokes().size());
    std::fflush(stdout);
}

}  // namespace

// Turns exceptions into exit codes: 2 if there is no window to be had, 1 for other errors,
// otherwise the session's own code. The window object is gone by the time this returns.
int runPad(const pad_options& options) {
    try {
        pad_window window(options);
        return window.run();
    } catch (const no_window& error) {
        std::fprintf(stderr, "inkpad: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "inkpad: %s\n", error.what());
        return 1;
    }
}

}  // namespace zarn::ink::inkpad
