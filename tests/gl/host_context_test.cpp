// An engine on a context the host made: it draws into the host's framebuffer, unflipped (the
// window's top row is GL's last), whenever no target of the engine is bound.

#include <gtest/gtest.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "gl_test_support.h"

namespace zarn::graphics::gl::test {
namespace {

// Stands in for an SDL or GLFW window: a context of the test's own, current on this thread,
// with a framebuffer of 8 x 4 pixels.
class host_window : public ::testing::Test {
protected:
    // Width and height differ, so an engine that swaps the two axes shows up in the cell checks.
    static constexpr std::uint32_t width = 8;
    static constexpr std::uint32_t height = 4;

    void SetUp() override {
        // The surfaceless platform gives a display without a window system, and the context is
        // later made current with no surface at all. That is why no EGL config is chosen and why a
        // framebuffer object has to play the part of the window.
        display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
        ASSERT_TRUE(eglBindAPI(EGL_OPENGL_API));
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        ASSERT_NE(context, EGL_NO_CONTEXT);
        // The GL calls below need a current context, so this must come first. A failed ASSERT
        // leaves SetUp at once, and the test body is then not run.
        ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context));
        glGenRenderbuffers(1, &colors);
        glBindRenderbuffer(GL_RENDERBUFFER, colors);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &window);
        glBindFramebuffer(GL_FRAMEBUFFER, window);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colors);
        // A context first made current without a surface starts with an empty viewport, so the
        // size has to be set by hand before an engine is made.
        glViewport(0, 0, width, height);  // what a window system sets for a new context
        // Opaque white makes an untouched pixel read back as 0xffffffff, the value the tests below
        // take as "nothing was drawn here".
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // GL names can only be deleted while their context is current, so this comes before the
        // context is released and destroyed. A test that releases the context itself has to make
        // it current again before it ends.
        glDeleteFramebuffers(1, &window);
        glDeleteRenderbuffers(1, &colors);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }

    // Row `row` counted from the window's top.
    std::vector<std::uint32_t> windowRow(std::uint32_t row) {
        std::vector<std::uint32_t> cells(width);
        // Only the read binding moves; the framebuffer bound for drawing stays as the test or the
        // engine left it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, window);
        // GL counts rows from the bottom: with a height of 4, window row 0 is GL row 3 and window
        // row 3 is GL row 0. Each pixel arrives as four bytes and so fills one cell.
        glReadPixels(0, static_cast<GLint>(height - 1 - row), width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     cells.data());
        return cells;
    }

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // `colors` holds the pixels and `window` is the framebuffer object around them, handed to GL
    // and to the engine as a host would hand over its own.
    GLuint colors = 0;
    GLuint window = 0;
};

// Draws twice into the window with an off-screen target in between, which checks the flip for the
// full window and for a smaller area, and the way back from a target to the host's framebuffer.
TEST_F(host_window, inkLandsInTheHostFramebufferWithRowZeroAtTheTop) {
    {
        // The inner scope drops the test's engine, effect and painter before the pixels are read,
        // while the context is still current.
        auto engine = createEngineOnCurrentContext();
        EXPECT_FALSE(engine->isHeadless());
        auto ballpen = engine->getResourceCache()->createEffect(
            engine, description(L"host_ballpen", L"ink_pixel_shader_ballpen.cso",
                                blendImage({1, 5, 6, 1, 2, 1, 1, 7})));
        painter paint(engine);
        // The window's framebuffer was bound when the engine was made; the viewport gave its size.
        paint.fill(*ballpen, flat(width, height, {0.0f, 0.0f, 1.0f, 1.0f}), 0.0f, 0.0f, 2.0f, 1.0f);

        // An off-screen target in between, then back to the window with a narrower area: the
        // area's top row is row 2 of the window.
        auto offscreen = engine->createColorTarget(2, 2);
        bindTarget(*engine, offscreen, 2, 2);
        // Clears to opaque black. Had this reached the window, the cells expected to be white
        // below would read 0.
        engine->clear(1, 0xff000000u, 1.0f, 0);
        // With null in place of the targets, drawing goes back to the host's framebuffer; the next
        // setViewport then counts in window coordinates.
        engine->setRenderSurfaces(nullptr, nullptr, false);
        auto area = std::make_shared<render_target>();
        // Left 4, top 2, 4 wide and 2 high. Counted from the bottom its lower edge is 4 - 2 - 2 =
        // 0, so it covers GL rows 0 and 1, and the one-row fill at its top lands in GL row 1,
        // which is window row 2.
        area->viewport = {4.0f, 2.0f, 4.0f, 2.0f, 0.0f, 1.0f};
        engine->setViewport(area, false);
        paint.fill(*ballpen, flat(4, 2, {1.0f, 0.0f, 0.0f, 1.0f}), 0.0f, 0.0f, 4.0f, 1.0f);
    }
    for (std::uint32_t row = 0; row < height; ++row) {
        const auto cells = windowRow(row);
        for (std::uint32_t x = 0; x < width; ++x) {
            // Blue is the 2 x 1 fill over the full window, red the 4 x 1 fill in the smaller area,
            // and the rest keeps the white clear. Drawn upside down, the blue row would turn up in
            // row 3 instead of row 0.
            const bool blue = row == 0 && x < 2;
            const bool red = row == 2 && x >= 4;
            EXPECT_EQ(channel(cells[x], 0), red ? 0xffu : blue ? 0u : 0xffu) << x << ", " << row;
            EXPECT_EQ(channel(cells[x], 1), red || blue ? 0u : 0xffu) << x << ", " << row;
            EXPECT_EQ(channel(cells[x], 2), blue ? 0xffu : red ? 0u : 0xffu) << x << ", " << row;
        }
    }
}

