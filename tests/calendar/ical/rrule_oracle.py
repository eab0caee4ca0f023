#!/usr/bin/env python3
"""Expands recurrence sets with python-dateutil, as an oracle for the recurrence tests.

Input, one case a line: name TAB first TAB last TAB lines, where first and last are Unix seconds
(both included) and the iCalendar lines are joined by the two characters backslash and n.
Output, one line a case: name TAB OK TAB comma-separated Unix seconds, or name TAB ERR TAB why.
Floating and date values are read as UTC.
"""
import datetime
import sys

from dateutil.rrule import rrulestr

UTC = datetime.timezone.utc


def unix(dt):
    if dt.tzinfo is None:
        dt = dt.replace(tzinfo=UTC)
    return int(dt.timestamp())


def expand(first, last, text):
    rules = rrulestr(text, forceset=True)
    try:
        found = rules.between(datetime.datetime.fromtimestamp(first, UTC),
                              datetime.datetime.fromtimestamp(last, UTC), inc=True)
    except TypeError:
        found = rules.between(datetime.datetime.utcfromtimestamp(first),
                              datetime.datetime.utcfromtimestamp(last), inc=True)
    return sorted(set(unix(dt) for dt in found))


def main():
    with open(sys.argv[1], encoding="utf-8") as cases, open(sys.argv[2], "w", encoding="utf-8") as out:
        for line in cases:
            name, first, last, text = line.rstrip("\n").split("\t")
            try:
                got = expand(int(first), int(last), text.replace("\\n", "\n"))
                out.write(f"{name}\tOK\t{','.join(str(t) for t in got)}\n")
            except Exception as e:  # the oracle's refusal is a result too
                out.write(f"{name}\tERR\t{type(e).__name__}: {e}\n")


if __name__ == "__main__":
    main()
