#!/usr/bin/env bash
# Installs the Debian 12 packages Stelmar needs to build, run and test. Run as root.
set -euo pipefail

# qt6-charts-dev needs libqt6opengl6-dev for its CMake package (Debian does not pull it in).
packages=(
    cmake ninja-build ccache g++ pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils libboost-dev
    libsodium-dev libzint-dev libxlsxwriter-dev
    xvfb xauth fonts-dejavu-core tango-icon-theme qt6-translations-l10n poppler-utils socat python3-aiosmtpd
    zbar-tools dmtx-utils libreoffice-calc-nogui unzip
    libow-dev owserver
    libshp-dev python3-dbf konwert-filters e2fsprogs
)
# The Firebird server is needed only for the multi-workstation tests (and by a crib with several
# workstations). Its SYSDBA password for a fresh install comes from STELMAR_SERVER_SYSDBA_PASSWORD.
if [ "${WITH_SERVER:-1}" = 1 ]; then
    packages+=(firebird3.0-server)
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${STELMAR_SERVER_SYSDBA_PASSWORD:-masterkey}" |
        debconf-set-selections
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
