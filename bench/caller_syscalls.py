#!/usr/bin/env python3
"""Counts the file, socket and descriptor system calls a benchmark's calling thread makes in
steady state, from an strace of a run with ZORVAN_BENCH_MARKS=1:

  ZORVAN_BENCH_MARKS=1 strace -f -o trace.txt -e trace=%file,%network,%desc \\
      build/release/bench/zorvan_bench_facade_calls
  bench/caller_syscalls.py trace.txt

The calling thread is the process's first one. Between the markers "calls-begin" and
"calls-end" its calls are counted apart for the timed calls and for the main queue's turns
(between "frame-begin" and "frame-end"); the markers themselves are not counted.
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
            if what == 'calls-begin':
                in_calls = True
                sections.append((collections.Counter(), collections.Counter()))
            elif what == 'calls-end':
                in_calls = False
            elif what == 'frame-begin':
                in_frame = True
            elif what == 'frame-end':
                in_frame = False
            continue
        if not in_calls:
            continue
        name = m.group(2)
        sections[-1][1 if in_frame else 0][name] += 1
        examples.setdefault((in_frame, name), line.strip()[:160])
    print(f'calling thread {main_tid}; {len(sections)} timed sections (one per benchmark, in order)')
    for i, (calls, frames) in enumerate(sections):
        print(f'section {i + 1}: timed calls {dict(calls) or "none"}; main queue turns {dict(frames) or "none"}')
    for (frame, name), text in sorted(examples.items()):
        if not frame:
            print('  e.g.', text)
    for (frame, name), text in sorted(examples.items()):
        if frame:
            print('  e.g.', text)


if __name__ == '__main__':
    main(sys.argv[1])
