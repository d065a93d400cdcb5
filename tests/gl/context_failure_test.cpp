// Run with an EGL that finds no driver (ctest points the EGL loader at a vendor file that does
// not exist, or Mesa at a driver folder that does not exist): making a headless engine must fail
// with a message a user can act on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engines/gl/gl_engine.h"

namespace zarn::graphics::gl {
namespace {

TEST(headless_context, failureNamesTheEglErrorAndWhatToInstall) {
    if (std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") == nullptr &&
        std::getenv("LIBGL_DRIVERS_PATH") == nullptr) {
        GTEST_SKIP() << "needs an environment without an EGL driver (run it through ctest)";
    }
    try {
        createHeadlessEngine();
        FAIL() << "a context was made without an EGL driver";
    } catch (const context_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("failed with EGL_"), std::string::npos) << message;
        EXPECT_NE(message.find("apt-get install"), std::string::npos) << message;
        EXPECT_NE(message.find("libegl-mesa0"), std::string::npos) << message;
        EXPECT_NE(message.find("libgl1-mesa-dri"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace zarn::graphics::gl
