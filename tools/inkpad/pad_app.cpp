/*
 * Runs an ink drawing window. SDL pointer and key events and the timed entries of a script become
 * the same input_event and pass through handle(), which drives one gesture at a time. A finished
 * gesture changes the document, and apply() carries that change on to the kept ink and the
 * selection. frame() takes in the input, brings the dry layer up to date, draws the live stroke
 * and the ImGui bar over it, and presents the result. Events are in window units, gesture state in
 * drawable pixels and strokes in page units. openWindow() must run before anything draws, and
 * shutdown() releases what the engine made before the GL context.
 */
#include "tools/inkpad/pad_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "engines/gl/gl_engine.h"
#include "host/formats/format_registry.h"
#include "host/ink_configuration.h"
#include "host/ink_document.h"
#include "host/png_io.h"
#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/dry_layer.h"
#include "tools/inkpad/frame_stats.h"
#include "tools/inkpad/input_event.h"
#include "tools/inkpad/input_script.h"
#include "tools/inkpad/kept_ink.h"
#include "tools/inkpad/pad_document.h"
#include "tools/inkpad/pad_files.h"
#include "tools/inkpad/speed_pressure.h"
#include "tools/inkpad/stroke_hits.h"

namespace zarn::ink::inkpad {

namespace {

using clock_type = std::chrono::steady_clock;

// The order must match toolNames and the radio buttons in drawUi(): a tool's number is used as an
// index into the names, and an index is cast back to a tool.
enum class tool { pen, highlighter, eraser, select, pan };
const char* const toolNames[] = {"pen", "highlighter", "eraser", "select", "pan"};

// The colour of each code as the ballpen draws it at full pressure, for the tool bar.
const ImVec4 codeColors[] = {
    {0, 0, 0, 1}, {1, 0, 0, 1},    {1, 1, 0, 1}, {0, 0, 1, 1},
    {0, 0, 1, 1}, {0, 0.5f, 0, 1}, {1, 0, 1, 1},
};

constexpr float eraserRadius = 6.0f;  // drawable pixels around the eraser's path, at any zoom
constexpr float defaultPenWidth = 1.5f;
constexpr float defaultHighlighterWidth = 8.0f;
// An exported side is cut at this many pixels, not scaled down. At the limit on both sides the
// RGBA buffer takes 8192 * 8192 * 4 = 268,435,456 bytes.
constexpr std::uint32_t maxExportSide = 8192;

std::string lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Holds the window, the GL objects, the document and the gesture state between frames. The
// constructor opens nothing; run() does that, so a failure there still finds a complete object
// whose destructor cleans up.
class pad_app {
public:
    explicit pad_app(const pad_options& options) : _options(options) {}
    ~pad_app() { shutdown(); }
    // The window, the context and the objects made on them have one owner; a copy would release
    // them twice.
    pad_app(const pad_app&) = delete;
    pad_app& operator=(const pad_app&) = delete;

    int run();

private:
    // Set-up and tear-down.
    void openWindow();
    void shutdown();
    void resizeToDrawable();

    // Input.
    void pollWindowEvents();
    void handleWindowEvent(const SDL_Event& event);
    void handle(const input_event& event);
    void press(const input_event& event);
    void moveTo(const input_event& event);
    void release(const input_event& event);
    void key(const input_event& event);
    void command(const input_event& event);

    // Pen strokes.
    void beginStroke(float x, float y, float pressure, double time, bool highlighter);
    void extendStroke(float x, float y, float pressure, double time);
    void endStroke();
    float pressureFor(const input_event& event, bool first);

    // Other tools.
    void eraseAlong(float x1, float y1, float x2, float y2);
    void erasePending();
    void selectBand();
    void updateSelectionBounds();
    bool insideSelection(float pageX, float pageY) const;
    void moveSelectionTo(float x, float y);

    // Document changes.
    void apply(const std::optional<document_change>& change);
    void undo() { apply(_document.undo()); }
    void redo() { apply(_document.redo()); }
    void deleteSelection();
    void openFile(const std::filesystem::path& path);
    void saveFile(const std::filesystem::path& path);
    void exportPng(const std::filesystem::path& path);
    void autosave(double now);
    void fitToPage();
    host::ink_canvas pageCanvas() const;

    // Frames.
    void frame();
    void drawUi();
    void drawOverlays();
    void writeScreenshot(const std::filesystem::path& path);
    void requestQuit();

    // Milliseconds on the steady clock since openWindow() restarted _start. Event times, script
    // times and frame times are all compared on this scale.
    double now() const {
        return std::chrono::duration<double, std::milli>(clock_type::now() - _start).count();
    }
    // Window pixels to drawable pixels.
    float drawableX(float x) const { return x * _scaleX; }
    float drawableY(float y) const { return y * _scaleY; }
    void status(std::string message) { _message = std::move(message); }

    pad_options _options;
    clock_type::time_point _start = clock_type::now();
    // SDL's tick count taken together with _start, so that event stamps can be turned into now()
    // times.
    Uint32 _startTicks = 0;

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    // Set once the context and both back ends of ImGui exist; until then no event is passed to
    // ImGui and shutdown() has nothing of it to end.
    bool _imgui = false;
    std::uint32_t _drawableWidth = 0;
    std::uint32_t _drawableHeight = 0;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;

    std::shared_ptr<host::ink_configuration> _configuration;
    std::shared_ptr<graphics::gl::igl_engine> _engine;
    // Draws the stroke under the pen, apart from the finished ones, so that a new point leaves the
    // kept ink and the dry layer alone.
    std::shared_ptr<iink_renderer> _live;
    std::unique_ptr<kept_ink> _kept;
    std::unique_ptr<dry_layer> _layer;
    pad_document _document;
    canvas_view _view;
    // While "given" is false the page has no size of its own, and pageCanvas() measures the ink
    // instead.
    host::ink_canvas _canvas{0.0f, 0.0f, 0.0f, 0.0f, false};
    std::filesystem::path _path;

    // Tool state.
    tool _tool = tool::pen;
    // Codes 1 to 7 have a button in the tool bar, where code n takes codeColors[n - 1]. A script
    // may set other codes, and then no button is marked.
    std::uint32_t _color = 1;
    float _penWidth = defaultPenWidth;
    float _highlighterWidth = defaultHighlighterWidth;
    bool _smoothing = true;
    speed_pressure _pressure;
    bool _ui = true;
    bool _spaceDown = false;

