#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; only
# those that are missing. Sourced by scripts/run and scripts/test.
set -euo pipefail

ORVI_PACKAGES=(
    cmake ninja-build g++ lld pkg-config
    qt6-base-dev libgl-dev
    libqcustomplot-dev libsqlite3-dev libcurl4-openssl-dev mdbtools-dev libzip-dev libssl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libmodbus-dev socat python3-pyftpdlib python3-openpyxl locales
    xvfb xauth
    fonts-nanum fonts-liberation2
)

orvi_install_deps() {
    local missing=()
    local p
    for p in "${ORVI_PACKAGES[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
