#pragma once

// Filled in by the issue that builds the ids map.
