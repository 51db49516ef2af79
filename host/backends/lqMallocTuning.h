// Start-up malloc settings for a process that draws frames. glibc returns
// the top of the heap to the system once a free leaves more than the trim
// threshold there, and serves blocks above the mmap threshold from fresh
// mappings; either way a frame loop that frees and takes back a big block
// has its pages faulted in again every frame. Fixed, generous thresholds
// keep such memory in the process. Does nothing where malloc is not glibc's.
#pragma once

void lqTuneMallocForFrames();
