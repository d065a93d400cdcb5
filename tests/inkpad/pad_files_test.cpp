// The pad's file rules, run on the session without a window: sequences of actions by one or
// more pads on one autosave folder, and the files each sequence must leave on disk.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "host/formats/json_writer.h"
#include "tools/inkpad/pad_session.h"

namespace zarn::ink::inkpad {
namespace {

namespace fs = std::filesystem;

struct action {
    enum kind {
        start,           // pad `pad` starts, opening `file` if given
        draw,            // draws `count` strokes
        open,            // opens `file`
        save,            // saves as `file`
        ctrlS,           // saves under the page's name, or asks for one
        exportAs,        // exports as `file`
        exportProposed,  // asks to export and takes the name proposed
        undo,
        autosave,   // the autosave's time has come (and its write is done)
        terminate,  // SIGTERM
        quit,       // the window is closed (nobody answers a prompt)
        crash,      // ends without any of its own clean-up, as after SIGKILL
        inkFile,    // writes an ink file `file` of `count` strokes, outside any pad
        junk,       // writes `file` with text that is no ink, outside any pad
    } what;
    std::string file = {};
    int count = 1;
    std::string pad = "A";
};

struct files_case {
    const char* name;
    std::vector<action> actions;
    // The files the folder must hold afterwards, outside the autosave folder: a name and
    // "ink N" (N strokes) or "png"; every other file is a fault.
    std::map<std::string, std::string> files;
    // The autosaves left (strokes in each, sorted); the autosave folder holds nothing else but
    // lock files and the named junk.
    std::vector<std::size_t> autosaves;
    std::vector<std::string> autosaveJunk = {};
    // What the last pad's page holds at the end, and whether its save asked for a name.
    std::optional<std::size_t> pageStrokes = std::nullopt;
    bool asked = false;
};

void PrintTo(const files_case& c, std::ostream* os) {
    *os << c.name;
}

host::rgba_image whitePicture(const pad_document&) {
    host::rgba_image image;
    image.width = image.height = 2;
    image.pixels.assign(16, 0xff);
    return image;
}

class pad_files : public ::testing::TestWithParam<files_case> {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("inkpad_files_" + std::string(GetParam().name) + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "state");
    }
    void TearDown() override { fs::remove_all(dir); }

    pad_session& make(const std::string& name) {
        session_options options;
        options.autosaveFolder = dir / "state";
        options.autosaveSeconds = 0.0;
        options.interactive = false;
        auto& pad = pads[name];
        pad.emplace(options, whitePicture);
        pad->view().setWindow(640.0f, 480.0f, 16384.0f);
        return *pad;
    }

    void drawStroke(pad_session& pad, int k) {
        const float y = 40.0f + 20.0f * static_cast<float>(k % 20);
        input_event e;
        e.what = input_event::kind::press;
        e.x = 50;
        e.y = y;
        pad.handle(e);
        for (int i = 1; i <= 5; ++i) {
            e.what = input_event::kind::move;
            e.x = 50.0f + 30.0f * static_cast<float>(i);
            e.timeMs += 10;
            pad.handle(e);
        }
        e.what = input_event::kind::release;
        pad.handle(e);
    }

