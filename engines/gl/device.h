#pragma once

// The state every object of one engine shares (engines/common/device_core.h: what is bound, and
// the checks), with what is GL's own: the context (owned when headless or on a canvas), the
// dialect it speaks, the host's framebuffer, and the programs' vertex source. GL state itself is
// set again on every draw and clear, because a host that shares its context changes it between
// calls.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engines/common/device_core.h"
#include "engines/gl/dialect.h"

#if !defined(__EMSCRIPTEN__)
#include "engines/gl/egl_context.h"
#endif

namespace zarn::graphics::gl {

class effect;
class surface;
class vertex_buffer;

// The context an engine draws with: natively an EGL context of its own, or none (the host's
// current one); on the web the emscripten handle of the page's WebGL 2 context.
#if defined(__EMSCRIPTEN__)
using context_handle = int;
#else
using context_handle = std::unique_ptr<egl_context>;
#endif

class device final : public common::device_of<surface, vertex_buffer, effect> {
public:
    // Natively: with a context, headless; without, the host's current context, whose framebuffer
    // and viewport size are recorded now. On the web: the page's context, drawing to its canvas.
    // Throws context_error (std::runtime_error on the web) when the context offers too little.
    explicit device(context_handle context);
    ~device() override;

    dialect spoken() const { return _dialect; }
    // Makes float targets (R32F, the ids pass's) renderable: in a browser EXT_color_buffer_float
    // is enabled with the first; natively the context was checked for it at creation. Throws
    // std::runtime_error when the browser lacks it.
    void requireFloatTargets();
    bool headless() const { return !_host.has_value(); }
    // Makes the engine's context current (headless and web); the host's is its own business.
    void makeCurrent();

    void setHostFramebuffer(GLuint framebuffer, std::uint32_t width, std::uint32_t height);
    void setCoverageInAlpha(bool on) { _coverageInAlpha = on; }
    // Draws and clears only inside `box` (row 0 at the top of the bound target), or anywhere.
    void setScissor(const std::optional<common::pixel_box>& box) { _scissor = box; }
    // GL state was changed outside a draw: the next draw sets all of it again.
    void forgetState() { _lastDraw.reset(); }
    // Copies `source` into `destination` (empty: the host's framebuffer); both keep row 0 at the
    // top.
    void copy(const surface* source, const surface* destination);
    std::string rendererName();
    // The vertex program's shader, compiled at the first call and shared by every effect.
    GLuint vertexShader();

    std::string_view vertexProgramCode() const override { return _vertexSource; }
    std::uint32_t maxSurfaceSide() const override { return _maxSurfaceSide; }

private:
    struct host_framebuffer {
        GLuint name = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    // Everything a draw sets in GL besides its constants. While the context is the engine's
    // alone (headless, or a canvas's), a draw whose state equals the last draw's sets none of it
    // again: ink is drawn stroke after stroke with one effect, and each GL call costs (in a
    // browser, a call into JavaScript and WebGL's checks).
    struct draw_state {
        GLuint framebuffer = 0;
        std::uint32_t framebufferHeight = 0;  // the host's, where row 0 is GL's last
        common::pixel_box area;
        float minDepth = 0.0f;
        float maxDepth = 1.0f;
        const void* program = nullptr;
        int pass = 0;
        std::array<float, 4> blendFactor{};
        std::uint32_t sampleMask = 0;
        std::array<std::uint32_t, 3> renderStates{};
        GLuint buffer = 0;
        std::uint32_t offset = 0;
        std::uint32_t stride = 0;
        std::array<std::uint32_t, 3> offsets{};
        std::optional<common::pixel_box> scissor;
        bool operator==(const draw_state&) const = default;
    };

    std::optional<common::target_size> defaultTarget() const override;
    void clearTarget(std::uint32_t flags, std::uint32_t color, float depth,
                     std::uint32_t stencil) override;
    void drawStrip(std::uint32_t firstVertex, std::uint32_t vertexCount) override;

    // Binds the bound target (or the host's framebuffer) and the drawing area.
    void bindTarget();
    // `box` in GL's window coordinates of the bound target: x, y, width, height.
    std::array<GLint, 4> windowBox(const common::pixel_box& box) const;
    void setDrawState(const draw_state& state, effect& current, int pass);

    context_handle _context;
    dialect _dialect = dialect::desktop;
    std::optional<host_framebuffer> _host;
    GLuint _vertexArray = 0;
    GLuint _vertexShader = 0;
    std::uint32_t _maxSurfaceSide = 0;
    std::string _vertexSource;
    bool _coverageInAlpha = false;
    std::optional<common::pixel_box> _scissor;
    // Whether no one else draws with the context, so that GL state set stays set.
    bool _ownsContext = false;
#if defined(__EMSCRIPTEN__)
    bool _floatTargets = false;  // EXT_color_buffer_float enabled (requireFloatTargets)
#endif
    std::optional<draw_state> _lastDraw;
};

// Throws std::runtime_error naming `what` when GL reports an error, std::bad_alloc for
// GL_OUT_OF_MEMORY. clearGlErrors drops errors left pending (by a host sharing the context, or a
// lost context's objects let go) before a step that is checked.
void checkGl(const char* what);
void clearGlErrors();

// Whether making an object (a buffer, a target) and copying are followed by GL's error and
// completeness questions. Not in a browser: each question waits for the GPU process to finish all
// that came before it (a program's link, a draw's pipeline), which would hold the page before its
// first ink, and a browser reports exhausted memory by losing the context.
#if defined(__EMSCRIPTEN__)
inline constexpr bool checksMaking = false;
#else
inline constexpr bool checksMaking = true;
#endif

}  // namespace zarn::graphics::gl
