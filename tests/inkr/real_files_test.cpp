// Files from public data sets and drawing applications (tests/data/real, SOURCES.md there), as
// their users meet them: each renders without options to pictures of a readable size, with ink
// enough to see and none cut off, and the right way up where the file says which way is up. The
// table names every file in the folder, so a file added there must be added here too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/png_io.h"
#include "tests/inkr/run_inkr.h"

namespace zarn::ink::inkr::test {
namespace {

namespace fs = std::filesystem;

bool inked(const host::rgba_image& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return p[0] < 245 || p[1] < 245 || p[2] < 245;
}

// Where the ink lies, on a grid of 4 x 4 cells over the picture: rows top first, '#' for a cell
// with at least 1 % of its pixels inked, '.' for one with none, '~' between.
std::string inkGrid(const host::rgba_image& image) {
    std::string grid;
    for (std::uint32_t row = 0; row < 4; ++row) {
        for (std::uint32_t column = 0; column < 4; ++column) {
            const std::uint32_t x0 = image.width * column / 4, x1 = image.width * (column + 1) / 4;
            const std::uint32_t y0 = image.height * row / 4, y1 = image.height * (row + 1) / 4;
            std::size_t count = 0;
            for (std::uint32_t y = y0; y < y1; ++y) {
                for (std::uint32_t x = x0; x < x1; ++x) {
                    count += inked(image, x, y);
                }
            }
            const double share =
                double(count) / double(std::max<std::size_t>(1, (x1 - x0) * (y1 - y0)));
            grid += share >= 0.01 ? '#' : count == 0 ? '.' : '~';
        }
        grid += row < 3 ? "/" : "";
    }
    return grid;
}

// Whether `grid` matches `mask`: '#' where the mask wants ink ('#' or '~' both do), '.' where it
// wants none, '*' anywhere.
bool matches(const std::string& grid, const std::string& mask) {
    if (grid.size() != mask.size()) {
        return false;
    }
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if ((mask[i] == '#' && grid[i] == '.') || (mask[i] == '.' && grid[i] != '.')) {
            return false;
        }
    }
    return true;
}

struct real_file {
    const char* file;
    std::size_t pictures;  // how many PNGs it gives
    // A picture of it and the mask of where its ink must be and must not be: upside down or
    // mirrored, the ink would fall elsewhere. Empty where the file says nothing of up.
    const char* picture;
    const char* mask;
    // The least share of inked pixels of its pictures, where the file holds less ink than a
    // readable picture has (with the reason beside its row).
    double leastInk = 0.004;
};

// clang-format off
const real_file realFiles[] = {
    // n = p1^e1 p2^e2 ... pm^em: exponents up, the n alone down at the left.
    {"03_crohme2014_isical_23_em_51.inkml", 1, "03_crohme2014_isical_23_em_51.png",
     ".***/****/****/#***"},
    {"05_crohme_MfrDB1843_xyt.inkml", 1, "", ""},
    {"12_crohme2023_nantes_form_066_E525.inkml", 1, "", ""},
    {"14_imadocsen_sentence_writer10_s1.inkml", 1, "", ""},
    // "helo": the h's ascender at the top left, every letter's foot along the bottom.
    {"17_w3c_hello_example.inkml", 1, "17_w3c_hello_example.png", "#.*./****/****/####"},
    // A diagram: its shapes and text are not ink, its two white strokes are hidden by the white
    // scene as the app hides them, and what is left of freehand ink is four dots.
    {"excalidraw_pr_Sketch_2026-02-21.excalidraw", 1, "", "", 0.001},
    {"hwrt_292934.json", 1, "", ""},
    {"hwrt_293035.json", 1, "", ""},
    {"hwrt_293036.json", 1, "", ""},
    {"pf_dev_sample.json", 1, "", ""},
    // 20 angels, one a record; this one has its halo at the top left, its body below, no ink
    // in the bottom corners.
    {"quickdraw_ptslab_angel.json", 20, "quickdraw_ptslab_angel-5275268287561728.png", "#***/****/****/.##."},
    // A shell pipeline drawn as a tree: the root "|" at the top middle, "grep" at the bottom
    // left, nothing in the top corners.
    {"tldraw_minishell_pipes.tldr", 1, "tldraw_minishell_pipes.png", ".##./****/****/#*#."},
    // A binary tree with its depths written by hand: the root's "2" at the top, a line of
    // handwriting along the bottom, right of the left edge.
    {"tldraw_dsa_tree_diameter.tldr", 1, "tldraw_dsa_tree_diameter.png", "**#./****/****/.###"},
    // Pages drawn from the top, the lower quarter or half left empty.
    {"xournalpp_load_strokes.xopp", 1, "xournalpp_load_strokes.png", "####/####/####/...."},
    {"xournalpp_packaged_suite.xopp", 1, "xournalpp_packaged_suite.png", "####/####/####/...."},
    {"xournalpp_preview_test2.xoj", 1, "xournalpp_preview_test2.png", "####/####/..../...."},
    {"xournalpp_readme_eraser.xopp", 1, "", ""},
};
// clang-format on

TEST_F(inkr_test, realFilesRenderReadablyWithoutOptions) {
    const fs::path folder = fs::path(INKR_SOURCE_DIR) / "tests" / "data" / "real";
    std::set<std::string> inTable;
    std::vector<std::string> arguments = {"render"};
    for (const real_file& f : realFiles) {
        inTable.insert(f.file);
        arguments.push_back((folder / f.file).string());
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "SOURCES.md") {
            EXPECT_TRUE(inTable.count(name))
                << name << " is in " << folder << " but not in the table";
        }
    }
    arguments.insert(arguments.end(), {"-o", "real"});
    const run_result result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::size_t expected = 0;
    for (const real_file& f : realFiles) {
        expected += f.pictures;
        if (f.mask[0] != '\0') {
            SCOPED_TRACE(f.picture);
            const host::rgba_image image = host::readPng(dir / "real" / f.picture);
            const std::string grid = inkGrid(image);
            EXPECT_TRUE(matches(grid, f.mask)) << "ink at " << grid << ", expected " << f.mask;
        }
    }
    EXPECT_EQ(filesIn(dir / "real"), expected);
    for (const auto& entry : fs::directory_iterator(dir / "real")) {
        const std::string picture = entry.path().filename().string();
        SCOPED_TRACE(picture);
        double leastInk = 0.004;
        for (const real_file& f : realFiles) {
            if (fs::path(f.file).stem().string() == fs::path(picture).stem().string()) {
                leastInk = f.leastInk;
            }
        }
        const host::rgba_image image = host::readPng(entry.path());
        const std::uint32_t longer = std::max(image.width, image.height);
        EXPECT_GE(longer, 256u);
        EXPECT_LE(longer, 4096u);
        std::size_t ink = 0, onBorder = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const bool here = inked(image, x, y);
                ink += here;
                onBorder +=
                    here && (x == 0 || y == 0 || x + 1 == image.width || y + 1 == image.height);
            }
        }
        const double share = double(ink) / (double(image.width) * double(image.height));
        EXPECT_GE(share, leastInk);
        EXPECT_LE(share, 0.20);
        EXPECT_EQ(onBorder, 0u);
    }
}

}  // namespace
}  // namespace zarn::ink::inkr::test
