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
    print("%-36s %14s %14s %8s" % ("benchmark", "before", "now", "now/before"))
    for name, b in now.items():
        a = before.get(name)
        unit = b.get("time_unit", "ns")
        line = "%-36s %14s %11.3f %s" % (name, "%11.3f %s" % (a["real_time"], unit) if a else "-", b["real_time"], unit)
        if a:
            line += " %8.2f" % (b["real_time"] / a["real_time"])
        print(line)
        for counter in ("peak_MB",):
            if counter in b:
                print("%-36s %14.1f %14.1f" % ("  " + counter, a.get(counter, float("nan")) if a else float("nan"), b[counter]))


if __name__ == "__main__":
    main()
