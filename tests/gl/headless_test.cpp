// A headless engine has a context of its own and no framebuffer.

#include <gtest/gtest.h>

#include <stdexcept>

#include "gl_test_support.h"

namespace zarn::graphics::gl::test {
namespace {

TEST(headless, hasNoFramebufferOfItsOwn) {
    const auto& engine = sharedEngine();
    EXPECT_TRUE(engine->isHeadless());
    EXPECT_FALSE(engine->getRendererName().empty());
    engine->setRenderSurfaces(nullptr, nullptr, false);
    EXPECT_THROW(engine->clear(1, 0, 1.0f, 0), std::logic_error);
    EXPECT_THROW(engine->setHostFramebuffer(0, 4, 4), std::logic_error);
}

}  // namespace
}  // namespace zarn::graphics::gl::test