    void run(const action& a) {
        const fs::path file = dir / a.file;
        if (a.what == action::inkFile) {
            host::ink_document d;
            for (int i = 0; i < a.count; ++i) {
                auto s = std::make_shared<host::ink_stroke>(static_cast<std::uint32_t>(i));
                s->append(10, 10.0f * static_cast<float>(i), 1);
                s->append(50, 10.0f * static_cast<float>(i), 1);
                d.strokes.push_back(s);
            }
            host::writeJsonInk(file, d);
            return;
        }
        if (a.what == action::junk) {
            std::ofstream(file) << "this is no ink {";
            return;
        }
        if (a.what == action::start) {
            make(a.pad).start(a.file.empty() ? fs::path() : file);
            last = a.pad;
            return;
        }
        pad_session& pad = *pads.at(a.pad);
        switch (a.what) {
            case action::draw:
                for (int i = 0; i < a.count; ++i) {
                    drawStroke(pad, static_cast<int>(pad.document().strokes().size()));
                }
                break;
            case action::open:
                pad.openFile(file);
                break;
            case action::save:
                pad.saveFile(file);
                break;
            case action::ctrlS:
                pad.save();
                break;
            case action::exportAs:
                pad.exportPicture(file);
                break;
            case action::exportProposed:
                pad.askFor(pad_session::dialog::exportPicture);
                pad.exportPicture(pad.proposedName());
                break;
            case action::undo:
                pad.undo();
                break;
            case action::autosave:
                pad.tick(1e9 * static_cast<double>(++ticks));
                pad.flushAutosave();
                break;
            case action::terminate:
                pad.terminate();
                EXPECT_FALSE(pad.running());
                EXPECT_EQ(pad.exitCode(), 0);
                pads.erase(a.pad);
                break;
            case action::quit:
                pad.requestQuit();
                EXPECT_FALSE(pad.running());
                pads.erase(a.pad);
                break;
            case action::crash:
                pads.erase(a.pad);
                break;
            default:
                break;
        }
        last = a.pad;
    }

    fs::path dir;
    std::map<std::string, std::optional<pad_session>> pads;
    std::string last = "A";
    int ticks = 0;
};

std::string describe(const fs::path& file) {
    if (file.extension() == ".png") {
        std::ifstream in(file, std::ios::binary);
        char magic[8] = {};
        in.read(magic, 8);
        return std::string(magic + 1, 3) == "PNG" ? "png" : "not a png";
    }
    try {
        return "ink " + std::to_string(host::readInkFile(file).strokes.size());
    } catch (const std::exception&) {
        return "unreadable";
    }
}

TEST_P(pad_files, leaveTheExpectedFiles) {
    const files_case& c = GetParam();
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
        SCOPED_TRACE("action " + std::to_string(i));
        run(c.actions[i]);
    }
    if (c.pageStrokes) {
        ASSERT_TRUE(pads.count(last) && pads.at(last));
        EXPECT_EQ(pads.at(last)->document().strokes().size(), *c.pageStrokes);
    }
    if (c.asked) {
        ASSERT_TRUE(pads.count(last) && pads.at(last));
        EXPECT_EQ(pads.at(last)->fileDialog(), pad_session::dialog::save);
    }
    for (auto& [name, pad] : pads) {
        pad->flushAutosave();
    }
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != "state") {
            files[entry.path().filename().string()] = describe(entry.path());
        }
    }
    EXPECT_EQ(files, c.files);
    std::vector<std::size_t> autosaves;
    std::vector<std::string> junk;
    for (const auto& entry : fs::directory_iterator(dir / "state")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".lock") {
            continue;
        }
        const std::string what = describe(entry.path());
        if (name.rfind("autosave-", 0) == 0 && entry.path().extension() == ".json" &&
            what.rfind("ink ", 0) == 0) {
            autosaves.push_back(std::stoul(what.substr(4)));
        } else {
            junk.push_back(name);
        }
    }
    std::sort(autosaves.begin(), autosaves.end());
    EXPECT_EQ(autosaves, c.autosaves);
    EXPECT_EQ(junk, c.autosaveJunk);
}

// A file the reader warns about (here one of several drawings, of which the pad opens the
// first) says so on the status line, not only "opened".
TEST(pad_open, saysTheReadersWarning) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("inkpad_open_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "two.ndjson";
    std::ofstream(file) << R"({"word": "a", "drawing": [[[0, 10, 20], [0, 10, 0]]]})"
                        << "\n"
                        << R"({"word": "b", "drawing": [[[5, 15], [5, 15]]]})"
                        << "\n";
    const std::vector<std::string> warnings = host::readInkFile(file).warnings;
    ASSERT_FALSE(warnings.empty());
    session_options options;
    options.autosaveFolder = dir / "state";
    options.interactive = false;
    pad_session pad(options, whitePicture);
    ASSERT_TRUE(pad.openFile(file));
    EXPECT_NE(pad.status().find(warnings.front()), std::string::npos) << pad.status();
    fs::remove_all(dir);
}

using a = action;