// The second framebuffer is black and 2 x 2 while the window is white and 8 x 4, so both the
// destination and the height used for the flip can be told from the pixels.
TEST_F(host_window, setHostFramebufferRedirectsDrawing) {
    GLuint other = 0;
    GLuint otherColors = 0;
    glGenRenderbuffers(1, &otherColors);
    glBindRenderbuffer(GL_RENDERBUFFER, otherColors);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 2, 2);
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, otherColors);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window is bound again before the engine is made, so only setHostFramebuffer can send the
    // drawing to `other`.
    glBindFramebuffer(GL_FRAMEBUFFER, window);
    {
        auto engine = createEngineOnCurrentContext();
        engine->setHostFramebuffer(other, 2, 2);
        auto ballpen = engine->getResourceCache()->createEffect(
            engine, description(L"host_ballpen", L"ink_pixel_shader_ballpen.cso",
                                blendImage({1, 5, 6, 1, 2, 1, 1, 7})));
        painter paint(engine);
        paint.fill(*ballpen, flat(2, 2, {0.0f, 1.0f, 0.0f, 1.0f}), 0.0f, 0.0f, 2.0f, 1.0f);
    }
    // Read directly and not through windowRow, so the rows come in GL's order: cells 0 and 1 are
    // the bottom row, cells 2 and 3 the top one.
    std::uint32_t cells[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, other);
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, cells);
    EXPECT_EQ(channel(cells[0], 1), 0u);     // bottom row untouched
    EXPECT_EQ(channel(cells[2], 1), 0xffu);  // top row green
    for (const std::uint32_t cell : windowRow(0)) {
        EXPECT_EQ(cell, 0xffffffffu);  // the first framebuffer untouched
    }
    glDeleteFramebuffers(1, &other);
    glDeleteRenderbuffers(1, &otherColors);
}

// The engine, the effect and the painter exist before the state is spoiled. State set up once at
// creation is therefore not enough: the draw itself has to put right whatever it depends on.
TEST_F(host_window, stateTheHostLeftSetCannotHideInk) {
    auto engine = createEngineOnCurrentContext();
    auto ballpen = engine->getResourceCache()->createEffect(
        engine, description(L"host_ballpen", L"ink_pixel_shader_ballpen.cso",
                            blendImage({1, 5, 6, 1, 2, 1, 1, 7})));
    painter paint(engine);
    // Everything a host's own drawing may leave behind that would cull, clip or discard ink.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NEVER, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    // Line mode would leave only the outlines of the triangles, and the pixels inside them would
    // stay white.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_NOOP);
    glEnable(GL_RASTERIZER_DISCARD);
    glBlendEquation(GL_MIN);
    glUseProgram(0);
    // A core profile context refuses to draw without a vertex array object, so the engine has to
    // bind its own again.
    glBindVertexArray(0);
    // The test does not call setViewport afterwards. If this viewport stayed in force, the whole
    // fill would shrink into the bottom left pixel.
    glViewport(0, 0, 1, 1);
    paint.fill(*ballpen, flat(width, height, {0.0f, 0.0f, 1.0f, 1.0f}), 0.0f, 0.0f, 8.0f, 4.0f);
    glDisable(GL_RASTERIZER_DISCARD);
    // The fill covers all 8 x 4 pixels. Red at 0 rules out the white background, and blue at 0xff
    // rules out black.
    for (std::uint32_t row = 0; row < height; ++row) {
        for (const std::uint32_t cell : windowRow(row)) {
            EXPECT_EQ(channel(cell, 0), 0u) << "row " << row;
            EXPECT_EQ(channel(cell, 2), 0xffu) << "row " << row;
        }
    }
}

