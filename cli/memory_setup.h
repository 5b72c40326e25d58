#pragma once

namespace quorvel::cli {

/// Has the C library keep the memory of freed large blocks for the next ones instead of giving
/// it back to the system. A command's stages each fill tables of tens of megabytes; fresh pages
/// for each cost a page fault for every 4 KiB, which on virtual machines outweighs the work.
void KeepFreedMemory();

}  // namespace quorvel::cli
