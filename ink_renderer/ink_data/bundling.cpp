#include "ink_renderer/ink_data/bundling.h"

// Filled in by the issue that builds bundling.
