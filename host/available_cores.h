#pragma once

namespace zarn::ink::host {

// The hardware threads this process may run on, at least 1. On Linux this is the process's
// affinity, so that taskset and a container's cpuset are respected, not the machine's count.
unsigned availableCores();

}  // namespace zarn::ink::host
