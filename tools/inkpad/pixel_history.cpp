#include "tools/inkpad/pixel_history.h"

#include <algorithm>
#include <unordered_map>

namespace zarn::ink::inkpad {

namespace {

void copy(GLuint from, int fromHeight, const pixel_rect& source, GLuint to, int toHeight, int toX,
          int toY) {
    // GL counts rows from the bottom; the rectangles count from the top.
    const int w = source.x2 - source.x1, h = source.y2 - source.y1;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(source.x1, fromHeight - source.y2, source.x2, fromHeight - source.y1, toX,
                      toHeight - toY - h, toX + w, toHeight - toY, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

}  // namespace

pixel_history::~pixel_history() {
    clear();
}

void pixel_history::release(step& s) {
    for (piece& p : s.pieces) {
        glDeleteFramebuffers(1, &p.framebuffer);
        glDeleteTextures(1, &p.texture);
    }
    s.pieces.clear();
}

void pixel_history::clear() {
    for (step& s : _steps) {
        release(s);
    }
    _steps.clear();
    _bytes = 0;
}

void pixel_history::keep(const dry_layer& layer, const std::vector<pixel_rect>& areas,
                         std::uint64_t next, std::uint64_t shown) {
    add(layer, areas, next, shown);
    trim();
}

void pixel_history::add(const dry_layer& layer, const std::vector<pixel_rect>& areas,
                        std::uint64_t next, std::uint64_t shown) {
    // A step between the same two states again (an undo and redo taken once more) replaces the
    // one kept before: both hold the same pixels.
    for (auto it = _steps.begin(); it != _steps.end(); ++it) {
        if (it->from == next && it->to == shown) {
            _bytes -= it->bytes;
            release(*it);
            _steps.erase(it);
            break;
        }
    }
    step s{next, shown, {}, 0};
    const auto layerHeight = static_cast<int>(layer.height());
    for (const pixel_rect& area : areas) {
        if (area.empty()) {
            continue;
        }
        piece p;
        p.area = area;
        const int w = area.x2 - area.x1, h = area.y2 - area.y1;
        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &p.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        s.pieces.push_back(p);
        if (!complete) {
            release(s);
            return;  // no memory for it: the change is drawn again when taken back
        }
        copy(layer.framebuffer(), layerHeight, area, p.framebuffer, h, 0, 0);
        s.bytes += std::size_t(w) * std::size_t(h) * 4;
    }
    _bytes += s.bytes;
    _steps.push_back(std::move(s));
}

void pixel_history::trim() {
    while (_bytes > maxBytes && !_steps.empty()) {
        _bytes -= _steps.front().bytes;
        release(_steps.front());
        _steps.pop_front();
    }
}

bool pixel_history::findPath(std::uint64_t from, std::uint64_t to,
                             std::vector<std::size_t>& path) const {
    // Breadth first over states, each state once: the shortest way back, and no walking round
    // an undo and redo taken many times.
    std::unordered_map<std::uint64_t, std::size_t> reachedBy;  // state -> step that reached it
    std::deque<std::uint64_t> frontier = {from};
    reachedBy.emplace(from, _steps.size());
    while (!frontier.empty() && reachedBy.count(to) == 0) {
        const std::uint64_t state = frontier.front();
        frontier.pop_front();
        for (std::size_t i = _steps.size(); i-- > 0;) {
            if (_steps[i].from == state && reachedBy.emplace(_steps[i].to, i).second) {
                frontier.push_back(_steps[i].to);
            }
        }
    }
    auto found = reachedBy.find(to);
    if (found == reachedBy.end()) {
        return false;
    }
    for (std::uint64_t state = to; state != from;) {
        const std::size_t i = reachedBy.at(state);
        path.push_back(i);
        state = _steps[i].from;
    }
    std::reverse(path.begin(), path.end());
    return true;
}

bool pixel_history::restore(dry_layer& layer, std::uint64_t shown, std::uint64_t wanted) {
    std::vector<std::size_t> path;
    if (shown == wanted || !findPath(shown, wanted, path)) {
        return false;
    }
    std::vector<pixel_rect> covered;
    for (std::size_t i : path) {
        for (const piece& p : _steps[i].pieces) {
            covered.push_back(p.area);
        }
    }
    // The pixels the path will cover, which show `shown`, as the step back to it (a redo); old
    // steps are dropped only once the path has been copied back.
    // (The path's pieces are taken by value: the keeping may move the steps in their deque; it
    // drops none of the path's, whose steps all leave states other than `wanted`.)
    std::vector<piece> back;
    for (std::size_t i : path) {
        back.insert(back.end(), _steps[i].pieces.begin(), _steps[i].pieces.end());
    }
    add(layer, covered, wanted, shown);
    const auto layerHeight = static_cast<int>(layer.height());
    {
        for (const piece& p : back) {
            copy(p.framebuffer, p.area.y2 - p.area.y1,
                 {0, 0, p.area.x2 - p.area.x1, p.area.y2 - p.area.y1}, layer.framebuffer(),
                 layerHeight, p.area.x1, p.area.y1);
        }
    }
    trim();
    return true;
}

}  // namespace zarn::ink::inkpad
