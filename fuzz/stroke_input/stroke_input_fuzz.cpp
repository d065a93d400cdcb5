// The input pipeline on fuzzed events: any times, positions and pressures, in any order of
// begin, move, tail and end. Checked after every step: the tail starts on the stroke's last
// point, times in aux1 never fall, and the kept stroke is the same, bit for bit, as that of a
// twin pipeline without prediction that never asked for a tail (no predicted point is kept).

#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/support/fuzz_input.h"
#include "host/input/stroke_input.h"

namespace {

using namespace zarn::ink;

void checkStroke(const host::ink_stroke& stroke) {
    const auto& points = stroke.points()->points();
    for (std::size_t i = 1; i < points.size(); ++i) {
        FUZZ_CHECK(points[i].aux1 >= points[i - 1].aux1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fuzz_input in(data, size);
    input::input_settings settings;
    settings.unitsPerPixel = in.flag() ? 1.0 : 0.25;
    settings.taper = {static_cast<float>(in.byte()), static_cast<float>(in.byte())};
    settings.filter.enabled = in.flag();
    input::input_settings plain = settings;
    plain.prediction.enabled = false;
    input::stroke_input predicted(settings), twin(plain);
    double time = 0.0;
    std::uint32_t id = 0;
    while (!in.empty()) {
        const std::uint8_t op = in.byte() % 5;
        input::input_event e;
        if (op <= 1 || op == 3) {
            const float step = in.number();
            time = std::isfinite(step) ? time + step : time;
            e.timeMs = in.flag() ? time : static_cast<double>(in.number());
            e.x = in.number();
            e.y = in.number();
            e.pressure = in.number();
        }
        switch (op) {
            case 0: {
                const bool ok = std::isfinite(e.x) && std::isfinite(e.y);
                try {
                    predicted.begin(e, std::make_shared<host::ink_stroke>(id));
                    FUZZ_CHECK(ok);
                } catch (const std::invalid_argument&) {
                    FUZZ_CHECK(!ok);
                }
                try {
                    twin.begin(e, std::make_shared<host::ink_stroke>(id++));
                } catch (const std::invalid_argument&) {
                }
                break;
            }
            case 1:
                predicted.move(e);
                twin.move(e);
                break;
            case 2: {
                const auto& tail = predicted.tail(time + in.number());
                if (!tail.empty()) {
                    const ink_point& last = predicted.stroke()->points()->points().back();
                    FUZZ_CHECK(std::memcmp(&tail.front(), &last, sizeof last) == 0);
                    FUZZ_CHECK(predicted.predictedCount() < tail.size());
                }
                break;
            }
            case 3:
            case 4: {
                const auto a = op == 3 ? predicted.end(e) : predicted.end();
                const auto b = op == 3 ? twin.end(e) : twin.end();
                FUZZ_CHECK((a == nullptr) == (b == nullptr));
                if (a) {
                    const auto& pa = a->points()->points();
                    const auto& pb = b->points()->points();
                    FUZZ_CHECK(pa.size() == pb.size());
                    FUZZ_CHECK(pa.empty() ||
                               std::memcmp(pa.data(), pb.data(), pa.size() * sizeof pa[0]) == 0);
                    checkStroke(*a);
                }
                break;
            }
        }
        if (predicted.drawing()) {
            checkStroke(*predicted.stroke());
        }
    }
    return 0;
}
