#!/usr/bin/env python3
"""Checks the include floors of src/ against the map in docs/architecture.md.

The map holds two tables this script reads:
  | floor | rooms | ... |              each room a backticked path under src/: a folder ending
                                        in '/' takes its whole subtree, otherwise a glob of files
  | from | to | service |              the sanctioned upward uses, globs of files
A file belongs to the room of the longest pattern it matches. An include whose target sits on a
higher floor than its includer must match a row of the second table. The script fails on such an
unlisted include, on a source file that no room holds, on an include that climbs folders
("../x.h") and on a project header included as a system header (<Fwk/x.h>), since both would pass
the floors by; a sanctioned row no include uses is reported so that the map can be trimmed.

With --seam it checks the platform seam instead: a header of the operating system, X11 or ALSA
included outside src/Platform/ and src/nordshim/ fails, unless the map's third table lists it:
  | outside the seam | headers | why |    a file and the system headers it may include
Usage: check-floors.py [--seam] [repository root]
"""
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(["<])([^">]+)[">]', re.M)

# The rooms that may include the system's own headers.
SEAM_ROOMS = ('src/Platform/', 'src/nordshim/')
# Headers of the operating system (POSIX and Linux), X11 and ALSA: folders and single headers.
# The C and C++ libraries' own headers, the compiler's intrinsics and the libraries the engine
# links (Allegro, libpng, zlib, the codecs) are none of them.
SYSTEM_FOLDERS = ('sys/', 'linux/', 'asm/', 'bits/', 'netinet/', 'arpa/', 'net/', 'X11/', 'xcb/',
                  'alsa/')
SYSTEM_HEADERS = {
    'unistd.h', 'sched.h', 'pthread.h', 'fcntl.h', 'dlfcn.h', 'poll.h', 'dirent.h', 'spawn.h',
    'termios.h', 'pwd.h', 'grp.h', 'link.h', 'elf.h', 'execinfo.h', 'malloc.h', 'mntent.h',
    'semaphore.h', 'syslog.h', 'glob.h', 'fnmatch.h', 'libgen.h', 'netdb.h', 'ifaddrs.h', 'aio.h',
    'mqueue.h', 'wordexp.h', 'err.h', 'error.h', 'ucontext.h', 'utmp.h', 'features.h',
    'xalleg.h', 'asoundlib.h',
}


def is_system_header(target):
    return target.startswith(SYSTEM_FOLDERS) or target in SYSTEM_HEADERS
SOURCE = ('.h', '.hpp', '.c', '.cpp', '.inc')


def cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def ticked(cell):
    return re.findall(r'`([^`]+)`', cell)


def read_map(path):
    """Returns ([(pattern, floor)], [(from, to, service)], [(file, header)])."""
    rooms, sanctioned, outside, table = [], [], [], None
    for line in open(path, encoding='utf-8'):
        if not line.startswith('|'):
            table = None
            continue
        row = cells(line)
        if row[:2] == ['floor', 'rooms']:
            table = 'floors'
        elif row[:3] == ['from', 'to', 'service']:
            table = 'sanctioned'
        elif row[:3] == ['outside the seam', 'headers', 'why']:
            table = 'outside'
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
        elif table == 'outside':
            for source in ticked(row[0]):
                for header in ticked(row[1]):
                    outside.append((source, header.strip('<>')))
    return rooms, sanctioned, outside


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


def sources(root):
    """Yields (path from the root, full path, text) of every source file under src/."""
    for folder, _, names in os.walk(os.path.join(root, 'src')):
        for name in sorted(names):
            if name.endswith(SOURCE):
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, '/')
                yield path, full, open(full, encoding='utf-8', errors='replace').read()


def includes(text):
    """Yields (line, '"' or '<', target) of every include of the text."""
    for m in INCLUDE.finditer(text):
        yield text.count('\n', 0, m.start()) + 1, m.group(1), m.group(2)


def note_unused(rules, used, describe):
    """Reports the rows of the map that no include uses, so that the map can be trimmed."""
    for rule in rules:
        if rule not in used:
            print(f'check-floors: note: no include uses {describe(rule)}')


def check_seam(root, outside):
    faults, used = [], set()
    for path, _, text in sources(root):
        if path.startswith(SEAM_ROOMS):
            continue
        for line_no, form, target in includes(text):
            if form != '<' or not is_system_header(target):
                continue
            rule = next((r for r in outside if matches(r[0], path) and r[1] == target), None)
            if rule is None:
                faults.append(f'{path}:{line_no}: includes the system header <{target}> outside '
                              f'the platform layer; call the service through src/Platform')
            else:
                used.add(rule)
    note_unused(outside, used, lambda r: f'the listed exception {r[0]} -> <{r[1]}>')
    return faults, f'no system header of the operating system, X11 or ALSA outside the platform ' \
                   f'layer but the {len(used)} listed'


def check_floors(root, rooms, sanctioned):
    faults, used = [], set()
    for path, _, text in sources(root):
        own = room_of(path, rooms)
        if own is None:
            faults.append(f'{path}: no room of the map holds this file')
            continue
        for line_no, form, target in includes(text):
            if form == '"' and (target.startswith('./') or '../' in target):
                faults.append(f'{path}:{line_no}: includes "{target}", climbing folders; write the '
                              f'path from src/')
                continue
            # Includes are written from src/; a bare name is the includer's own folder.
            candidates = ['src/' + target]
            if form == '"':
                candidates.append(os.path.dirname(path) + '/' + target)
            found = next((c for c in candidates if os.path.isfile(os.path.join(root, c))), None)
            if found is None:
                continue
            if form == '<':
                faults.append(f'{path}:{line_no}: includes the project header <{target}> as a '
                              f'system header; write it "{target}"')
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
    note_unused(sanctioned, used, lambda r: f'the sanctioned row {r[0]} -> {r[1]}')
    return faults, f'every include keeps to its floor or to a sanctioned use ' \
                   f'({len(used)} sanctioned rows in use)'


def main():
    args = sys.argv[1:]
    seam = '--seam' in args
    args = [a for a in args if a != '--seam']
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), '..'))
    rooms, sanctioned, outside = read_map(os.path.join(root, 'docs', 'architecture.md'))
    if not rooms:
        print('check-floors: docs/architecture.md holds no floor table')
        return 1
    if seam:
        faults, verdict = check_seam(root, outside)
        where = '"The platform seam"'
    else:
        faults, verdict = check_floors(root, rooms, sanctioned)
        where = '"Floors"'
    for fault in faults:
        print('check-floors: ' + fault)
    if faults:
        print(f'check-floors: {len(faults)} fault(s); see docs/architecture.md, {where}')
        return 1
    print('check-floors: ' + verdict)
    return 0


if __name__ == '__main__':
    sys.exit(main())
