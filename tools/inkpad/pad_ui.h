#pragma once

// The pad's tool bar, status line, file dialog, prompts and overlays, drawn with Dear ImGui
// over the page. It changes the page only through the session.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/inkpad/folder_listing.h"
#include "tools/inkpad/frame_stats.h"
#include "tools/inkpad/pad_session.h"

namespace zarn::ink::inkpad {

class pad_ui {
public:
    // Draws everything for this frame. `scaleX`, `scaleY`: drawable pixels per window pixel.
    void draw(pad_session& session, const frame_stats& stats, float scaleX, float scaleY);
    // The window pixels the tool bar and the status line covered in the last frame.
    float topInset() const { return _top; }
    float bottomInset() const { return _bottom; }

private:
    void toolBar(pad_session& session);
    void statusLine(pad_session& session, const frame_stats& stats);
    void fileDialog(pad_session& session);
    void prompts(pad_session& session);
    void overlays(pad_session& session, float scaleX, float scaleY);

    float _top = 0.0f;
    float _bottom = 0.0f;
    pad_session::dialog _shown = pad_session::dialog::none;
    std::filesystem::path _folder;
    std::string _name;
    std::vector<folder_entry> _entries;
    bool _recoveryOffered = false;
};

}  // namespace zarn::ink::inkpad
