#pragma once

namespace quorvel {

/// Starts the program again, once, with glibc's glibc.malloc.hugetlb tunable set, so that the
/// heap asks for transparent huge pages for every large block: one page fault for 2 MiB instead
/// of 512. Tables of a million rules are filled right after they are allocated, and on virtual
/// machines the page faults of fresh memory cost more than the work on it (a quarter of a run;
/// on the window's thread, pauses of over 50 ms). glibc reads its tunables from the environment
/// at startup only, hence the restart; Qt's containers allocate through malloc, so advice in the
/// program's own code would miss them.
///
/// Call it first in main(), before anything is read. The restarted program takes the setting out
/// of its environment again, so that programs it starts get the environment it was given. Where
/// the tunable is set already, where transparent huge pages are off, or where the program cannot
/// be started again, it goes on as it is.
void RestartWithHugePageHeap(char** argv);

}  // namespace quorvel
