#pragma once

namespace quorvel::ui {

/// Has every thread of the program allocate from the C library's main heap. By default glibc
/// gives each new thread a heap of its own, built from 64 MiB mappings that it hands back to the
/// system as soon as their top is free; the worker, which parses and analyses a million rules,
/// then pays a page fault for most of what it allocates, again on every job (a parse took half as
/// long again as in the command line). The window's threads rarely allocate at the same time, so
/// sharing one heap costs no waiting to speak of.
///
/// Call it first in main(), before any thread is started: glibc fixes the number of heaps when the
/// first thread asks for one.
void UseOneHeapForAllThreads();

}  // namespace quorvel::ui
