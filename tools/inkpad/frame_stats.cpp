/*
 * Stores each timing as it comes and works out the figures only when report is called. summarize
 * sorts a copy of its own, so the stored lists stay in order of arrival, which lastFrame and
 * lastLatency depend on.
 */
#include "tools/inkpad/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zarn::ink::inkpad {

summary summarize(std::vector<double> samples) {
    summary s;
    s.count = samples.size();
    if (samples.empty()) {
        return s;
    }
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    // An even count takes the mean of the middle two: 2, 4, 6, 8 gives 5.
    s.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    // The rank counts from 1: 150 samples give 148.5, rounded up to 149, which is index 148. With
    // 10 samples the rank is 10, the maximum.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
    s.p99 = samples[std::max<std::size_t>(rank, 1) - 1];
    s.max = samples.back();
    return s;
}

void frame_stats::addFrame(double milliseconds, const std::string& kind) {
    _frames.push_back(milliseconds);
    _byKind[kind].push_back(milliseconds);
}

void frame_stats::addLatency(double milliseconds, bool drawing) {
    _latency.push_back(milliseconds);
    if (drawing) {
        _drawingLatency.push_back(milliseconds);
    }
}

std::string frame_stats::report() const {
    std::string text;
    auto line = [&text](const std::string& what, const std::vector<double>& samples) {
        const summary s = summarize(samples);
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s ms: median %.3f, p99 %.3f, max %.3f over %zu\n",
                      what.c_str(), s.median, s.p99, s.max, s.count);
        text += buffer;
    };
    line("frame time", _frames);
    // The map hands out the kinds sorted by name, not in the order they first came.
    for (const auto& [kind, samples] : _byKind) {
        line("frame time (" + kind + ")", samples);
    }
    line("input-to-present latency", _latency);
    line("input-to-present latency while drawing", _drawingLatency);
    return text;
}

}  // namespace zarn::ink::inkpad