INSTANTIATE_TEST_SUITE_P(
    sequences, pad_files,
    ::testing::Values(
        // Another pad that ends with its page saved takes nothing of a running pad's work.
        files_case{"aPadEndingCleanLeavesAnothersAutosave",
                   {{a::start},
                    {a::draw, "", 2},
                    {a::autosave},
                    {a::start, "", 1, "B"},
                    {a::quit, "", 1, "B"}},
                   {},
                   {2}},
        // Nor does `inkpad FILE` while a gone pad's work waits; the next start without a
        // file takes it up, and it is that pad's own from then on.
        files_case{"aGonePadsWorkWaitsForTheNextStart",
                   {{a::start},
                    {a::draw, "", 2},
                    {a::autosave},
                    {a::crash},
                    {a::inkFile, "f.json", 1},
                    {a::start, "f.json", 1, "B"},
                    {a::quit, "", 1, "B"},
                    {a::start, "", 1, "C"}},
                   {{"f.json", "ink 1"}},
                   {2},
                   {},
                   2},
        files_case{"recoveredWorkSavedLeavesNoAutosave",
                   {{a::start},
                    {a::draw, "", 2},
                    {a::autosave},
                    {a::crash},
                    {a::start, "", 1, "B"},
                    {a::save, "kept.json", 1, "B"},
                    {a::quit, "", 1, "B"}},
                   {{"kept.json", "ink 2"}},
                   {}},
        // After save-as t3.inkml, export proposes t3.png; an ink file's name is refused.
        files_case{"exportNeverOverwritesInk",
                   {{a::start},
                    {a::draw},
                    {a::save, "t3.inkml"},
                    {a::exportProposed},
                    {a::exportAs, "t3.inkml"},
                    {a::exportAs, "t3.json"},
                    {a::exportAs, "pic"}},
                   {{"t3.inkml", "ink 1"}, {"t3.png", "png"}, {"pic.png", "png"}},
                   {}},
        files_case{"saveRefusesAPicturesName",
                   {{a::start}, {a::draw}, {a::save, "page.png"}, {a::save, "page"}},
                   {{"page.json", "ink 1"}},
                   {}},
        // Open B, undo the open: ctrl+s writes the page into its own file, not into B.
        files_case{"saveAfterUndoingAnOpenKeepsTheOpenedFile",
                   {{a::inkFile, "b.json", 8},
                    {a::start},
                    {a::draw},
                    {a::save, "a.json"},
                    {a::draw},
                    {a::open, "b.json"},
                    {a::undo},
                    {a::ctrlS}},
                   {{"a.json", "ink 2"}, {"b.json", "ink 8"}},
                   {},
                   {},
                   2},
        files_case{"anUntitledPageAsksForAName",
                   {{a::inkFile, "b.json", 8},
                    {a::start},
                    {a::draw},
                    {a::open, "b.json"},
                    {a::undo},
                    {a::ctrlS}},
                   {{"b.json", "ink 8"}},
                   {},
                   {},
                   1,
                   true},
        // SIGTERM on a modified page keeps the page in the autosave and ends.
        files_case{
            "terminateKeepsUnsavedWork", {{a::start}, {a::draw, "", 3}, {a::terminate}}, {}, {3}},
        files_case{
            "terminateAfterSavingLeavesNothing",
            {{a::start}, {a::draw, "", 3}, {a::autosave}, {a::save, "s.json"}, {a::terminate}},
            {{"s.json", "ink 3"}},
            {}},
        // An autosave that cannot be read stays, however the pads end.
        files_case{"anUnreadableAutosaveIsKept",
                   {{a::junk, "state/autosave-99999999-1.json"},
                    {a::start},
                    {a::quit},
                    {a::start},
                    {a::draw},
                    {a::save, "x.json"},
                    {a::quit}},
                   {{"x.json", "ink 1"}},
                   {},
                   {"autosave-99999999-1.json"}},
        // What a write killed halfway left goes when a pad starts; another pad's stays.
        files_case{"staleTemporariesGoAtStart",
                   {{a::junk, "state/autosave-99999999-1.json.1a2b3c4d.tmp"},
                    {a::junk, "state/autosave.json.0badf00d.tmp"},
                    {a::start}},
                   {},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::ink::inkpad
