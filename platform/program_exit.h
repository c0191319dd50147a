// How the program ends: `shutdown` throws ProgramExit after restoring the
// machine and printing its message; the backend's entry point catches it and
// returns the status from the process. Nothing else may catch it.
#pragma once

namespace pela {

struct ProgramExit {
    int status;  // process exit status, 0 or 1
};

}  // namespace pela
