#!/usr/bin/env bash
# Takes pictures of the main window started on a fresh sample, under Xvfb:
# the window itself, the selection dialog of a merge run, the window while
# the run is in progress, the report the run shows at its end (its summary),
# the folder dialog of its 参照 buttons, the save dialog of Excel出力 on a
# machine set to the C locale (its dates still Japanese), with dialog-shot,
# and 集計結果 on the merged sample with the lines behind one of its figures.
#   tools/screenshot-main.sh [OUT.png]     (default: docs/main-window.png; the
#   others go beside it as selection-dialog.png, merge-running.png,
#   run-report.png, folder-dialog.png, file-dialog.png, summary-window.png and
#   summary-lines.png)
# MARUBO_BUILD_DIR names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh
build="${MARUBO_BUILD_DIR:-build}"
marubo_install_packages
marubo_build "$build"

out="$(realpath -m "${1:-docs/main-window.png}")"
mkdir -p "$(dirname "$out")"
# A fixed folder, so that the paths in the picture stay the same from run to run.
work="${TMPDIR:-/tmp}/marubo-screenshot"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
"$build/tools/marubo-sample" "$work/sample" --remember-in "$work" >/dev/null
shot="$(realpath "$build/tools/main-window-shot")"
(cd "$work" && xvfb-run -a -s "-screen 0 1280x800x24" "$shot" . "$out")
echo "$out"
dialog="$(dirname "$out")/selection-dialog.png"
running="$(dirname "$out")/merge-running.png"
report="$(dirname "$out")/run-report.png"
run="$(realpath "$build/tools/merge-run-shot")"
(cd "$work" && xvfb-run -a -s "-screen 0 1280x800x24" "$run" . "$dialog" "$running" "$report")
echo "$dialog"
echo "$running"
echo "$report"
folders="$(dirname "$out")/folder-dialog.png"
mkdir -p "$work/home"
dialogs="$(realpath "$build/tools/dialog-shot")"
# As 参照 opens it: at the A level, with the folders beside it.
(cd "$work" && HOME="$work/home" xvfb-run -a -s "-screen 0 1280x800x24" "$dialogs" folder \
    "$folders" "$work/sample/A")
echo "$folders"
files="$(dirname "$out")/file-dialog.png"
documents="$work/home/ドキュメント"
mkdir -p "$documents/過去の報告"
touch -d "2025-03-31 17:42" "$documents/集計報告_20250331.xlsx"
touch -d "2025-04-30 18:05" "$documents/集計報告_20250430.xlsx"
touch -d "2025-04-01 09:12" "$documents/部門一覧_20250401.xlsx"
touch -d "2025-02-28 16:30" "$documents/過去の報告"
(cd "$work" && HOME="$work/home" LC_ALL=C LANG=C xvfb-run -a -s "-screen 0 1280x800x24" \
    "$dialogs" sheet "$files" "$documents")
echo "$files"
summary="$(dirname "$out")/summary-window.png"
lines="$(dirname "$out")/summary-lines.png"
sums="$(realpath "$build/tools/summary-window-shot")"
(cd "$work" && xvfb-run -a -s "-screen 0 1280x800x24" "$sums" sample/A "$summary" "$lines")
echo "$summary"
echo "$lines"