    // The gesture under way.
    enum class gesture { none, drawing, erasing, banding, moving, panning };
    gesture _gesture = gesture::none;
    // Non-null from beginStroke() to endStroke(); the document does not know the stroke until
    // then.
    stroke_ptr _stroke;
    // Points were added that the live renderer has not seen. frame() hands them over in one go,
    // however many moves arrived since the last frame.
    bool _liveDirty = false;
    float _lastX = 0.0f;  // drawable pixels of the last pointer event of the gesture
    float _lastY = 0.0f;
    // Where the gesture's press happened, in drawable pixels. A band is drawn from here and a
    // selection's move is measured from here.
    float _startX = 0.0f;
    float _startY = 0.0f;
    // Tells the document's erase whether this drag has already removed something, so that it can
    // tell the first removal from the later ones.
    bool _erasedInGesture = false;
    // Ids hit by the eraser but still in the document. As a set, it takes a stroke that is crossed
    // several times once.
    std::set<std::uint32_t> _pendingErase;
    std::set<std::uint32_t> _selection;
    page_rect _selectionBounds{0, 0, 0, 0};
    // Offset of the selection while it is dragged. Until the release it shifts only the drawn
    // outline; the strokes themselves stay put.
    float _moveDx = 0.0f;  // page units
    float _moveDy = 0.0f;
    // The touch that acts as the pointer; empty while no finger is being followed.
    std::optional<SDL_FingerID> _finger;

    // Script, measurement, files.
    std::vector<input_event> _script;
    std::size_t _scriptNext = 0;
    // The now() time from which script times count; negative until the first frame sets it.
    double _scriptStart = -1.0;
    frame_stats _stats;
    // Times of the events handled since the last presented frame. frame() turns them into
    // latencies after the swap and empties the list.
    std::vector<double> _pendingInputTimes;
    std::vector<double> _fullRedraws;
    std::vector<double> _rebuilds;
    bool _running = true;
    // The user wants to leave with unsaved changes. It keeps the question in drawUi() coming back
    // until the work is saved, dropped or the question cancelled.
    bool _quitAsked = false;
    bool _screenshotNow = false;
    // Revision the autosave last wrote, or the one present at the start; an equal revision means
    // there is nothing new to write.
    std::uint64_t _autosavedRevision = 0;
    double _lastAutosave = 0.0;
    std::string _message;
    std::string _pathInput;
    enum class file_popup { none, open, save, exportPng } _popup = file_popup::none;
};

int pad_app::run() {
    _ui = _options.ui;
    _pressure.setEnabled(_options.pressureCurve);
    if (!_options.script.empty()) {
        // Parsed before the window opens, so a script that cannot be read ends the run without a
        // window flashing up.
        _script = parseScript(host::readInkFileText(_options.script), _options.script.string());
    }
    openWindow();
    std::filesystem::path autosavePath =
        _options.autosavePath.empty() ? defaultAutosavePath() : _options.autosavePath;
    if (!_options.open.empty()) {
        openFile(_options.open);
    } else if (_options.autosave && std::filesystem::exists(autosavePath)) {
        // Work that was not saved when the pad last ended: back on the page, still unsaved.
        try {
            // Only the strokes are taken over. _path stays empty, so the first ctrl+s asks for a
            // name instead of writing over the autosave.
            host::ink_document recovered = host::readInkFile(autosavePath);
            apply(_document.replace(recovered.strokes));
            status("recovered unsaved work from " + autosavePath.string());
            std::fprintf(stderr, "inkpad: recovered unsaved work from %s\n",
                         autosavePath.string().c_str());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "inkpad: the autosave cannot be read: %s\n", error.what());
        }
    }
    // Read after the loading above, so that what was just opened or recovered does not count as a
    // change to autosave.
    _autosavedRevision = _document.revision();
    _lastAutosave = now();

    // _running is tested between frames, so the frame that clears it is still drawn and presented.
    while (_running) {
        frame();
    }
    if (_options.stats) {
        std::fputs(_stats.report().c_str(), stdout);
        const summary redraw = summarize(_fullRedraws);
        const summary rebuild = summarize(_rebuilds);
        std::printf("full dry-layer redraw ms: median %.3f, max %.3f over %zu\n", redraw.median,
                    redraw.max, redraw.count);
        std::printf("kept ink rebuild ms: median %.3f, max %.3f over %zu\n", rebuild.median,
                    rebuild.max, rebuild.count);
        std::printf("strokes %zu, vertices %llu\n", _document.strokes().size(),
                    static_cast<unsigned long long>(_kept->vertexCount()));
        std::fflush(stdout);
    }
    // A clean end leaves no autosave behind: nothing unsaved is left to recover.
    if (_options.autosave && !_document.modified()) {
        // The error_code overload keeps a removal that fails from throwing at the very end of a
        // good run.
        std::error_code ignored;
        std::filesystem::remove(autosavePath, ignored);
    }
    return 0;
}

void pad_app::openWindow() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
    // The two clocks are read one after the other to line them up. With 40 ticks here, an event
    // stamped 540 gets the time 500 ms on the scale of now().
    _startTicks = SDL_GetTicks();
    _start = clock_type::now();
    // SDL uses these attributes when it creates the window and the context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Lets the click that brings the window to the front also arrive as a button press, so a
    // stroke can start with it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    _window = SDL_CreateWindow("inkpad", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               _options.width, _options.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (_window == nullptr) {
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr) {
        throw std::runtime_error(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    }
    SDL_GL_MakeCurrent(_window, _context);
    // A refused swap interval does not stop the pad. The warning is left out for scripts and when
    // vsync was not asked for.
    if (SDL_GL_SetSwapInterval(_options.vsync ? 1 : 0) != 0 && _options.vsync &&
        _options.script.empty()) {
        std::fprintf(stderr, "inkpad: vsync is not available: %s\n", SDL_GetError());
    }

    _configuration = std::make_shared<host::ink_configuration>();
    // Needs the context made current above; the renderers below are in turn built on this engine.
    _engine = graphics::gl::createEngineOnCurrentContext();
    _live = createInkRenderer(_configuration, _engine);
    _kept = std::make_unique<kept_ink>(_configuration, _engine);
    _layer = std::make_unique<dry_layer>();
    // Comes after _layer and _kept are made, since it resizes the one and invalidates the other.
    // It also gives the view its first window size.
    resizeToDrawable();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini in the user's folder
    ImGui::StyleColorsLight();
    ImGui_ImplSDL2_InitForOpenGL(_window, _context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    _imgui = true;
}

// Skips what openWindow() did not get to make, and clears what it releases, so a second call finds
// nothing left to do.
void pad_app::shutdown() {
    // ImGui's OpenGL back end deletes its own GL objects here, which needs the context to be alive
    // still.
    if (_imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        _imgui = false;
    }
    // Everything made through the engine goes before the context.
    _stroke.reset();
    _layer.reset();
    _kept.reset();
    _live.reset();
    // Released after the renderers and the layer, so that those can still use it while they are
    // taken down.
    _engine.reset();
    if (_context != nullptr) {
        SDL_GL_DeleteContext(_context);
        _context = nullptr;
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
        SDL_Quit();
    }
}

// Takes over the window's size in both units. On a high-density display the drawable has more
// pixels than the window has units, and the two scales hold that ratio.
void pad_app::resizeToDrawable() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    SDL_GetWindowSize(_window, &ww, &wh);
    // Keeps the layer and the view at one pixel or more when SDL reports a size of zero.
    w = std::max(w, 1);
    h = std::max(h, 1);
    // With a window 1280 wide and a drawable of 2560 the scale is 2, so a pointer at x = 100 lands
    // on drawable pixel 200. A window size of zero falls back to 1 instead of dividing by it.
    _scaleX = ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f;
    _scaleY = wh > 0 ? static_cast<float>(h) / static_cast<float>(wh) : 1.0f;
    _drawableWidth = static_cast<std::uint32_t>(w);
    _drawableHeight = static_cast<std::uint32_t>(h);
    _layer->resize(_drawableWidth, _drawableHeight);
    // The starting values stand if the query writes nothing. The view gets the smaller of the two
    // limits, so that one bound holds for width and height.
    GLint limits[2] = {16384, 16384};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limits);
    _view.setWindow(static_cast<float>(w), static_cast<float>(h),
                    static_cast<float>(std::min(limits[0], limits[1])));
    // The layer's pixels belong to the old size, so the next frame must draw the kept ink again in
    // full.
    _kept->invalidate();
}

