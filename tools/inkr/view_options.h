#pragma once

// The options that decide how ink lands in an image, shared by render and hit so that both see
// the same picture: --size, --scale, --pen-width and --min-width.

#include <string>

#include <CLI/CLI.hpp>

#include "tools/inkr/ink_view.h"

namespace zarn::ink::inkr {

struct view_options {
    std::string size;
    view_request request;
};

// Adds the four options to `command`; --size and --scale exclude each other.
void addViewOptions(CLI::App& command, view_options& options);

// The request the options describe, checked before any file is read. Throws usage_error for a
// bad --size, --scale or pen width.
view_request viewRequest(const view_options& options);

}  // namespace zarn::ink::inkr
