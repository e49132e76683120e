"""Eight archives read on eight Python threads against one after another: the library decodes
without the GIL, so threads scale with the cores. Also writing (encoding) the same way, and, for
reference, the same work on eight processes, which share no GIL at all: on a machine that other
work loads, the threads' figure is to be read against the processes' one.

    PYTHONPATH=build/native/python /usr/bin/python3 python/bench/threads_bench.py [MIB_PER_ARCHIVE] [ROUNDS]

Prints each round's times and the median speed-up. A benchmark, not a test: the figure depends on
the machine's cores and load.
"""

import multiprocessing
import os
import random
import statistics
import sys
import tempfile
import threading
import time

import quillon

ARCHIVES = 8


def sample(size: int, seed: int) -> bytes:
    rng = random.Random(seed)
    words = [rng.randbytes(rng.randint(2, 12)) for _ in range(2000)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words)
    return bytes(out[:size])


def on_threads(work, items):
    errors = []

    def run(item):
        try:
            work(item)
        except BaseException as error:  # a failure must not pass for speed
            errors.append(error)
    threads = [threading.Thread(target=run, args=(item,)) for item in items]
    started = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return time.perf_counter() - started


def one_after_another(work, items):
    started = time.perf_counter()
    for item in items:
        work(item)
    return time.perf_counter() - started


def on_processes(work, items):
    with multiprocessing.get_context("fork").Pool(len(items)) as pool:
        pool.map(abs, range(len(items)))  # the workers started before the clock
        started = time.perf_counter()
        pool.map(work, items)
        return time.perf_counter() - started


CONTENTS, PATHS = [], []


def write(i):
    with quillon.Writer(PATHS[i], level=1, threads=1) as writer:
        writer.add("data.bin", CONTENTS[i])


def read(i):
    with quillon.open(PATHS[i]) as archive:
        assert archive.read("data.bin") == CONTENTS[i]


def main() -> None:
    mib = int(sys.argv[1]) if len(sys.argv) > 1 else 16
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with tempfile.TemporaryDirectory() as folder:
        CONTENTS[:] = [sample(mib << 20, seed) for seed in range(ARCHIVES)]
        PATHS[:] = [os.path.join(folder, f"a{i}.q") for i in range(ARCHIVES)]

        print(f"{ARCHIVES} archives of {mib} MiB, {os.cpu_count()} cores")
        for name, work in (("write", write), ("read", read)):
            ratios, process_ratios = [], []
            for round_number in range(rounds):
                serial = one_after_another(work, range(ARCHIVES))
                parallel = on_threads(work, range(ARCHIVES))
                processes = on_processes(work, range(ARCHIVES))
                ratios.append(serial / parallel)
                process_ratios.append(serial / processes)
                print(f"  {name} round {round_number + 1}: one after another {serial:.2f} s, "
                      f"{ARCHIVES} threads {parallel:.2f} s ({serial / parallel:.2f}x), "
                      f"{ARCHIVES} processes {processes:.2f} s ({serial / processes:.2f}x)")
            print(f"{name}: median speed-up {statistics.median(ratios):.2f}x on threads, "
                  f"{statistics.median(process_ratios):.2f}x on processes")


if __name__ == "__main__":
    main()
