#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/png_io.h"

namespace zarn::ink::host {
namespace {

namespace fs = std::filesystem;

struct png_io : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() /
        ("png_io_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::size_t filesIn() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }
};

TEST_F(png_io, writtenPixelsReadBackRowsTopFirst) {
    rgba_image image;
    image.width = 3;
    image.height = 2;
    image.pixels.resize(3 * 2 * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    writePng(dir / "a.png", image);
    EXPECT_EQ(filesIn(), 1u);  // no temporary left beside it
    rgba_image back = readPng(dir / "a.png");
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST_F(png_io, failedWritesLeaveNoFile) {
    rgba_image image{1, 1, {0, 0, 0, 255}};
    EXPECT_THROW(writePng(dir / "missing" / "a.png", image), png_error);
    // A directory where the file should go: the rename fails and the temporary is removed.
    fs::create_directory(dir / "taken.png");
    EXPECT_THROW(writePng(dir / "taken.png", image), png_error);
    EXPECT_EQ(filesIn(), 1u);
    rgba_image wrong{2, 2, {0, 0, 0, 255}};
    EXPECT_THROW(writePng(dir / "b.png", wrong), std::invalid_argument);
    rgba_image empty{};
    EXPECT_THROW(writePng(dir / "c.png", empty), std::invalid_argument);
    EXPECT_EQ(filesIn(), 1u);
}

TEST_F(png_io, readingSomethingElseIsAnError) {
    std::ofstream(dir / "x.png") << "not a png";
    EXPECT_THROW(readPng(dir / "x.png"), png_error);
    EXPECT_THROW(readPng(dir / "none.png"), png_error);
}

}  // namespace
}  // namespace zarn::ink::host
