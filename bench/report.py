#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns qnm-bench's JSON output and --quality lines into one Markdown table.

usage: report.py times.json quality.tsv
"""
import json
import sys
from collections import defaultdict

COLUMNS = ["ours", "ours_portable", "sws_area", "sws_bilinear", "qt_smooth", "floor", "showframe"]


def medians(path):
    """{contender: {case: ms}} from the median aggregates."""
    times = defaultdict(dict)
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].removesuffix("/process_time")
        who, _, case = name.partition("/")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[who][case] = b["cpu_time"] * scale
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
    psnr, same = quality(sys.argv[2])
    cases = list(times["floor"].keys())
    print("| case (source -> target) | " + " | ".join(c + " ms" for c in COLUMNS) +
          " | ours/floor | sws_area/ours | sws_bilinear/ours | Qt/ours | showframe/ours |"
          " PSNR ours | PSNR sws_area | PSNR Qt |")
    print("|" + "---|" * (1 + len(COLUMNS) + 5 + 3))
    for case in cases:
        t = {c: times[c].get(case) for c in COLUMNS}
        ours = t["ours"] if t["ours"] is not None else t["ours_portable"]
        q = psnr.get(case, {})
        cells = [ms(t[c]) for c in COLUMNS]
        cells += [ratio(ours, t["floor"]), ratio(t["sws_area"], ours),
                  ratio(t["sws_bilinear"], ours), ratio(t["qt_smooth"], ours),
                  ratio(t["showframe"], ours)]
        cells += [f"{q[w]:.2f}" if w in q else "-" for w in ("ours", "sws_area", "qt_smooth")]
        print(f"| {case} | " + " | ".join(cells) + " |")
    opens = times.get("open", {})
    if opens:
        small, huge = opens.get("10MiB"), opens.get("2.5GiB")
        print()
        print("| open + show frame 0 (640x480 frames, 1280x720 picture) | ms |")
        print("|---|---|")
        for name, v in (("10 MiB file", small), ("2.5 GiB file", huge)):
            print(f"| {name} | {ms(v)} |")
        print(f"| ratio 2.5 GiB / 10 MiB | {ratio(huge, small)} |")
    print()
    print("PSNR in dB against the exact double-precision area average, on a zone plate. "
          f"t_scale_to_dib's frame is bit for bit the plain exact-integer scaler's on "
          f"{sum(same.values())} of {len(same)} cases.")


if __name__ == "__main__":
    main()
