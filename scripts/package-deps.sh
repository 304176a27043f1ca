#!/bin/sh
# Installs the Debian packages that building and checking the .deb needs, on top of
# scripts/deps.sh. Idempotent: does nothing when every package is already installed.
#   scripts/package-deps.sh          what `make package` needs (dpkg-shlibdeps, lintian)
#   scripts/package-deps.sh check    also what scripts/package-check.sh needs (debootstrap)
set -eu

PACKAGES="dpkg-dev file gzip lintian"
if [ "${1:-}" = "check" ]; then
    PACKAGES="$PACKAGES debootstrap debian-archive-keyring"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
