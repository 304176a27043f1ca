#!/bin/sh
# Installs the Debian packages the build, the programs and the tests need.
# Idempotent: does nothing when every package is already installed.
set -eu

# shellcheck disable=SC2086
exec "$(dirname "$0")/install-packages.sh" \
    cmake ninja-build ccache g++ make pkg-config \
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-svg-dev libsqlite3-dev \
    libfreexl-dev libzip-dev libxlsxwriter-dev libsodium-dev \
    qt6-translations-l10n fonts-wqy-microhei xvfb xauth xdotool poppler-utils \
    postgresql-15 libqt6sql6-psql libpq-dev
