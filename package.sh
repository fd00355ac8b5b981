#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package
# build/marubo_<version>_<arch>.deb; prints its path.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prepare.sh
marubo_install_packages
marubo_build build
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# CPack's own output is shown only when it fails.
if ! cpack --config build/CPackConfig.cmake -B build >"$log" 2>&1; then
    cat "$log"
    exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
echo "build/marubo_${version}_$(dpkg --print-architecture).deb"
