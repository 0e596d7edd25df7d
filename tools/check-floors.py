#!/usr/bin/env python3
"""Checks the include floors of src/ against the map in docs/architecture.md.

The map holds two tables this script reads:
  | floor | rooms | ... |              each room a backticked path under src/: a folder ending
                                        in '/' takes its whole subtree, otherwise a glob of files
  | from | to | service |              the sanctioned upward uses, globs of files
A file belongs to the room of the longest pattern it matches. An include whose target sits on a
higher floor than its includer must match a row of the second table. The script fails on such an
unlisted include and on a source file that no room holds; a sanctioned row no include uses is
reported so that the map can be trimmed.
Usage: check-floors.py [repository root]
"""
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE = ('.h', '.hpp', '.c', '.cpp', '.inc')


def cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def ticked(cell):
    return re.findall(r'`([^`]+)`', cell)


def read_map(path):
    """Returns ([(pattern, floor)], [(from, to, service)])."""
    rooms, sanctioned, table = [], [], None
    for line in open(path, encoding='utf-8'):
        if not line.startswith('|'):
            table = None
            continue
        row = cells(line)
        if row[:2] == ['floor', 'rooms']:
            table = 'floors'
        elif row[:3] == ['from', 'to', 'service']:
            table = 'sanctioned'
        elif set(''.join(row)) <= set('-: '):
            continue
        elif table == 'floors':
            floor = row[0]
            for pattern in ticked(row[1]):
                rooms.append((pattern, floor))
        elif table == 'sanctioned':
            for source in ticked(row[0]):
                for target in ticked(row[1]):
                    sanctioned.append((source, target, row[2]))
    return rooms, sanctioned


def matches(pattern, path):
    if pattern.endswith('/'):
        return path.startswith(pattern)
    return fnmatch.fnmatchcase(path, pattern)


def room_of(path, rooms):
    best = None
    for pattern, floor in rooms:
        if matches(pattern, path) and (best is None or len(pattern) > len(best[0])):
            best = (pattern, floor)
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    rooms, sanctioned = read_map(os.path.join(root, 'docs', 'architecture.md'))
    if not rooms:
        print('check-floors: docs/architecture.md holds no floor table')
        return 1
    faults, used = [], set()
    for folder, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if not name.endswith(SOURCE):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, root).replace(os.sep, '/')
            own = room_of(path, rooms)
            if own is None:
                faults.append(f'{path}: no room of the map holds this file')
                continue
            text = open(full, encoding='utf-8', errors='replace').read()
            for line_no, target in ((text.count('\n', 0, m.start()) + 1, m.group(1))
                                    for m in INCLUDE.finditer(text)):
                # Includes are written from src/; a bare name is the includer's own folder.
                candidates = ['src/' + target, os.path.dirname(path) + '/' + target]
                found = next((c for c in candidates if os.path.isfile(os.path.join(root, c))), None)
                if found is None:
                    continue
                theirs = room_of(found, rooms)
                if theirs is None or theirs[1] == own[1]:
                    continue
                both = own[1].isdigit() and theirs[1].isdigit()
                if both and int(theirs[1]) < int(own[1]):
                    continue
                # Upward, or between a numbered floor and a room apart from the floors.
                rule = next((r for r in sanctioned if matches(r[0], path) and matches(r[1], found)),
                            None)
                if rule is None:
                    faults.append(f'{path}:{line_no}: includes {found}, from floor {own[1]} '
                                  f'up to floor {theirs[1]}, and the map sanctions no such use')
                else:
                    used.add(rule)
    for rule in sanctioned:
        if rule not in used:
            print(f'check-floors: note: no include uses the sanctioned row {rule[0]} -> {rule[1]}')
    for fault in faults:
        print('check-floors: ' + fault)
    if faults:
        print(f'check-floors: {len(faults)} fault(s); see docs/architecture.md, "Floors"')
        return 1
    print(f'check-floors: every include keeps to its floor or to a sanctioned use '
          f'({len(used)} sanctioned rows in use)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
