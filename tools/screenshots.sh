#!/usr/bin/env bash
# Writes a screenshot of every built-in window, and of both levels of the demo game, into
# build/screenshots/ for anyone reviewing the look: each window drawn headless at its own size as
# the GUI's draw pass draws it ("headless-<window>.png"), and the windows in use on an X server of
# their own (menus open, dialogs filled, the message box, the file dialogs, the configuration
# dialogs, the colour picker, the debugger's watch rows, the demo game) as the display suites
# keep them. BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
# The suites are switched on whatever an earlier tools/start.sh left in the build folder's cache.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILM_DEBUG_INFO=lines -DQUILM_BUILD_TESTS=ON >/dev/null
suites=(
  test_RGUI_Legibility
  test___ProgramClasses_GuiDialogHandlers_Display
  test___ProgramClasses_GuiDialogHandlers_FileDisplay
  test___ProgramClasses_GuiDialogHandlers_FileEvents
  test___ProgramClasses_GuiDialogHandlers_FileLong
  test_RGUI_EditScreen
  test_Main_Program
  test_Main_ProgramWm
  test_Main_ProgramDesktop
)
cmake --build "$build" -j6 --target "${suites[@]}"
out="$build/screenshots"
rm -rf "$out"
mkdir -p "$out"
QUILM_HEADLESS=1 QUILM_SCREENSHOTS="$(realpath "$out")" "$build/tests/bin/test_RGUI_Legibility" \
  --gtest_filter='Legibility.WindowsDrawnHeadless' --gtest_brief=1
# The display suites on a virtual X server of this script's own (the program suites start their
# own); their pictures land in build/test-artifacts.
source tools/xvfb.sh
start_private_xvfb
trap '[ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid"' EXIT
export QUILM_HEADLESS=1
for suite in "${suites[@]:1}"; do
  binary=$(find "$build/tests/bin" -name "$suite" -type f | head -n 1)
  (cd "$(dirname "$binary")" && "./$suite" --gtest_brief=1 > /dev/null) || echo "$suite failed; its pictures may be missing" >&2
done
cp "$build"/test-artifacts/*.png "$out"/
echo "Screenshots: $out ($(ls "$out" | wc -l) files)"
