#!/usr/bin/env python3
"""Expected UTC offsets from Python's zoneinfo, as an independent reading of the zone files.

Usage: zone_oracle.py ZONEINFO_DIR NAMES_FILE OUTPUT_FILE

For every zone named in NAMES_FILE (one per line) writes:
  Z name
  O off count off count ...      offsets at the sample instants, as runs
  T time before after            a transition found between two samples, to the second
  W wall fold0 fold1             offsets of a wall time near that transition, fold 0 and 1
The sample instants are those of RANGES; the test walks the same ones.
"""
import datetime
import multiprocessing
import sys
import zoneinfo

RANGES = [
    # 1970 to 2037 in steps of 7 d 3 h 17 min 17 s, then to 2100 (the footer's years) in
    # steps of 29 d 1 h 1 s.
    (0, 2145916800, 616637),
    (2145916800, 4102444800, 2509201),
]
NAIVE_EPOCH = datetime.datetime(1970, 1, 1)


def offset(tz, t):
    return int(datetime.datetime.fromtimestamp(t, tz).utcoffset().total_seconds())


def wall_offsets(tz, w):
    naive = NAIVE_EPOCH + datetime.timedelta(seconds=w)
    return [int(naive.replace(tzinfo=tz, fold=f).utcoffset().total_seconds()) for f in (0, 1)]


def transition_between(tz, lo, hi, before):
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if offset(tz, mid) == before:
            lo = mid
        else:
            hi = mid
    return hi


def zone_lines(name):
    tz = zoneinfo.ZoneInfo.no_cache(name)
    runs = []
    transitions = []
    for start, end, step in RANGES:
        prev_t, prev = None, None
        for t in range(start, end, step):
            off = offset(tz, t)
            if runs and runs[-1][0] == off:
                runs[-1][1] += 1
            else:
                runs.append([off, 1])
            if prev is not None and off != prev:
                at = transition_between(tz, prev_t, t, prev)
                transitions.append((at, prev, offset(tz, at)))
            prev_t, prev = t, off
    out = [f"Z {name}", "O " + " ".join(f"{o} {n}" for o, n in runs)]
    for at, before, after in transitions:
        out.append(f"T {at} {before} {after}")
        lo, hi = sorted((before, after))
        for w in sorted({at + lo - 1, at + lo, at + (lo + hi) // 2, at + hi - 1, at + hi}):
            f0, f1 = wall_offsets(tz, w)
            out.append(f"W {w} {f0} {f1}")
    return "\n".join(out) + "\n"


def main():
    zoneinfo_dir, names_file, output = sys.argv[1:4]
    zoneinfo.reset_tzpath([zoneinfo_dir])
    with open(names_file, encoding="utf-8") as f:
        names = [line.strip() for line in f if line.strip()]
    with multiprocessing.Pool(4) as pool:
        parts = pool.map(zone_lines, names, chunksize=8)
    with open(output, "w", encoding="utf-8") as f:
        f.writelines(parts)


if __name__ == "__main__":
    main()
