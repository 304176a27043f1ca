#!/bin/sh
# Installs the Debian packages the build, the programs and the tests need.
# Idempotent: does nothing when every package is already installed.
set -eu

PACKAGES="cmake ninja-build ccache g++ make pkg-config
qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev libsqlite3-dev
libfreexl-dev libzip-dev libxlsxwriter-dev libsodium-dev
qt6-translations-l10n fonts-wqy-microhei xvfb xauth xdotool poppler-utils
postgresql-15 libqt6sql6-psql libpq-dev"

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
