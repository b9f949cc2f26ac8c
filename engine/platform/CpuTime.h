// CPU time used so far, for the developer figures (`--stats`, the exit log). Wall-clock frame
// times hide what a frame costs when the display paces it; these do not.
#pragma once

namespace tb {

/// CPU milliseconds the calling thread has used; negative where the system cannot say.
double ThreadCpuMs();
/// CPU milliseconds all threads of this process have used; negative where unknown.
double ProcessCpuMs();

}  // namespace tb
