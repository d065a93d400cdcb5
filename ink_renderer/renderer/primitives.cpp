#include "ink_renderer/renderer/renderer.h"

// Filled in by the issue that builds this concern.
