#!/usr/bin/env python3
"""Runs xbase_bench and xbase_bench_before (the same benchmarks over an
earlier table engine) one after the other and prints their figures side by
side: usage compare.py BUILD-DIR [benchmark filter]."""
import json
import subprocess
import sys


def run(program, bench_filter):
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_filter=" + bench_filter],
                         check=True, capture_output=True, text=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"}


def main():
    build = sys.argv[1]
    bench_filter = sys.argv[2] if len(sys.argv) > 2 else "."
    before = run(build + "/bench/xbase/xbase_bench_before", bench_filter)
    now = run(build + "/bench/xbase/xbase_bench", bench_filter)
    # Wall and processor time: on a busy machine the second is the steadier.
    print("%-44s %24s %24s %10s" % ("benchmark", "before: wall / cpu", "now: wall / cpu", "now/before"))
    for name, b in now.items():
        a = before.get(name)
        unit = b.get("time_unit", "ns")
        times = lambda r: "%10.3f / %10.3f" % (r["real_time"], r["cpu_time"])
        line = "%-44s %24s %24s %s" % (name, times(a) if a else "-", times(b), unit)
        if a:
            line += " %4.2f / %4.2f" % (b["real_time"] / a["real_time"], b["cpu_time"] / a["cpu_time"])
        print(line)
        for counter in ("peak_MB",):
            if counter in b:
                print("%-44s %24.1f %24.1f" % ("  " + counter, a.get(counter, float("nan")) if a else float("nan"), b[counter]))


if __name__ == "__main__":
    main()
