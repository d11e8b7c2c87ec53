#!/usr/bin/env bash
# Installs the Debian packages the terminal needs to build, test and run.
# Idempotent: does nothing when everything is already there.
# `deps.sh fuzz` adds clang and its libFuzzer runtime for `make fuzz`.
set -euo pipefail

PACKAGES=(
    g++ cmake ninja-build ccache make pkg-config
    qt6-base-dev qt6-serialport-dev qt6-translations-l10n libgl1-mesa-dev
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
    libzip-dev libsodium-dev libkainjow-mustache-dev libzint-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    xvfb xauth poppler-utils
    dpkg-dev lintian
)
if [ "${1:-}" = "fuzz" ]; then
    PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The shared-server package must not start its own service from the package
# scripts: the tests start a private server themselves.
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
