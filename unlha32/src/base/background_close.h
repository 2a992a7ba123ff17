// Closing the last descriptor of a large file that has no name left makes
// the kernel free its blocks there and then: about 0.3 s per GB on ext4. A
// file the engine throws away (the new archive of a cancelled or failed
// packing, a scratch archive, a half-written member) is closed on a thread of
// its own instead, so that the call returns at once; the space comes back a
// moment later. (The library stays loaded once loaded, so such a thread never
// outlives its code.)
#pragma once

namespace lha {

// Takes over `fd`, which the caller must not use again.
void closeInBackground(int fd);

}  // namespace lha
