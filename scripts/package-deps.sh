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

# shellcheck disable=SC2086
exec "$(dirname "$0")/install-packages.sh" $PACKAGES
