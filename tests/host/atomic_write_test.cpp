#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "host/atomic_write.h"
#include "host/png_io.h"

// The host kit's one writer, through each of its entries (the raw writer and the PNG writer that
// the pad uses): links written through, names as long as a folder allows, an existing file's
// permissions kept, the temporaries of an interrupted write removed by the next write.

namespace zarn::ink::host {
namespace {

namespace fs = std::filesystem;

struct writer_row {
    const char* name;
    std::function<void(const fs::path&)> write;
    // The first bytes of what it writes.
    std::string start;
};

void PrintTo(const writer_row& row, std::ostream* out) {
    *out << row.name;
}

const writer_row kWriters[] = {
    {"writeFileAtomically", [](const fs::path& p) { writeFileAtomically(p, "new contents"); },
     "new contents"},
    {"writePng",
     [](const fs::path& p) {
         writePng(p, rgba_image{1, 1, {9, 9, 9, 255}});
     },
     "\x89PNG"},
};

struct atomic_write : ::testing::TestWithParam<writer_row> {
    fs::path dir = fs::temp_directory_path() /
                   ("atomic_write_test_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void put(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    bool written(const fs::path& path) const { return read(path).rfind(GetParam().start, 0) == 0; }
    // Hidden files left in the folder (a temporary is one).
    std::size_t hiddenFiles() const {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            n += entry.path().filename().string().front() == '.' ? 1u : 0u;
        }
        return n;
    }
};

TEST_P(atomic_write, aLinkIsWrittenThroughAndStaysALink) {
    fs::create_directories(dir / "elsewhere");
    put(dir / "elsewhere" / "real", "old");
    fs::create_symlink("elsewhere/real", dir / "link");
    fs::create_symlink("link", dir / "link to the link");
    for (const char* name : {"link", "link to the link"}) {
        SCOPED_TRACE(name);
        put(dir / "elsewhere" / "real", "old");
        GetParam().write(dir / name);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / name)));
        EXPECT_TRUE(written(dir / "elsewhere" / "real"));
    }
    EXPECT_EQ(hiddenFiles(), 0u);
}

TEST_P(atomic_write, namesAsLongAsTheFolderAllowsAreWritten) {
    for (const std::size_t length : {243u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const fs::path file = dir / std::string(length, 'n');
        EXPECT_NO_THROW(GetParam().write(file));
        EXPECT_TRUE(written(file));
    }
    EXPECT_EQ(hiddenFiles(), 0u);
}

TEST_P(atomic_write, anExistingFileKeepsItsPermissions) {
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_all | fs::perms::group_read}) {
        const fs::path file = dir / "private";
        put(file, "old");
        fs::permissions(file, mode);
        GetParam().write(file);
        EXPECT_TRUE(written(file));
        EXPECT_EQ(fs::status(file).permissions(), mode);
        fs::remove(file);
    }
}

// A writer killed half-way leaves its temporary; the next write into the folder removes it (the
// process that made it is gone), and leaves a live writer's temporary alone.
TEST_P(atomic_write, theNextWriteRemovesTheTemporaryOfAnInterruptedOne) {
    const fs::path file = dir / "picture";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        atomic_file half(file);
        half.write("half of it");
        ::_exit(0);  // as if killed: no destructor removes the temporary
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(hiddenFiles(), 1u);
    {
        atomic_file open(dir / "another");  // a write of this process, still going on
        GetParam().write(file);
        EXPECT_TRUE(written(file));
        EXPECT_EQ(hiddenFiles(), 1u);  // only the live one's
    }
    EXPECT_EQ(hiddenFiles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(writers, atomic_write, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

// What cannot be written through is refused before anything is created.
TEST(atomic_file, refusesFoldersSpecialFilesAndLinksToNothing) {
    const fs::path dir =
        fs::temp_directory_path() / ("atomic_file_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    fs::create_symlink("/dev/null", dir / "null");
    fs::create_symlink("nothing", dir / "dangling");
    for (const char* name : {"folder", "null", "dangling"}) {
        SCOPED_TRACE(name);
        try {
            atomic_file refused(dir / name);
            ADD_FAILURE() << "not refused";
        } catch (const write_error& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    EXPECT_FALSE(fs::exists(dir / "nothing"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zarn::ink::host
