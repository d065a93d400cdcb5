#pragma once

// Autosaves, one per running pad, in one folder (the state folder by default).
//
// Each pad writes its unsaved page to autosave-PID-START.json, where START is the time the pad
// started (so that a reused process id never names an earlier pad's file), and holds an
// exclusive lock on autosave-PID-START.lock for as long as it runs. Another pad tells a running
// pad's autosave from that of a pad that is gone by that lock, so it never touches the first
// and offers the second for recovery: adopt() renames it to the adopting pad's own name (only
// one pad can win that rename). Temporaries of gone pads' writes (a pad killed while it wrote)
// are removed when a pad starts; an autosave that cannot be read is never removed by a pad,
// only reported.
//
// Writes happen on a worker thread from a snapshot of the page (the strokes are shared, never
// changed once on the page), so the pad does not wait for them; while one runs, only the newest
// page asked for is written next.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/ink_document.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {

class autosave_store {
public:
    // Makes the folder if needed, takes this pad's lock and removes gone pads' temporaries.
    // Throws std::runtime_error naming the folder when it cannot be made or locked.
    explicit autosave_store(std::filesystem::path folder);
    // Waits for the write under way; this pad's autosave stays (discard() removes it).
    ~autosave_store();
    autosave_store(const autosave_store&) = delete;
    autosave_store& operator=(const autosave_store&) = delete;

    const std::filesystem::path& folder() const { return _folder; }
    const std::filesystem::path& ownFile() const { return _own; }

    // Autosaves of pads that are no longer running, newest first.
    std::vector<std::filesystem::path> orphans() const;
    // Takes a gone pad's autosave as this pad's own. False when it is gone already (another pad
    // adopted it first) or cannot be renamed.
    bool adopt(const std::filesystem::path& orphan);

    // Asks for the page to be written; `state` names it (pad_document::state()).
    void write(std::vector<stroke_ptr> strokes, host::ink_canvas canvas, std::uint64_t state);
    // Waits until every write asked for is done.
    void flush();
    // The state last written, if any write succeeded since the last discard().
    std::optional<std::uint64_t> writtenState() const;
    // Whether this pad's autosave file may exist (written or adopted, not discarded since).
    bool holdsFile() const;
    // The last write's error, once; empty when none.
    std::string takeError();
    // Nothing needs keeping (the page was saved, or is empty): waits for any write and removes
    // this pad's autosave.
    void discard();

private:
    struct job {
        std::vector<stroke_ptr> strokes;
        host::ink_canvas canvas;
        std::uint64_t state = 0;
    };
    void work();
    void removeStaleFiles();

    std::filesystem::path _folder;
    std::filesystem::path _own;
    std::filesystem::path _lockFile;
    int _lock = -1;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::optional<job> _next;
    bool _busy = false;
    bool _stopping = false;
    std::optional<std::uint64_t> _written;
    bool _holdsFile = false;
    std::string _error;
    std::thread _worker;
};

// Whether `name` is a file name of an autosave ("autosave-....json", or "autosave.json" as
// pads before one autosave per pad wrote).
bool isAutosaveName(const std::string& name);

}  // namespace zarn::ink::inkpad
