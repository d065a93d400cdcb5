// The pad without its window on fuzzed events: presses, moves and releases of any button
// anywhere, with any pressure, on every tool; keys, the bar's commands, the wheel, undo and redo
// in any order; and a tablet pen's XInput2 valuator events. Checked after every step: the page's
// strokes are unique by id, each with its points and the bounds kept beside it, the selection
// holds only strokes on the page, the view keeps its viewport drawable, and a pen's pressure,
// when there is one, lies in 0 to 1.

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "tools/inkpad/pad_session.h"
#include "tools/inkpad/pen_valuators.h"

namespace {

using namespace zarn::ink;
using namespace zarn::ink::inkpad;

// Replays the fuzz bytes as a series of events on one pad_session. Each pass of the loop takes an
// opcode and a time step, fills an input_event from further bytes, hands it to the session and
// then runs check on the result. Valuator events take a side path: they go to a separate
// pen_pressure object, have their result checked on the spot and leave the session untouched. The
// key and tool names here are picked by a byte modulo the table size, so a new entry needs no
// other change.
const char* const keys[] = {"ctrl+z", "ctrl+y", "delete", "escape", "ctrl+c", "ctrl+x",
                            "ctrl+v", "ctrl+a", "f",      "e",      "s",      "l",
                            "p",      "h",      "space",  "ctrl+0", "ctrl+=", "ctrl+-"};
const char* const tools[] = {"pen", "highlighter", "eraser", "select", "pan"};

// Gathers the page's ids in one set that serves two tests: insert reports false for an id already
// seen, which catches duplicates, and each selected id must then be found in the same set. The
// stroke loop therefore has to finish before the selection is looked at.
void check(pad_session& s) {
    const auto& strokes = s.document().strokes();
    // Only the number of bounds is compared with the number of strokes, not their values.
    FUZZ_CHECK(s.document().bounds().size() == strokes.size());
    std::set<std::uint32_t> ids;
    for (const stroke_ptr& stroke : strokes) {
        FUZZ_CHECK(stroke != nullptr);
        FUZZ_CHECK(!stroke->points()->points().empty());
        FUZZ_CHECK(ids.insert(stroke->getId()).second);
    }
    for (std::uint32_t id : s.selection().ids()) {
        FUZZ_CHECK(ids.count(id) != 0);
    }
    const canvas_view& view = s.view();
    FUZZ_CHECK(view.zoom() >= canvas_view::minZoom && view.zoom() <= canvas_view::maxZoom);
    const zarn::graphics::viewport v = view.viewport();
    // Together with the next line this demands that the viewport covers the whole window: with a
    // window 640 wide and left at -100, the width must be at least 740. A NaN fails too, since
    // every ordered comparison with it is false.
    FUZZ_CHECK(v.left <= 0.0f && v.top <= 0.0f);
    FUZZ_CHECK(v.left + v.width >= view.width() && v.top + v.height >= view.height());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fuzz_input in(data, size);
    session_options options;
    options.autosave = false;
    options.interactive = false;
    pad_session session(options, nullptr);
    session.view().setWindow(640.0f, 480.0f, 16384.0f);
    session.start({});
    pen_pressure pen;
    // The 12 is the same number that case 11 gives as the event source when its flag is set;
    // otherwise the source is a random byte.
    pen.addPen({12, 2, 0.0, 65535.0});
    double time = 0.0;
    // Emptiness is tested once per event, so the last event may still ask for operands after the
    // bytes have run out.
    while (!in.empty()) {
        input_event e;
        const std::uint8_t op = in.byte() % 12;
        // Time never runs backwards, but a byte of 0 gives two events the same timestamp.
        time += in.byte();
        e.timeMs = time;
        switch (op) {
            case 0:
            case 1:
            case 2:
                e.what = op == 0   ? input_event::kind::press
                         : op == 1 ? input_event::kind::move
                                   : input_event::kind::release;
                e.x = in.number();
                e.y = in.number();
                e.pressure = in.flag() ? in.number() : -1.0f;
                e.button = 1 + in.byte() % 3;
                break;
            case 3:
                e.what = input_event::kind::leave;
                break;
            case 4:
                e.what = input_event::kind::wheel;
                e.x = in.number();
                e.y = in.number();
                e.amount = in.number();
                e.amountX = in.number();
                e.ctrl = in.flag();
                break;
            case 5:
                e.what = input_event::kind::key;
                e.name = keys[in.byte() % std::size(keys)];
                e.down = in.flag();
                break;
            case 6:
                e.what = input_event::kind::command;
                e.name = "tool";
                e.text = tools[in.byte() % std::size(tools)];
                break;
            case 7:
                e.what = input_event::kind::command;
                e.name = "eraser";
                e.text = in.flag() ? "whole" : "partial";
                break;
            case 8:
                e.what = input_event::kind::command;
                e.name = in.flag() ? "width" : "zoom";
                e.number = in.number();
                // The continue skips both handle and check, though the time has already moved on.
                if (!std::isfinite(e.number)) {
                    continue;  // scripts give finite numbers only
                }
                break;
            case 9:
                e.what = input_event::kind::command;
                e.name = in.flag() ? "undo" : "redo";
                break;
            case 10:
                e.what = input_event::kind::command;
                e.name = in.flag() ? "input-pipeline" : "lasso";
                e.number = in.flag() ? 1.0 : 0.0;
                break;
            case 11: {
                valuator_event v;
                v.type = 4 + in.byte() % 3;
                v.source = in.flag() ? 12 : in.byte();
                // Mask bytes and values are counted independently, up to 3 and up to 7. In XInput2
                // each set mask bit announces one value, so a mask of 0xff may come with a single
                // value, or values may come with no mask at all.
                for (std::uint8_t n = in.byte() % 4; n > 0; --n) {
                    v.mask.push_back(in.byte());
                }
                for (std::uint8_t n = in.byte() % 8; n > 0; --n) {
                    v.values.push_back(in.number());
                }
                pen.feed(v);
                if (const auto pressure = pen.next()) {
                    FUZZ_CHECK(*pressure >= 0.0f && *pressure <= 1.0f);
                }
                continue;
            }
        }
        session.handle(e);
        check(session);
    }
    return 0;
}
