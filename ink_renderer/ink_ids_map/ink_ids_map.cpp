#include "ink_renderer/ink_ids_map/ink_ids_map.h"