// ---- input -------------------------------------------------------------------------------

void pad_app::pollWindowEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // ImGui is fed the events first, including those the pad acts on, so that its idea of
        // pointer and keys does not fall behind.
        if (_imgui) {
            ImGui_ImplSDL2_ProcessEvent(&event);
        }
        handleWindowEvent(event);
    }
}

void pad_app::handleWindowEvent(const SDL_Event& event) {
    const ImGuiIO& io = ImGui::GetIO();
    // The tool bar gets the mouse only between gestures. A stroke that runs across the bar goes
    // on, instead of breaking off at its edge.
    const bool uiHasMouse = _ui && io.WantCaptureMouse && _gesture == gesture::none;
    input_event e;
    // SDL stamps events in whole milliseconds since its start, which is where the clock starts.
    e.timeMs = static_cast<double>(static_cast<std::int64_t>(event.common.timestamp) -
                                   static_cast<std::int64_t>(_startTicks));
    switch (event.type) {
        case SDL_QUIT:
            requestQuit();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                resizeToDrawable();
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                e.what = input_event::kind::leave;
                handle(e);
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also reports touches as mouse events under this id; taking both would handle a
            // finger twice. A button release passes even over the tool bar, so that a gesture
            // under way can end there.
            if (event.button.which == SDL_TOUCH_MOUSEID ||
                (uiHasMouse && event.type == SDL_MOUSEBUTTONDOWN)) {
                return;
            }
            e.what = event.type == SDL_MOUSEBUTTONDOWN ? input_event::kind::press
                                                       : input_event::kind::release;
            e.x = static_cast<float>(event.button.x);
            e.y = static_cast<float>(event.button.y);
            // Numbers the buttons as press() expects them: 1 works with the tool, 2 pans, and any
            // other button becomes 3, which does nothing.
            e.button = event.button.button == SDL_BUTTON_LEFT     ? 1
                       : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                  : 3;
            handle(e);
            return;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) {
                return;
            }
            e.what = input_event::kind::move;
            e.x = static_cast<float>(event.motion.x);
            e.y = static_cast<float>(event.motion.y);
            handle(e);
            return;
        case SDL_MOUSEWHEEL:
            if (uiHasMouse) {
                return;
            }
            {
                int x = 0, y = 0;
                // Asks for the pointer's position, because the zoom is centred on it.
                SDL_GetMouseState(&x, &y);
                e.what = input_event::kind::wheel;
                e.x = static_cast<float>(x);
                e.y = static_cast<float>(y);
                // The precise amount may be a fraction of a notch, as from a touchpad, which makes
                // the zoom smooth.
                e.amount = event.wheel.preciseY;
                handle(e);
            }
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // One finger or pen draws; others are ignored. Touch reports pressure.
            if (event.type == SDL_FINGERDOWN) {
                // A second finger, or one that lands on the tool bar, is not followed; its later
                // motion and lift are then dropped by the id test below.
                if (_finger || uiHasMouse) {
                    return;
                }
                _finger = event.tfinger.fingerId;
            } else if (!_finger || *_finger != event.tfinger.fingerId) {
                return;
            }
            int ww = 0, wh = 0;
            SDL_GetWindowSize(_window, &ww, &wh);
            e.what = event.type == SDL_FINGERDOWN ? input_event::kind::press
                     : event.type == SDL_FINGERUP ? input_event::kind::release
                                                  : input_event::kind::move;
            // SDL gives touch positions as a fraction of the window, while handle() expects window
            // units: 0.5 in a window 1280 wide becomes 640.
            e.x = event.tfinger.x * static_cast<float>(ww);
            e.y = event.tfinger.y * static_cast<float>(wh);
            // A pressure of zero or more makes pressureFor() use it as it is, without the estimate
            // from speed.
            e.pressure = std::clamp(event.tfinger.pressure, 0.0f, 1.0f);
            // The finger is let go before its release is handled, so the next touch can become the
            // pointer.
            if (event.type == SDL_FINGERUP) {
                _finger.reset();
            }
            handle(e);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // While a text field has the keyboard, typed letters must not switch tools or delete
            // strokes.
            if (_ui && io.WantCaptureKeyboard) {
                return;
            }
            // Repeats of a held space carry no news. Other keys keep their repeats, so holding
            // ctrl+z goes on undoing.
            if (event.key.repeat != 0 && event.key.keysym.sym == SDLK_SPACE) {
                return;
            }
            std::string name;
            const Uint16 mod = event.key.keysym.mod;
            // Builds the names that key() compares with, ctrl always ahead of shift: ctrl, shift
            // and Z together give "ctrl+shift+z". The order here and there must stay the same.
            if ((mod & KMOD_CTRL) != 0) {
                name += "ctrl+";
            }
            if ((mod & KMOD_SHIFT) != 0) {
                name += "shift+";
            }
            name += lower(SDL_GetKeyName(event.key.keysym.sym));
            e.what = input_event::kind::key;
            e.name = name;
            e.down = event.type == SDL_KEYDOWN;
            handle(e);
            return;
        }
        case SDL_DROPFILE:
            if (event.drop.file != nullptr) {
                openFile(event.drop.file);
                // SDL leaves the name to its receiver. It is freed after openFile(), which works
                // on a path holding its own copy.
                SDL_free(event.drop.file);
            }
            return;
        default:
            return;
    }
}

// The one entry for window events and script events alike.
void pad_app::handle(const input_event& event) {
    // Hits of an eraser drag that ended are applied before anything that follows it.
    if (_gesture != gesture::erasing) {
        erasePending();
    }
    // Script commands are not pointer or key input, so they stay out of the latency figures.
    if (event.what != input_event::kind::command) {
        _pendingInputTimes.push_back(event.timeMs);
    }
    switch (event.what) {
        case input_event::kind::press:
            press(event);
            break;
        case input_event::kind::move:
            moveTo(event);
            break;
        case input_event::kind::release:
            release(event);
            break;
        case input_event::kind::leave:
            // A stroke is kept as far as it got. Eraser hits collected so far stay pending and are
            // applied with the next event or frame.
            if (_gesture == gesture::drawing) {
                endStroke();
            }
            _gesture = gesture::none;
            break;
        case input_event::kind::wheel:
            if (event.amount != 0.0f) {
                // The factor is a power of 1.1, so equal steps in and out cancel: +2 gives 1.21,
                // -2 gives 1 / 1.21.
                _view.zoomAround(drawableX(event.x), drawableY(event.y),
                                 std::pow(1.1f, event.amount));
                _kept->invalidate();
            }
            break;
        case input_event::kind::key:
            key(event);
            break;
        case input_event::kind::command:
            command(event);
            break;
    }
}

