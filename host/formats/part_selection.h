#pragma once

// How the readers of divided files (records, pages) apply read_options::parts.

#include <cstdint>
#include <string>

#include "host/formats/format_registry.h"

namespace zarn::ink::host {

// Whether part `number` (from 1) is to be read.
inline bool partWanted(const read_options& options, std::uint32_t number) {
    return !options.parts || (number >= options.parts->first && number <= options.parts->last);
}

// Throws ink_file_error naming `name` when the range asked for reaches beyond file.partCount.
void checkPartRange(const read_options& options, const ink_file& file, const std::string& name);

}  // namespace zarn::ink::host
