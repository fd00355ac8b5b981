#!/usr/bin/env bash
# The Debian package as an office gets it: built from the build folder with
# CPack, unpacked into a scratch root with dpkg -x, and the unpacked program
# started under Xvfb from a folder that is not its own, in an empty home. It
# must work in the user's data folder and leave the home's root and the folder
# it was started from alone. The program of the build tree, started the same
# way, works in the folder it was started from (as run.sh relies on).
#
#   installed-package.sh BUILD_DIR BUILD_TREE_PROGRAM
#
# Exit 0 when all holds, 1 with the reason otherwise, 77 (skipped) when a tool
# that building or starting the package needs is not installed. KEEP=1 keeps
# the scratch folder (package, root, logs) for a look.
set -euo pipefail

build=$(cd "$1" && pwd)
build_program=$(realpath "$2")

for tool in dpkg-deb dpkg-shlibdeps xvfb-run Xvfb xauth; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages dpkg-dev, xvfb, xauth)"
        exit 77
    fi
done

scratch=$(mktemp -d)
runner=""
cleanup() {
    # xvfb-run leads a process group of its own: the program and Xvfb go with it.
    if [ -n "$runner" ]; then
        kill -- -"$runner" 2>/dev/null || true
        wait "$runner" 2>/dev/null || true
    fi
    if [ -n "${KEEP:-}" ]; then
        echo "kept $scratch"
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# --- the package -------------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    fail "cpack could not build the package"
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$scratch/package/marubo_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $(basename "$deb"); made: $(ls "$scratch/package")"

# The description speaks the office's language.
description=$(dpkg-deb -f "$deb" Description)
grep -q '階層集計' <<<"$description" || fail "the package's description is not Japanese: $description"

depends=$(dpkg-deb -f "$deb" Depends)
for package in qt6-qpa-plugins fonts-noto-cjk libqt6widgets6 libsqlite3-0 libcurl4 libxlsxwriter4; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# Every dependency is a package this machine has, so the package would install here.
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
    package=$(awk '{print $1}' <<<"$entry")
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        fail "dependency $package is not a package installed here"
done

root="$scratch/root"
dpkg -x "$deb" "$root"
for file in usr/bin/marubo usr/bin/marubo-merge usr/bin/marubo-csv \
    usr/share/applications/marubo.desktop usr/share/icons/hicolor/48x48/apps/marubo.png \
    usr/share/icons/hicolor/256x256/apps/marubo.png \
    usr/share/doc/marubo/README.md usr/share/doc/marubo/copyright; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
desktop="$root/usr/share/applications/marubo.desktop"
for line in '[Desktop Entry]' 'Type=Application' 'Name=階層集計' 'Exec=marubo' 'Icon=marubo'; do
    grep -qxF "$line" "$desktop" || fail "the menu entry lacks the line $line"
done
if readelf -d "$root/usr/bin/marubo" | grep -F "$build" >/dev/null; then
    fail "the installed program still looks for libraries in the build folder"
fi
"$root/usr/bin/marubo-merge" --help >/dev/null || fail "the installed marubo-merge does not start"

# --- starting the programs ---------------------------------------------------
home="$scratch/home"
runtime="$scratch/runtime"
temporary="$scratch/tmp" # xvfb-run's and the program's temporary files
mkdir -p "$home" "$runtime" "$temporary"
chmod 700 "$runtime"

# The program gets a session bus of its own, as on a desktop, and never the
# machine's: without one (a console, SSH, CI) the D-Bus library would start one
# by itself and leave ~/.dbus in the home, which is not the program's doing.
# Without dbus-run-session, no bus at all: an address where none listens.
if command -v dbus-run-session >/dev/null; then
    own_bus=(dbus-run-session --)
else
    own_bus=(env DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus")
fi

# Starts `program` in the folder `cwd` under Xvfb and waits until the window
# has come up, which it has once `data` holds HeadM and the work tables and no
# journal is left; the program must still be running then. Then ends it.
start_and_wait() {
    local program=$1 cwd=$2 data=$3 log=$4
    rm -f "$scratch/pid"
    # shellcheck disable=SC2016 # $$ is the pid of the shell that becomes the program
    (cd "$cwd" && exec setsid env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QT_QPA_PLATFORM \
        -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_RUNTIME_DIR="$runtime" TMPDIR="$temporary" \
        xvfb-run -a -s "-screen 0 1280x1024x24" "${own_bus[@]}" \
        sh -c 'echo $$ >"$0"; exec "$1"' "$scratch/pid" "$program") >"$log" 2>&1 &
    runner=$!
    local up=""
    for _ in $(seq 600); do
        if [ -s "$data/tables.sqlite" ] && [ -s "$data/WKData/tables.sqlite" ] &&
            [ ! -e "$data/WKData/tables.sqlite-journal" ] && [ ! -e "$data/tables.sqlite-journal" ]; then
            up=yes
            break
        fi
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.5 # the window's start-up is over; a crash would show now
    local pid
    pid=$(cat "$scratch/pid" 2>/dev/null || true)
    if [ -z "$up" ] || [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
        cat "$log"
        [ -z "$up" ] && fail "$program did not make HeadM and WKData in $data" \
            "(started in $cwd, which holds: $(find "$cwd" -mindepth 1 -maxdepth 1 -printf '%f '))"
        fail "$program ended by itself after start-up"
    fi
    kill "$pid"
    wait "$runner" 2>/dev/null || true
    runner=""
}

# The build tree's program works where it is started, as run.sh starts it.
mkdir -p "$scratch/run"
start_and_wait "$build_program" "$scratch/run" "$scratch/run" "$scratch/build-tree.log"
[ ! -e "$home/.local/share/marubo" ] || fail "the build tree's program made the user's data folder"

# The installed program works in the user's data folder, created on first start.
mkdir -p "$scratch/desk"
start_and_wait "$root/usr/bin/marubo" "$scratch/desk" "$home/.local/share/marubo" "$scratch/installed.log"
left=$(find "$scratch/desk" -mindepth 1 -maxdepth 1 -printf '%f ')
[ -z "$left" ] || fail "the installed program wrote into the folder it was started from: $left"
for entry in "$home"/* "$home"/.[!.]*; do
    [ -e "$entry" ] || continue
    case "$(basename "$entry")" in
    .local | .cache | .config) ;;
    *) fail "the installed program wrote $(basename "$entry") into the home folder's root" ;;
    esac
done
echo "installed $(basename "$deb") into a scratch root; the program started in $home/.local/share/marubo"
