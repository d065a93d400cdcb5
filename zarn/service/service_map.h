#pragma once

// Filled in by the issue that builds the service registry.
