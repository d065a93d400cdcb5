#pragma once

// Everything an engine implements for the ink library, in one include.
#include "graphics/engine_codes.h"
#include "graphics/ieffect2.h"
#include "graphics/iengine.h"
#include "graphics/iresource_cache.h"
#include "graphics/isurface.h"
#include "graphics/ivertex_buffer.h"
#include "graphics/ivertex_declaration.h"
#include "graphics/records.h"