// A negative pressure means that the device reports none, and then it is worked out from position
// and time. The first point of a stroke starts that estimate afresh; later points continue from
// the one before.
float pad_app::pressureFor(const input_event& event, bool first) {
    if (event.pressure >= 0.0f) {
        return event.pressure;
    }
    const float x = drawableX(event.x), y = drawableY(event.y);
    return first ? _pressure.begin(x, y, event.timeMs) : _pressure.next(x, y, event.timeMs);
}

void pad_app::press(const input_event& event) {
    // One gesture at a time: a further button pressed during a drag neither starts another nor
    // moves the start point.
    if (_gesture != gesture::none) {
        return;
    }
    const float x = drawableX(event.x), y = drawableY(event.y);
    _lastX = _startX = x;
    _lastY = _startY = y;
    // Tested ahead of the tool, so the middle button, or space with the left one, pans whichever
    // tool is chosen.
    if (event.button == 2 || _tool == tool::pan || (_spaceDown && event.button == 1)) {
        _gesture = gesture::panning;
        return;
    }
    if (event.button != 1) {
        return;
    }
    switch (_tool) {
        case tool::pen:
        case tool::highlighter:
            beginStroke(x, y, pressureFor(event, true), event.timeMs, _tool == tool::highlighter);
            break;
        case tool::eraser:
            _gesture = gesture::erasing;
            _erasedInGesture = false;
            // The press counts as a path of no length, so a click without any movement erases what
            // lies under it.
            eraseAlong(x, y, x, y);
            break;
        case tool::select:
            // A press within the outline of the selection drags it, even between its strokes. A
            // press elsewhere drops the selection and starts a new band.
            if (!_selection.empty() && insideSelection(_view.toPageX(x), _view.toPageY(y))) {
                _gesture = gesture::moving;
                _moveDx = _moveDy = 0.0f;
            } else {
                _gesture = gesture::banding;
                _selection.clear();
            }
            break;
        case tool::pan:
            break;
    }
}

void pad_app::moveTo(const input_event& event) {
    const float x = drawableX(event.x), y = drawableY(event.y);
    // The right and lower edges are exclusive: in a drawable 800 wide, x = 799 is inside and x =
    // 800 is outside. Only drawing heeds this; the other gestures go on beyond the window.
    const bool outside = x < 0.0f || y < 0.0f || x >= static_cast<float>(_drawableWidth) ||
                         y >= static_cast<float>(_drawableHeight);
    switch (_gesture) {
        case gesture::drawing:
            if (outside) {
                endStroke();  // the pointer left the window: the stroke ends at its edge
                _gesture = gesture::none;
                return;
            }
            extendStroke(x, y, pressureFor(event, false), event.timeMs);
            break;
        case gesture::erasing:
            // Works on the whole stretch since the last event, so a fast drag does not jump over
            // strokes between two positions.
            eraseAlong(_lastX, _lastY, x, y);
            break;
        case gesture::panning:
            _view.panBy(x - _lastX, y - _lastY);
            _kept->invalidate();
            break;
        case gesture::moving:
            moveSelectionTo(x, y);
            break;
        case gesture::banding:
        case gesture::none:
            break;
    }
    // Must come after the switch, whose cases need the previous position. For a band this is the
    // whole work, as drawOverlays() draws to this corner.
    _lastX = x;
    _lastY = y;
}

void pad_app::release(const input_event& event) {
    const float x = drawableX(event.x), y = drawableY(event.y);
    switch (_gesture) {
        case gesture::drawing:
            // A release mostly repeats the place of the last move; a point is added only when the
            // pointer has moved on since.
            if (x != _lastX || y != _lastY) {
                extendStroke(x, y, pressureFor(event, false), event.timeMs);
            }
            endStroke();
            break;
        case gesture::erasing:
            eraseAlong(_lastX, _lastY, x, y);
            break;
        case gesture::banding:
            // selectBand() reads its second corner from these members, so they must hold the
            // release point first.
            _lastX = x;
            _lastY = y;
            selectBand();
            break;
        case gesture::moving: {
            moveSelectionTo(x, y);
            // The whole drag reaches the document as one move, with the offset from press to
            // release.
            apply(_document.move(_selection, _moveDx, _moveDy));
            // The strokes now stand at their new place; an offset left over would shift the
            // outline a second time.
            _moveDx = _moveDy = 0.0f;
            updateSelectionBounds();
            break;
        }
        case gesture::panning:
        case gesture::none:
            break;
    }
    _gesture = gesture::none;
}

void pad_app::key(const input_event& event) {
    const std::string& k = event.name;
    if (k == "space") {
        // Both press and release matter for space, which is why it is handled before releases are
        // dropped below.
        _spaceDown = event.down;
        return;
    }
    if (!event.down) {
        return;
    }
    if (k == "ctrl+z") {
        undo();
    } else if (k == "ctrl+y" || k == "ctrl+shift+z") {
        redo();
    } else if (k == "delete" || k == "backspace") {
        deleteSelection();
    } else if (k == "escape") {
        _selection.clear();
    } else if (k == "ctrl+s") {
        // Without a path there is nothing to write to yet, so the dialog asks for one.
        if (_path.empty()) {
            _popup = file_popup::save;
            _pathInput = "drawing.json";
        } else {
            saveFile(_path);
        }
    } else if (k == "ctrl+o") {
        _popup = file_popup::open;
    } else if (k == "ctrl+e") {
        _popup = file_popup::exportPng;
    } else if (k == "f") {
        fitToPage();
    } else if (k == "p") {
        _tool = tool::pen;
    } else if (k == "h") {
        _tool = tool::highlighter;
    } else if (k == "e") {
        _tool = tool::eraser;
    } else if (k == "s") {
        _tool = tool::select;
    } else if (k == "tab") {
        _ui = !_ui;
    } else if (k.size() == 1 && k[0] >= '1' && k[0] <= '7') {
        // Turns the digit into its code, '3' - '0' being 3. It takes effect with the next stroke,
        // because beginStroke() copies the colour.
        _color = static_cast<std::uint32_t>(k[0] - '0');
    }
}