TEST_F(host_window, readPixelsIgnoresThePackStateTheHostLeftSet) {
    auto engine = createEngineOnCurrentContext();
    auto ids = engine->getResourceCache()->createEffect(
        engine, description(L"host_ids", L"ink_pixel_shader_ids.cso",
                            blendImage({0, 2, 1, 1, 0, 0, 0, 15})));
    painter paint(engine);
    auto target = engine->createSurface(width, height, 1, 2, 5, 0, 1, 0);
    bindTarget(*engine, target, width, height);
    engine->clear(1, 0, 1.0f, 0);
    // The 5.0 handed to flat is the value that the two covered pixels must hold when read back;
    // the others keep the 0 of the clear.
    paint.fill(*ids, flat(width, height, {0, 0, 0, 1}, 5.0f), 0.0f, 0.0f, 2.0f, 1.0f);
    // Skipped rows and pixels would move the copy past the end of the destination; swapped
    // bytes and clamped reads would change the ids.
    glPixelStorei(GL_PACK_SKIP_ROWS, 2);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 3);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_TRUE);
    glClampColor(GL_CLAMP_READ_COLOR, GL_TRUE);
    // The 32 cells of the rectangle are followed by 64 guard cells. Skipping 2 rows of 8 and 3
    // pixels would shift the copy by 19 cells, so its last cell would be 50, still inside the
    // vector: the expectations report the error without memory being overrun.
    std::vector<std::uint32_t> cells(width * height + 64, 0xdeadbeefu);
    std::dynamic_pointer_cast<itexture>(target)->readPixels(0, 0, 0, width, height, cells.data());
    for (std::uint32_t i = 0; i < cells.size(); ++i) {
        const bool inside = i < width * height;
        const bool marked = i < 2;  // the top row's first two pixels
        if (inside) {
            // 5.0 lies outside 0 to 1, so a clamped read would give 1.0, and its bytes 40 a0 00 00
            // make another number when reversed. The marked cells come first because readPixels
            // returns the top row first.
            EXPECT_EQ(asFloat(cells[i]), marked ? 5.0f : 0.0f) << "cell " << i;
        } else {
            EXPECT_EQ(cells[i], 0xdeadbeefu) << "cell " << i << " lies beyond the rectangle";
        }
    }
    // The host finds its own settings as it left them.
    GLint skipRows = 0;
    GLint skipPixels = 0;
    GLint swapBytes = 0;
    GLint clampRead = 0;
    // The variables start at 0 and every expected value is nonzero, so a query that wrote nothing
    // cannot pass for a setting that was kept.
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_PACK_SWAP_BYTES, &swapBytes);
    glGetIntegerv(GL_CLAMP_READ_COLOR, &clampRead);
    EXPECT_EQ(skipRows, 2);
    EXPECT_EQ(skipPixels, 3);
    EXPECT_EQ(swapBytes, GL_TRUE);
    EXPECT_EQ(clampRead, GL_TRUE);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glClampColor(GL_CLAMP_READ_COLOR, GL_FIXED_ONLY);
}

TEST_F(host_window, extremeFramebufferSizesAndViewportsDrawNothingOutside) {
    // The window's top row lies far above or below what GL can address: the rows must be placed
    // without overflow (the sanitizer build checks), and nothing lands in the window.
    auto engine = createEngineOnCurrentContext();
    auto ballpen = engine->getResourceCache()->createEffect(
        engine, description(L"host_ballpen", L"ink_pixel_shader_ballpen.cso",
                            blendImage({1, 5, 6, 1, 2, 1, 1, 7})));
    painter paint(engine);
    // Flipped as in the first test, the lower edge is framebufferHeight - top - 4. The first case
    // gives about 3.1e9 and the second about 4.3e9, both beyond a 32-bit signed integer; the third
    // gives about -2.0e9.
    const struct {
        std::uint32_t framebufferHeight;
        float top;
    } table[] = {{0x7fffffffu, -1.0e9f}, {0xffffffffu, 0.0f}, {0u, 2.0e9f}};
    for (const auto& row : table) {
        // The framebuffer is the real window and only the height claimed for it is false, so a row
        // placed wrongly could hit pixels that are checked below.
        engine->setHostFramebuffer(window, width, row.framebufferHeight);
        auto area = std::make_shared<render_target>();
        area->viewport = {0.0f, row.top, float{width}, float{height}, 0.0f, 1.0f};
        engine->setViewport(area, false);
        paint.fill(*ballpen, flat(width, height, {0.0f, 0.0f, 1.0f, 1.0f}), 0.0f, 0.0f, 8.0f, 4.0f);
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        for (const std::uint32_t cell : windowRow(y)) {
            EXPECT_EQ(cell, 0xffffffffu) << "row " << y;
        }
    }
}

// Reading and drawing are bound to different framebuffers, so code that saves one binding and
// restores it for both is caught.
TEST_F(host_window, makingASurfaceKeepsTheHostsReadAndDrawFramebuffers) {
    GLuint reading = 0;
    glGenFramebuffers(1, &reading);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reading);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window);
    {
        // The target and the surface are made and released inside this scope, so the bindings have
        // to survive both steps.
        auto engine = createEngineOnCurrentContext();
        auto target = engine->createColorTarget(2, 2);
        auto ids = engine->createSurface(2, 2, 1, 2, 5, 0, 1, 0);
    }
    GLint read = 0;
    GLint draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<GLuint>(read), reading);
    EXPECT_EQ(static_cast<GLuint>(draw), window);
    // Deleting a bound framebuffer resets its binding to 0, so the window is bound for both uses
    // first.
    glBindFramebuffer(GL_FRAMEBUFFER, window);
    glDeleteFramebuffers(1, &reading);
}

TEST_F(host_window, noCurrentContextIsAContextError) {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EXPECT_THROW(createEngineOnCurrentContext(), context_error);
    // TearDown deletes GL objects and needs the context current again.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

}  // namespace
}  // namespace zarn::graphics::gl::test
