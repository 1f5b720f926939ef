#!/usr/bin/env python3
"""Counts the file, socket and descriptor system calls a benchmark's calling thread makes in
steady state (or during a start-up), from an strace of a run with ZORVAN_BENCH_MARKS=1:

  ZORVAN_BENCH_MARKS=1 strace -f -o trace.txt -e trace=%file,%network,%desc \\
      build/release/bench/zorvan_bench_facade_calls
  bench/caller_syscalls.py trace.txt

The calling thread is the process's first one. Between a marker "<kind>-begin" and the next
"<kind>-end" ("calls" for timed calls, "startup" for a start-up, "launch" for the launch hook)
its calls are counted apart for the calls themselves and for the main queue's turns between
"frame-begin" and "frame-end"; the markers themselves are not counted.
"""
import collections
import re
import sys

line_re = re.compile(r'^(\d+)\s+(?:\d+:\d+:\d+\.\d+\s+)?(?:<\.\.\. )?(\w+)')
mark_re = re.compile(r'/zorvan-mark/([\w-]+)')


def main(path):
    with open(path, errors='replace') as f:
        lines = f.readlines()
    main_tid = None
    for line in lines:
        m = line_re.match(line)
        if m:
            main_tid = m.group(1)
            break
    in_calls = in_frame = False
    sections = []  # per calls-begin/calls-end pair: (timed calls, main queue turns)
    examples = {}
    for line in lines:
        m = line_re.match(line)
        if not m or m.group(1) != main_tid or 'resumed>' in line:
            continue
        mark = mark_re.search(line)
        if mark:
            what = mark.group(1)
            if what == 'frame-begin':
                in_frame = True
            elif what == 'frame-end':
                in_frame = False
            elif what.endswith('-begin'):
                in_calls = True
                sections.append((what[:-6], collections.Counter(), collections.Counter()))
            elif what.endswith('-end'):
                in_calls = False
            continue
        if not in_calls:
            continue
        name = m.group(2)
        sections[-1][2 if in_frame else 1][name] += 1
        examples.setdefault((in_frame, name), line.strip()[:160])
    print(f'calling thread {main_tid}; {len(sections)} timed sections (one per benchmark, in order)')
    for i, (kind, calls, frames) in enumerate(sections):
        print(f'{i + 1} {kind}: in the calls {dict(calls) or "none"}; in the main queue turns {dict(frames) or "none"}')
    for (frame, name), text in sorted(examples.items()):
        if not frame:
            print('  e.g.', text)
    for (frame, name), text in sorted(examples.items()):
        if frame:
            print('  e.g.', text)


if __name__ == '__main__':
    main(sys.argv[1])