// Carries out a script command. Those that take a value read it from event.number or event.text.
void pad_app::command(const input_event& event) {
    const std::string& c = event.name;
    if (c == "tool") {
        const auto* found = std::find(std::begin(toolNames), std::end(toolNames), event.text);
        if (found == std::end(toolNames)) {
            // Nothing on the way through frame() and run() catches this, so a wrong tool name ends
            // the run instead of drawing on with the wrong tool.
            throw script_error("unknown tool \"" + event.text + "\"");
        }
        // The position in the list is the tool's number: "eraser" is found at index 2, which is
        // tool::eraser.
        _tool = static_cast<tool>(found - std::begin(toolNames));
    } else if (c == "color") {
        // Clamped first, because converting a double outside the range of the unsigned type is
        // undefined.
        _color = static_cast<std::uint32_t>(std::clamp(event.number, 0.0, 4294967295.0));
    } else if (c == "width") {
        const auto width = static_cast<float>(std::clamp(event.number, 0.05, 500.0));
        (_tool == tool::highlighter ? _highlighterWidth : _penWidth) = width;
    } else if (c == "smoothing") {
        _smoothing = event.number != 0.0;
        // Both renderers were made with this shared configuration, so one call is enough for live
        // and kept ink.
        _configuration->setSmoothing(_smoothing);
    } else if (c == "pressure-curve") {
        _pressure.setEnabled(event.number != 0.0);
    } else if (c == "ui") {
        _ui = event.number != 0.0;
    } else if (c == "open") {
        openFile(event.text);
    } else if (c == "save") {
        saveFile(event.text);
    } else if (c == "export") {
        exportPng(event.text);
    } else if (c == "undo") {
        undo();
    } else if (c == "redo") {
        redo();
    } else if (c == "fit") {
        fitToPage();
    } else if (c == "clear") {
        apply(_document.clear());
        _selection.clear();
    } else if (c == "delete") {
        deleteSelection();
    } else if (c == "quit") {
        // Unlike closing the window, this does not ask about unsaved changes.
        _running = false;
    }
}

// ---- strokes -----------------------------------------------------------------------------

void pad_app::beginStroke(float x, float y, float pressure, double time, bool highlighter) {
    (void)time;
    // Colour and width are copied into the stroke here, so a change of tool settings reaches the
    // next stroke and not this one. Positions are stored in page units, which a later pan or zoom
    // leaves as they are.
    _stroke = std::make_shared<host::ink_stroke>(_document.nextId());
    _stroke->setHighlighter(highlighter);
    _stroke->setColor(_color);
    _stroke->setWidth(highlighter ? _highlighterWidth : _penWidth);
    _stroke->append(_view.toPageX(x), _view.toPageY(y), pressure);
    // Points the live renderer at the new stroke in place of the one before.
    _live->reset(_stroke);
    _liveDirty = true;
    _gesture = gesture::drawing;
}

void pad_app::extendStroke(float x, float y, float pressure, double time) {
    (void)time;
    // There is a last point to read, as beginStroke() puts the first one in.
    const ink_point& last = _stroke->points()->points().back();
    const float px = _view.toPageX(x), py = _view.toPageY(y);
    if (px == last.x && py == last.y) {
        return;  // the same place again adds nothing to the outline
    }
    _stroke->append(px, py, pressure);
    _liveDirty = true;
}

void pad_app::endStroke() {
    if (!_stroke) {
        return;
    }
    // The stroke is taken out of _stroke before it joins the document, so frame() does not draw it
    // both as live and as kept ink. Without a stroke the method has already returned, so callers
    // need not check.
    stroke_ptr finished = std::move(_stroke);
    _stroke.reset();
    _liveDirty = false;
    _gesture = gesture::none;
    apply(_document.add(std::move(finished)));
}

// ---- erasing and selecting ---------------------------------------------------------------

void pad_app::eraseAlong(float x1, float y1, float x2, float y2) {
    // Only collects hits; erasePending() changes the document. Dividing by the zoom keeps the
    // eraser the same size on screen: 6 pixels are 3 page units at zoom 2 and 12 at zoom 0.5.
    const std::set<std::uint32_t> hits =
        strokesNearSegment(_document.strokes(), _view.toPageX(x1), _view.toPageY(y1),
                           _view.toPageX(x2), _view.toPageY(y2), eraserRadius / _view.zoom());
    _pendingErase.insert(hits.begin(), hits.end());
}

void pad_app::erasePending() {
    // Once a frame: each erase rebuilds the kept ink and redraws the layer.
    if (_pendingErase.empty()) {
        return;
    }
    auto change = _document.erase(_pendingErase, _erasedInGesture);
    // Emptied whether or not the document changed, so the same ids are not tried again in the next
    // frame.
    _pendingErase.clear();
    if (change) {
        _erasedInGesture = true;
        apply(change);
    }
}

// Turns both corners into page units with the view as it is at the release, and replaces the
// selection with the strokes found.
void pad_app::selectBand() {
    _selection = strokesInRect(_document.strokes(), {_view.toPageX(_startX), _view.toPageY(_startY),
                                                     _view.toPageX(_lastX), _view.toPageY(_lastY)});
    updateSelectionBounds();
}

void pad_app::updateSelectionBounds() {
    // Starts inside out, so the first point sets all four sides. With no strokes it stays that
    // way: insideSelection() is then false for any point, and drawOverlays() sees that it is not
    // finite.
    page_rect bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (std::uint32_t id : _selection) {
        stroke_ptr stroke = _document.find(id);
        if (!stroke) {
            continue;
        }
        // The margin is the stroke's full width on each side: points from x = 10 to 30 with width
        // 2 give an outline from 8 to 32.
        const float w = stroke->getWidth();
        for (const ink_point& p : stroke->points()->points()) {
            bounds.x1 = std::min(bounds.x1, p.x - w);
            bounds.y1 = std::min(bounds.y1, p.y - w);
            bounds.x2 = std::max(bounds.x2, p.x + w);
            bounds.y2 = std::max(bounds.y2, p.y + w);
        }
    }
    _selectionBounds = bounds;
}

bool pad_app::insideSelection(float pageX, float pageY) const {
    return pageX >= _selectionBounds.x1 && pageX <= _selectionBounds.x2 &&
           pageY >= _selectionBounds.y1 && pageY <= _selectionBounds.y2;
}

// Measures from the press each time rather than adding up steps, so a pointer that comes back from
// beyond the edge picks the selection up where it should. At zoom 1, with the outline's left side
// at 10, a drag of -25 is held at -10. A side already below zero counts as zero, which allows no
// further move that way.
void pad_app::moveSelectionTo(float x, float y) {
    // The page has no ink left of or above its origin: the selection stops at the edges.
    _moveDx = std::max((x - _startX) / _view.zoom(), -std::max(_selectionBounds.x1, 0.0f));
    _moveDy = std::max((y - _startY) / _view.zoom(), -std::max(_selectionBounds.y1, 0.0f));
}

void pad_app::deleteSelection() {
    if (_selection.empty()) {
        return;
    }
    apply(_document.erase(_selection));
    _selection.clear();
}

// ---- document changes and files ----------------------------------------------------------

