#pragma once

// The GL engine's own tests: its headless engine, shared with the tests of every engine, and the
// helpers those use.

#include <memory>

#include "tests/engines/engine_test_support.h"

namespace zarn::graphics::gl::test {

using namespace zarn::graphics::test;

inline const std::shared_ptr<igl_engine>& sharedEngine() {
    static const std::shared_ptr<igl_engine> engine =
        std::dynamic_pointer_cast<igl_engine>(glEngine().engine);
    return engine;
}

}  // namespace zarn::graphics::gl::test
