/*
 * Maps shader file names to program kinds through a small fixed table, and turns wide names into
 * plain ASCII for messages.
 */
#include "engines/common/programs.h"

namespace zarn::graphics::common {

namespace {

struct named_program {
    const wchar_t* fileName;
    program_kind kind;
};

constexpr named_program programs[] = {
    {L"ink_vertex_shader.cso", program_kind::vertex},
    {L"ink_pixel_shader_ballpen.cso", program_kind::ballpen},
    {L"ink_pixel_shader_highlighter.cso", program_kind::highlighter},
    {L"ink_pixel_shader_ids.cso", program_kind::ids},
};

}  // namespace

// The match is exact, including case and extension, so a name with a path in front gives nullopt.
std::optional<program_kind> findProgram(const std::wstring& fileName) {
    for (const named_program& program : programs) {
        if (fileName == program.fileName) {
            return program.kind;
        }
    }
    return std::nullopt;
}

std::string narrow(const std::wstring& text) {
    std::string result;
    for (const wchar_t c : text) {
        // Tabs and line breaks become '?' too, which keeps the name on one line.
        result += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return result;
}

}  // namespace zarn::graphics::common
