# Shared by run.sh and test.sh: install what is missing, then configure and build.
# Quiet when nothing is missing and the build is up to date; a build that has
# work to do shows how far it has got, on one line.

MARUBO_PACKAGES=(g++ make cmake pkg-config qt6-base-dev libsqlite3-dev libcurl4-openssl-dev
                 libxlsxwriter-dev libzstd-dev fonts-noto-cjk xdg-utils xvfb xauth e2fsprogs dpkg-dev qt6-translations-l10n)

marubo_missing_packages() {
    local package
    for package in "${MARUBO_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            echo "$package"
        fi
    done
}

marubo_install_packages() {
    local missing
    missing=$(marubo_missing_packages)
    [ -z "$missing" ] && return 0
    echo "必要なパッケージをインストールします（数分かかることがあります）: $(echo $missing)"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    # apt's own output is shown only when it fails.
    local log
    log=$(mktemp)
    # shellcheck disable=SC2086
    if ! { $sudo apt-get update -qq &&
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing; } >"$log" 2>&1; then
        cat "$log"
        rm -f "$log"
        echo "パッケージをインストールできませんでした。"
        return 1
    fi
    rm -f "$log"
}

# Reads the build's output and keeps one line up to date with its percentage
# while something is compiled or linked; says nothing when nothing is.
marubo_build_progress() {
    awk -v tty="$1" -v title="$2" '
        /^\[ *[0-9]+%\] (Building|Linking|Drawing)/ {
            percent = substr($0, 2, index($0, "%") - 2) + 0
            if (!shown) printf "%s", title
            shown = 1
            if (tty) { printf "\r%s %3d%%", title, percent }
            else if (percent >= last + 10) { printf " %d%%", percent; last = percent }
            fflush()
        }
        END { if (shown) printf (tty ? "\rビルドしました。%40s\n" : " 完了\n"), "" }
    '
}

marubo_build() {
    local build_dir="$1"
    local log title="ビルドしています..."
    log=$(mktemp)
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        title="初めてのビルドです（数分かかります）..."
        echo "ビルドの準備をしています..."
        if ! cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1; then
            cat "$log"
            rm -f "$log"
            return 1
        fi
    fi
    local tty=""
    [ -t 1 ] && tty=1
    # The build's own output goes to the log, shown only when it fails;
    # meanwhile one line says how far it has got.
    if ! {
        cmake --build "$build_dir" -j"$(nproc)" 2>&1 | tee "$log" |
            marubo_build_progress "$tty" "$title"
        [ "${PIPESTATUS[0]}" -eq 0 ]
    }; then
        echo
        cat "$log"
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}
