"""Timing helper shared by the benchmark scripts."""

import math
import time


def best_time(fn, repeats):
    """The shortest of `repeats` wall-clock timings of fn(), in seconds."""
    best = math.inf
    for _ in range(repeats):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


def best_times(fn, repeats):
    """The shortest wall-clock and the shortest process CPU time of `repeats` runs of fn(), in seconds.

    CPU time adds up all threads of the process; on a loaded machine it still
    measures the work done, where wall-clock time also counts the waiting.
    """
    wall = cpu = math.inf
    for _ in range(repeats):
        t0, c0 = time.perf_counter(), time.process_time()
        fn()
        wall = min(wall, time.perf_counter() - t0)
        cpu = min(cpu, time.process_time() - c0)
    return wall, cpu
