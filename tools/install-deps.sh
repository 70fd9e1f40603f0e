#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when any is missing.
# Names are real packages, never virtual ones: dpkg reports only a real package as installed, so
# a virtual name would send every run to apt-get.
# --check: lists what is missing and fails when anything is, installing nothing.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev
    libhidapi-dev libusb-1.0-0-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    sqlite3 xvfb xauth poppler-utils
    # A test that hangs prints its threads' stacks through gdb.
    gdb
    # The fonts the report pages name: Liberation has Arial's and Helvetica's letter widths.
    fonts-dejavu-core fonts-liberation
)
missing=()
for p in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
if [ "${1:-}" = --check ]; then
    if ((${#missing[@]})); then
        echo "Missing: ${missing[*]}"
        exit 1
    fi
    exit 0
fi
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
