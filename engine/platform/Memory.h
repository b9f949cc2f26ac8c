// Handing freed heap pages back to the system. The allocator keeps what is freed resident
// for reuse; after a burst (a scene change, a run of frames drawn whole, worker threads
// done) that would stay counted against the game until the next burst reused it.
#pragma once

namespace tb {

/// Returns the free pages of every heap arena; a no-op where the allocator has no such call.
void ReturnFreeMemory();

}  // namespace tb