void pad_app::apply(const std::optional<document_change>& change) {
    // Callers pass on whatever the document returned; an empty result means no change, and the
    // kept ink is left alone.
    if (!change) {
        return;
    }
    // A replaced page whose arriving state already holds its ink needs no rebuild, so it stays out
    // of the rebuild times. This is settled before the kept ink takes the change in.
    const bool rebuilds = change->what == document_change::kind::replaced &&
                          !(change->arrive != nullptr && change->arrive->ink);
    _kept->apply(*change, _document);
    if (rebuilds) {
        _rebuilds.push_back(_kept->lastRebuildMs());
    }
    // Strokes that left the page leave the selection.
    for (auto it = _selection.begin(); it != _selection.end();) {
        // erase() returns the following position, because the iterator to a removed id can no
        // longer be advanced.
        it = _document.find(*it) ? std::next(it) : _selection.erase(it);
    }
    // Strokes that remain may have been moved, by an undo for example, so the outline is measured
    // again.
    updateSelectionBounds();
}

host::ink_canvas pad_app::pageCanvas() const {
    if (_canvas.given) {
        return _canvas;
    }
    return host::canvasAroundInk(_document.strokes());
}

void pad_app::fitToPage() {
    const host::ink_canvas page = pageCanvas();
    // The canvas is a corner with a size, while the view wants two corners: x 10 with width 100
    // becomes 10 to 110.
    _view.fit({page.x, page.y, page.x + page.width, page.y + page.height}, 24.0f);
    _kept->invalidate();
}

void pad_app::openFile(const std::filesystem::path& path) {
    // A file dropped while a stroke is under the pen: the stroke is finished first, so that it
    // is on the page that the opening replaces (and comes back with undo).
    if (_gesture == gesture::drawing) {
        endStroke();
    }
    // Any other gesture is dropped, since its positions and hits refer to the page about to go.
    _gesture = gesture::none;
    try {
        // Reading comes first, so a file that cannot be read throws before the page, its path or
        // its canvas has changed.
        host::ink_document opened = host::readInkFile(path);
        apply(_document.replace(opened.strokes));
        _canvas = opened.canvas;
        _path = path;
        // Must follow the replacement, which is itself a change and would otherwise leave the
        // freshly opened page counted as unsaved.
        _document.markSaved();
        _selection.clear();
        // Needs the new _canvas set above, from which pageCanvas() takes the area to show.
        fitToPage();
        status("opened " + path.string());
    } catch (const std::exception& error) {
        status(error.what());
        std::fprintf(stderr, "inkpad: %s\n", error.what());
    }
}

void pad_app::saveFile(const std::filesystem::path& path) {
    try {
        host::ink_canvas canvas = _canvas;
        // A page without a canvas is saved with the window's size from the origin, in window
        // units: 2560 drawable pixels at scale 2 give 1280. Only this local copy is filled in;
        // _canvas stays as it was.
        if (!canvas.given) {
            canvas = {0.0f, 0.0f, static_cast<float>(_drawableWidth) / _scaleX,
                      static_cast<float>(_drawableHeight) / _scaleY, true};
        }
        saveInk(path, _document.strokes(), canvas);
        _path = path;
        // Reached only when saveInk() did not throw. The dialogs in drawUi() rely on that:
        // modified() tells them whether the save worked.
        _document.markSaved();
        status("saved " + path.string());
    } catch (const std::exception& error) {
        status(error.what());
        std::fprintf(stderr, "inkpad: %s\n", error.what());
    }
}

void pad_app::exportPng(const std::filesystem::path& path) {
    try {
        // Nothing lies left of or above the page's corner at the origin (canvas_view.h).
        const host::ink_canvas page = pageCanvas();
        // The image covers whole pixels around the page, one per page unit. A page from x = 10.4
        // with width 20.3 ends at 30.7; the image starts at 10 and is ceil(20.7) = 21 pixels wide.
        const float x = std::max(std::floor(page.x), 0.0f);
        const float y = std::max(std::floor(page.y), 0.0f);
        const auto width = static_cast<std::uint32_t>(
            std::clamp(std::ceil(page.x + page.width - x), 1.0f, float(maxExportSide)));
        const auto height = static_cast<std::uint32_t>(
            std::clamp(std::ceil(page.y + page.height - y), 1.0f, float(maxExportSide)));
        auto target = std::make_shared<graphics::render_target>();
        target->colorSurface = _engine->createColorTarget(width, height);
        target->viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                            0.0f, 1.0f};
        _engine->setRenderSurfaces(target->colorSurface, nullptr, false);
        _engine->setViewport(target, false);
        // White with full alpha, so the ink is drawn on paper rather than on what the new surface
        // happened to hold.
        _engine->clear(1, 0xffffffffu, 1.0f, 0);
        // The viewport starts at the page's origin, above and left of the image.
        auto area = std::make_shared<graphics::render_target>();
        area->colorSurface = target->colorSurface;
        // For an image 100 wide that starts at page x = 10, the viewport begins at -10 and is 110
        // wide, so page x = 10 falls on pixel 0 and what lies to its left is cut off.
        area->viewport = {-x,   -y,  static_cast<float>(width) + x, static_cast<float>(height) + y,
                          0.0f, 1.0f};
        _engine->setViewport(area, false);
        std::shared_ptr<graphics::iengine> engine = _engine;
        // The scale 2 / width maps the viewport's whole width onto the clip range from -1 to 1,
        // which makes one page unit one pixel.
        _kept->renderer()->drawInk(engine,
                                   {2.0f / area->viewport.width, 2.0f / area->viewport.height},
                                   area->viewport, 0, 0, false, false);
        host::rgba_image image;
        image.width = width;
        image.height = height;
        image.pixels.resize(std::size_t{width} * height * 4);
        std::dynamic_pointer_cast<graphics::itexture>(target->colorSurface)
            ->readPixels(0, 0, 0, width, height, image.pixels.data());
        // Every fourth byte is alpha. It is set to opaque, whatever value the blending of the ink
        // left there.
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
            image.pixels[i] = 0xff;
        }
        host::writePng(path, image);
        status("exported " + path.string());
    } catch (const std::exception& error) {
        status(error.what());
        std::fprintf(stderr, "inkpad: %s\n", error.what());
    }
}

void pad_app::autosave(double time) {
    // Writes when autosaving is on, the document has changed since the last write and the interval
    // has passed; autosaveSeconds is turned into the milliseconds of now().
    if (!_options.autosave || _document.revision() == _autosavedRevision ||
        time - _lastAutosave < _options.autosaveSeconds * 1000.0) {
        return;
    }
    // Set before the attempt, so a failing write is tried again after a full interval and not in
    // each frame.
    _lastAutosave = time;
    const std::filesystem::path path =
        _options.autosavePath.empty() ? defaultAutosavePath() : _options.autosavePath;
    try {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        saveInk(path, _document.strokes(), _canvas);
        // Recorded only after a successful write. The document is not marked as saved, so the pad
        // still asks before it closes.
        _autosavedRevision = _document.revision();
    } catch (const std::exception& error) {
        status(std::string("autosave failed: ") + error.what());
    }
}

