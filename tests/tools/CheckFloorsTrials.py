#!/usr/bin/env python3
"""The map's two include checks against the trial includes they exist to refuse.

A small tree of its own, with the repository's map, holds one clean file per room used; each trial
adds one include to it and the check it names must fail with its own fault, while the clean tree
passes both. Usage: CheckFloorsTrials.py <repository root>
"""
import os
import shutil
import subprocess
import sys
import tempfile

CLEAN = {
    'src/___Game/CGameEngine.h': '#pragma once\n',
    'src/_InstanceClasses/CLevel.h': '#pragma once\n#include "Main/Types/QTypes.h"\n#include <vector>\n',
    'src/Main/Types/QTypes.h': '#pragma once\n#include <cstdint>\n',
    'src/Fwk/WalkPool.cpp': '#include "Main/Types/QTypes.h"\n',
    'src/Platform/Linux/PlatProcess.cpp': '#include <sched.h>\n#include <unistd.h>\n',
}

# (file, include line, check, what its fault says)
TRIALS = [
    ('src/Fwk/WalkPool.cpp', '#include <sched.h>', '--seam', 'system header <sched.h>'),
    ('src/_InstanceClasses/CLevel.h', '#include <X11/Xlib.h>', '--seam', 'system header <X11/Xlib.h>'),
    ('src/Fwk/WalkPool.cpp', '#include <alsa/asoundlib.h>', '--seam', 'system header <alsa/asoundlib.h>'),
    ('src/_InstanceClasses/CLevel.h', '#include "../___Game/CGameEngine.h"', None, 'climbing folders'),
    ('src/_InstanceClasses/CLevel.h', '#include <___Game/CGameEngine.h>', None, 'project header <___Game/CGameEngine.h>'),
    ('src/_InstanceClasses/CLevel.h', '#include "___Game/CGameEngine.h"', None, 'up to floor 8'),
]


def run(script, tree, mode):
    args = [sys.executable, script] + ([mode] if mode else []) + [tree]
    done = subprocess.run(args, capture_output=True, text=True)
    return done.returncode, done.stdout


def main():
    root = os.path.abspath(sys.argv[1])
    script = os.path.join(root, 'tools', 'check-floors.py')
    failures = 0
    with tempfile.TemporaryDirectory(prefix='quilm-floors-') as tree:
        os.makedirs(os.path.join(tree, 'docs'))
        shutil.copy(os.path.join(root, 'docs', 'architecture.md'), os.path.join(tree, 'docs'))

        def write(extra=None):
            for path, text in CLEAN.items():
                full = os.path.join(tree, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, 'w', encoding='utf-8') as f:
                    f.write(text + (extra[1] + '\n' if extra and extra[0] == path else ''))

        write()
        for mode in (None, '--seam'):
            code, out = run(script, tree, mode)
            if code != 0:
                print(f'the clean tree fails check-floors {mode or ""}:\n{out}')
                failures += 1
        for path, line, mode, says in TRIALS:
            write((path, line))
            code, out = run(script, tree, mode)
            if code == 0 or says not in out:
                print(f'{line} in {path} passes check-floors {mode or ""} (or not with "{says}"):\n{out}')
                failures += 1
    print(f'{len(TRIALS)} trials, {failures} not refused as they should be')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
