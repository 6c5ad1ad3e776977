#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns qnm-bench's JSON output and --quality lines into Markdown tables.

usage: report.py times.json threads.json quality.tsv

times.json: every contender on one CPU (process CPU time); threads.json: the best instruction set
on one thread and sliced over two, on two CPUs (wall and process CPU time).
"""
import json
import sys
from collections import defaultdict

OTHERS = ["sws_area", "sws_bilinear", "qt_smooth", "floor", "showframe"]


def medians(path):
    """{contender: {case: (cpu ms, wall ms)}} from the median aggregates."""
    times = defaultdict(dict)
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].removesuffix("/process_time")
        who, _, case = name.partition("/")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[who][case] = (b["cpu_time"] * scale, b["real_time"] * scale)
    return times


def quality(path):
    psnr, same = defaultdict(dict), {}
    for line in open(path):
        tag, case, *rest = line.rstrip("\n").split("\t")
        if tag == "psnr":
            psnr[case][rest[0]] = float(rest[1])
        elif tag == "same":
            same[case] = rest[0] == "yes"
    return psnr, same


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "-"


def ms(v):
    return f"{v:.3f}" if v is not None else "-"


def main():
    times = medians(sys.argv[1])
    threads = medians(sys.argv[2])
    psnr, same = quality(sys.argv[3])
    cases = list(times["floor"].keys())
    targets = [w for w in times if w.startswith("ours_")]
    cpu = lambda who, case: times.get(who, {}).get(case, (None, None))[0]

    print("CPU time per frame in ms, one thread pinned to one CPU; `ours` is what t_scale_to_dib "
          "picks (" + ", ".join(t.removeprefix("ours_") for t in targets) + " available).")
    print()
    columns = ["ours"] + targets + OTHERS
    print("| case (source -> target) | " + " | ".join(c + " ms" for c in columns) +
          " | ours/floor | showframe/ours | sws_area/ours | Qt/ours |")
    print("|" + "---|" * (1 + len(columns) + 4))
    for case in cases:
        t = {c: cpu(c, case) for c in columns}
        cells = [ms(t[c]) for c in columns]
        cells += [ratio(t["ours"], t["floor"]), ratio(t["showframe"], t["ours"]),
                  ratio(t["sws_area"], t["ours"]), ratio(t["qt_smooth"], t["ours"])]
        print(f"| {case} | " + " | ".join(cells) + " |")

    print()
    print("Each instruction set against AVX2 (time / AVX2 time; below 1 is faster):")
    print()
    print("| case | " + " | ".join(t.removeprefix("ours_") + "/AVX2" for t in targets) + " |")
    print("|" + "---|" * (1 + len(targets)))
    for case in cases:
        base = cpu("ours_AVX2", case)
        print(f"| {case} | " + " | ".join(ratio(cpu(t, case), base) for t in targets) + " |")

    print()
    print("Slices: the best instruction set on 1 thread and on 2, run on two CPUs "
          "(wall and process CPU time, ms):")
    print()
    print("| case | wall 1 | wall 2 | wall 2/1 | CPU 1 | CPU 2 | CPU 2/1 |")
    print("|---|---|---|---|---|---|---|")
    for case in cases:
        one = threads.get("threads1", {}).get(case)
        two = threads.get("threads2", {}).get(case)
        if not one or not two:
            continue
        print(f"| {case} | {ms(one[1])} | {ms(two[1])} | {ratio(two[1], one[1])} | "
              f"{ms(one[0])} | {ms(two[0])} | {ratio(two[0], one[0])} |")

    opens = times.get("open", {})
    if opens:
        small, huge = cpu("open", "10MiB"), cpu("open", "2.5GiB")
        print()
        print("| open + show frame 0 (640x480 frames, 1280x720 picture) | ms |")
        print("|---|---|")
        for name, v in (("10 MiB file", small), ("2.5 GiB file", huge)):
            print(f"| {name} | {ms(v)} |")
        print(f"| ratio 2.5 GiB / 10 MiB | {ratio(huge, small)} |")
    zoom = times.get("zoom", {})
    if zoom:
        copy, one, eight = (cpu("zoom", c) for c in ("copy visible", "1:1 panned", "8:1 panned"))
        print()
        print("| 3840x2160 frame in a 1920x1200 picture, panned every draw, one thread | ms | "
              "draws/s | ratio |")
        print("|---|---|---|---|")
        print(f"| copying the visible area's pixels | {ms(copy)} | - | - |")
        print(f"| 1:1 (against the copy) | {ms(one)} | {1000 / one:.0f} | {ratio(one, copy)} |")
        print(f"| 8:1 (against 1:1) | {ms(eight)} | {1000 / eight:.0f} | {ratio(eight, one)} |")
    print()
    print("| case | PSNR ours | PSNR sws_area | PSNR Qt |")
    print("|---|---|---|---|")
    for case in cases:
        q = psnr.get(case, {})
        print(f"| {case} | " +
              " | ".join(f"{q[w]:.2f}" if w in q else "-" for w in ("ours", "sws_area", "qt_smooth"))
              + " |")
    print()
    print("PSNR in dB against the exact double-precision area average, on a zone plate. "
          f"t_scale_to_dib's frame is bit for bit the plain exact-integer scaler's on "
          f"{sum(same.values())} of {len(same)} cases.")


if __name__ == "__main__":
    main()