void pad_app::requestQuit() {
    // A scripted run has nobody to answer the question and ends at once.
    if (_document.modified() && _script.empty()) {
        _quitAsked = true;
        // The question is drawn by drawUi(), which runs only while the tool bar is shown.
        _ui = true;
    } else {
        _running = false;
    }
}

// ---- frames ------------------------------------------------------------------------------

void pad_app::frame() {
    const bool scripted = !_script.empty();
    // Idle: wait for input instead of spinning (the script's next event bounds the wait).
    if (_gesture == gesture::none && !_liveDirty && !_quitAsked && _popup == file_popup::none) {
        // Waits at most 100 ms, so autosave and the status line get their turn even without input.
        int wait = 100;
        if (scripted && _scriptStart >= 0.0 && _scriptNext < _script.size()) {
            const double due = _scriptStart + _script[_scriptNext].timeMs - now();
            // A script event due in 30 ms gives a wait of 30; one due in 5 s gives 100, and an
            // overdue one gives 0.
            wait = static_cast<int>(std::clamp(due, 0.0, 100.0));
        } else if (scripted) {
            wait = 0;
        }
        if (wait > 0) {
            // With a null pointer the event that ends the wait stays in the queue, where
            // pollWindowEvents() finds it.
            SDL_WaitEventTimeout(nullptr, wait);
        }
    }
    // Read after the wait, so idle time does not count as frame time.
    const double frameStart = now();
    // Noted before the events are handled, as one of them may end the stroke; this frame's figures
    // still belong to drawing.
    const bool wasDrawing = _gesture == gesture::drawing;
    pollWindowEvents();
    if (scripted) {
        if (_scriptStart < 0.0) {
            _scriptStart = frameStart;
        }
        // now() is read anew for each event, so those that fall due while earlier ones are handled
        // still go into this frame, in script order.
        while (_scriptNext < _script.size() &&
               _scriptStart + _script[_scriptNext].timeMs <= now()) {
            input_event e = _script[_scriptNext++];
            // Script times are relative to its start. The copy is shifted onto the scale of now(),
            // like the window's events, while the script keeps its own times.
            e.timeMs += _scriptStart;
            handle(e);
        }
        if (_scriptNext == _script.size() && _running) {
            // One frame shows the script's last event; then the pad ends.
            _screenshotNow = !_options.screenshot.empty();
            _running = false;
        }
    }
    // After the events and before the layer is updated, so what the eraser hit in this frame is
    // gone from the picture it presents.
    erasePending();
    if (_liveDirty && _stroke) {
        _live->updateStroke(_stroke);
        _liveDirty = false;
    }
    // Asked before updateLayer(), which carries out the redraw; afterwards the question would come
    // too late to tell whose time was measured.
    const bool fullRedraw = _kept->fullRedrawPending();
    if (_kept->updateLayer(*_layer, _view) && fullRedraw) {
        _fullRedraws.push_back(_kept->lastFullRedrawMs());
    }

    // The frame: the dry layer, the stroke under the pen, the tool bar.
    _layer->copyTo(0);
    bindHostFramebuffer(*_engine, 0, _drawableWidth, _drawableHeight);
    // The live stroke is drawn over the copied layer in each frame and never into the layer, so it
    // can change shape without the finished ink being drawn again.
    if (_gesture == gesture::drawing && _stroke) {
        auto area = std::make_shared<graphics::render_target>();
        area->viewport = _view.viewport();
        _engine->setViewport(area, false);
        std::shared_ptr<graphics::iengine> engine = _engine;
        _live->drawInk(engine, _view.shaderVector(), area->viewport, 0, 0, false, false);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // Has to lie between NewFrame() and Render(). It runs with the tool bar hidden too, so band
    // and selection stay visible.
    drawOverlays();
    if (_ui) {
        drawUi();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Taken before the swap, because the content of the back buffer is undefined after it.
    if (_screenshotNow) {
        writeScreenshot(_options.screenshot);
        _screenshotNow = false;
    }
    SDL_GL_SwapWindow(_window);
    const double presented = now();
    _stats.addFrame(presented - frameStart, wasDrawing || _gesture == gesture::drawing);
    for (double t : _pendingInputTimes) {
        // An event stamped 500 and presented at 512.5 counts as 12.5 ms. The two clocks are lined
        // up only to the millisecond, so a slightly negative result is raised to zero.
        _stats.addLatency(std::max(0.0, presented - t), wasDrawing);
    }
    _pendingInputTimes.clear();
    autosave(presented);
}

void pad_app::drawOverlays() {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    // Gesture state is in drawable pixels, but ImGui draws in window units, so the scale is taken
    // out again.
    auto toWindow = [this](float x, float y) { return ImVec2(x / _scaleX, y / _scaleY); };
    if (_gesture == gesture::banding) {
        draw->AddRect(toWindow(_startX, _startY), toWindow(_lastX, _lastY),
                      IM_COL32(40, 120, 255, 255), 0.0f, 0, 1.0f);
    }
    // The outline is not finite when none of the selected ids has a stroke in the document.
    if (!_selection.empty() && std::isfinite(_selectionBounds.x1)) {
        const float x1 = _view.toScreenX(_selectionBounds.x1 + _moveDx);
        const float y1 = _view.toScreenY(_selectionBounds.y1 + _moveDy);
        const float x2 = _view.toScreenX(_selectionBounds.x2 + _moveDx);
        const float y2 = _view.toScreenY(_selectionBounds.y2 + _moveDy);
        draw->AddRect(toWindow(x1, y1), toWindow(x2, y2), IM_COL32(40, 120, 255, 255), 0.0f, 0,
                      1.5f);
    }
}

// The widgets are made anew in each frame, and a click is carried out at the place that reports
// it. The status line and the dialogs follow the tool bar.
void pad_app::drawUi() {
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    const ImGuiWindowFlags bar = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_AlwaysAutoResize;
    ImGui::SetNextWindowPos(screen->WorkPos);
    ImGui::SetNextWindowBgAlpha(0.92f);
    if (ImGui::Begin("tools", nullptr, bar)) {
        int current = static_cast<int>(_tool);
        for (int t = 0; t < 5; ++t) {
            if (t > 0) {
                ImGui::SameLine();
            }
            ImGui::RadioButton(toolNames[t], &current, t);
        }
        _tool = static_cast<tool>(current);
        ImGui::SameLine();
        ImGui::TextUnformatted("|");
        for (std::uint32_t code = 1; code <= 7; ++code) {
            ImGui::SameLine();
            ImGui::PushID(static_cast<int>(code));
            const ImVec4 color = codeColors[code - 1];
            // Kept from before the button, which may change _color; testing again afterwards could
            // leave the style push and pop unmatched.
            const bool chosen = code == _color;
            if (chosen) {
                ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 3.0f);
            }
            char label[64];
            std::snprintf(label, sizeof label, "colour %u%s", code,
                          code == 4 ? " (blue to red by pressure)" : "");
            if (ImGui::ColorButton(label, color, ImGuiColorEditFlags_NoTooltip, ImVec2(20, 20))) {
                _color = code;
            }
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip("%s", label);
            }
            if (chosen) {
                ImGui::PopStyleVar();
            }
            ImGui::PopID();
        }
        // Second row: the pen's settings, the history, the files.
        ImGui::SetNextItemWidth(110);
        // The slider works directly on the chosen tool's width; every tool but the highlighter
        // shows the pen's.
        float& width = _tool == tool::highlighter ? _highlighterWidth : _penWidth;
        ImGui::SliderFloat("width", &width, 0.25f, 40.0f, "%.2f", ImGuiSliderFlags_Logarithmic);
        ImGui::SameLine();
        if (ImGui::Checkbox("smooth", &_smoothing)) {
            _configuration->setSmoothing(_smoothing);
        }
        ImGui::SameLine();
        bool curve = _pressure.enabled();
        if (ImGui::Checkbox("speed pressure", &curve)) {
            _pressure.setEnabled(curve);
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("mouse: slow is wide, fast is thin; off: pressure 1");
        }
        ImGui::SameLine();
        // Begin and end of the disabled part are called in all cases, so they stay paired even
        // when the click uses up the last undo.
        ImGui::BeginDisabled(!_document.canUndo());
        if (ImGui::Button("undo")) {
            undo();
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::BeginDisabled(!_document.canRedo());
        if (ImGui::Button("redo")) {
            redo();
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::BeginDisabled(_document.strokes().empty());
        if (ImGui::Button("clear")) {
            apply(_document.clear());
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("fit")) {
            fitToPage();
        }
        ImGui::SameLine();
        if (ImGui::Button("open")) {
            _popup = file_popup::open;
            _pathInput = _path.string();
        }
        ImGui::SameLine();
        if (ImGui::Button("save")) {
            _popup = file_popup::save;
            _pathInput = _path.empty() ? "drawing.json" : _path.string();
        }
        ImGui::SameLine();
        if (ImGui::Button("export")) {
            _popup = file_popup::exportPng;
            // Takes the name without its folder: notes/page.json suggests page.png.
            _pathInput = _path.empty() ? "drawing.png" : _path.stem().string() + ".png";
        }
    }
    // ImGui wants End() after Begin() whatever Begin() returned, so it stands outside the if.
    ImGui::End();

    // The status line.
    std::size_t points = 0;
    for (const stroke_ptr& s : _document.strokes()) {
        points += s->points()->points().size();
    }
    // The pivot (0, 1) puts the window's lower left corner on the given point, so the line sits on
    // the bottom edge whatever its height.
    ImGui::SetNextWindowPos(ImVec2(screen->WorkPos.x, screen->WorkPos.y + screen->WorkSize.y), 0,
                            ImVec2(0.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("status", nullptr, bar)) {
        ImGui::Text(
            "strokes %zu  points %zu  vertices %llu  frame %.2f ms  latency %.1f ms  "
            "zoom %.0f%%  %s%s  %s",
            _document.strokes().size(), points,
            static_cast<unsigned long long>(_kept->vertexCount()), _stats.lastFrame(),
            _stats.lastLatency(), _view.zoom() * 100.0f,
            _path.empty() ? "untitled" : _path.filename().string().c_str(),
            _document.modified() ? "*" : "", _message.c_str());
    }
    ImGui::End();

    // A file dialog goes ahead of the question about unsaved changes. That lets "Save" in the
    // question open the dialog for a name first and come back to the quitting afterwards.
    if (_popup != file_popup::none) {
        const char* title = _popup == file_popup::open   ? "Open ink file"
                            : _popup == file_popup::save ? "Save as (.json or .inkml)"
                                                         : "Export PNG";
        // ImGui knows a popup by its title, so opening and beginning it must use the same string.
        ImGui::OpenPopup(title);
        if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::SetNextItemWidth(420);
            if (ImGui::IsWindowAppearing()) {
                ImGui::SetKeyboardFocusHere();
            }
            const bool entered =
                ImGui::InputText("path", &_pathInput, ImGuiInputTextFlags_EnterReturnsTrue);
            if (entered || ImGui::Button("OK")) {
                // Kept aside because _popup is cleared before the choice below is made.
                const file_popup which = _popup;
                _popup = file_popup::none;
                ImGui::CloseCurrentPopup();
                if (which == file_popup::open) {
                    openFile(_pathInput);
                } else if (which == file_popup::save) {
                    saveFile(_pathInput);
                    // The save was asked for on the way out. If it failed, the page still counts
                    // as modified and the question comes up again in the next frame.
                    if (_quitAsked && !_document.modified()) {
                        _running = false;
                    }
                } else {
                    exportPng(_pathInput);
                }
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel")) {
                // _quitAsked is left as it is, so cancelling the name during quitting leads back
                // to the question.
                _popup = file_popup::none;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    } else if (_quitAsked) {
        ImGui::OpenPopup("Unsaved changes");
        if (ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::TextUnformatted("The page has changes that are not saved.");
            if (ImGui::Button("Save")) {
                ImGui::CloseCurrentPopup();
                if (_path.empty()) {
                    _popup = file_popup::save;
                    _pathInput = "drawing.json";
                } else {
                    saveFile(_path);
                    // A good save clears modified(), which ends the loop and the question
                    // together; a failed one leaves both standing.
                    _running = _document.modified();
                    _quitAsked = _document.modified();
                }
            }
            ImGui::SameLine();
            if (ImGui::Button("Quit without saving")) {
                _running = false;
                // The autosave stays for a later start to recover.
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel")) {
                _quitAsked = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
}

// Reads the window's back buffer after the ink and the tool bar are drawn, so it shows the whole
// frame, unlike exportPng(), which draws the ink alone.
void pad_app::writeScreenshot(const std::filesystem::path& path) {
    host::rgba_image image;
    image.width = _drawableWidth;
    image.height = _drawableHeight;
    // Starting with size_t makes the whole product that wide, instead of 32 bits.
    image.pixels.resize(std::size_t{image.width} * image.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are to follow one another without padding, as the buffer has exactly width * 4 bytes
    // for each.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height),
                 GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL's rows start at the bottom; PNG's at the top.
    const std::size_t row = std::size_t{image.width} * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from the outside in and stops at the middle: with height 5 it swaps 0 with 4 and
    // 1 with 3, and row 2 stays.
    for (std::uint32_t y = 0; y < image.height / 2; ++y) {
        auto* a = image.pixels.data() + y * row;
        auto* b = image.pixels.data() + (image.height - 1 - y) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 0xff;
    }
    host::writePng(path, image);
}

}  // namespace

// Returns 0 after a normal end and 1 after an exception. The app lives inside the try block, so
// its window and GL objects are gone before the message is printed.
int runPad(const pad_options& options) {
    try {
        pad_app app(options);
        return app.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "inkpad: %s\n", error.what());
        return 1;
    }
}

}  // namespace zarn::ink::inkpad
