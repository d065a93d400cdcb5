#include "zarn/service/service_map.h"
