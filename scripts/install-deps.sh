#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Does nothing when all are present.
set -euo pipefail

packages=(
  cmake g++ clang-16 libclang-rt-16-dev llvm-16 make ninja-build mold pkg-config ccache python3
  qt6-base-dev libpcre2-dev libcurl4-openssl-dev libxlsxwriter-dev
  libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core xvfb xauth xdg-utils python3-dbf poppler-utils qt6-translations-l10n
  libzint-dev libzxing-dev libzbar-dev
  libcups2-dev cups-daemon cups-client
  libminizip-dev libfreexl-dev python3-openpyxl python3-xlwt
  python3-pyftpdlib libx11-dev
  libqt6sql6-mysql mariadb-server mariadb-client
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
