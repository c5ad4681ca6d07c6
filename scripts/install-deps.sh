#!/usr/bin/env bash
# Installs the Debian packages that are missing. Does nothing when all are present.
#
#   install-deps.sh run     what the program needs to build and run (`make run`)
#   install-deps.sh test    that, and what only the tests and benchmarks need (`make test`, `make bench`)
#   install-deps.sh --list run|test   prints the list, one package a line, and installs nothing
set -euo pipefail

# Building: the compilers and build tools, and the libraries the program links (CMakeLists.txt).
# Running: the Qt plugin for the MariaDB back end, the fonts the printouts map the Windows faces
# to, the desktop's opener and mailer (xdg-utils), Qt's own Spanish translations and the CUPS client.
run_packages=(
  cmake g++ make ninja-build mold pkg-config ccache python3
  qt6-base-dev libxkbcommon-dev libpcre2-dev libcurl4-openssl-dev libxlsxwriter-dev libssl-dev
  libminizip-dev libfreexl-dev libx11-dev libzint-dev libcups2-dev
  libqt6sql6-mysql fonts-liberation fonts-dejavu-core xdg-utils qt6-translations-l10n cups-client
)

# Only for the tests and benchmarks: clang with its sanitizer run time and symbolizer, GoogleTest
# and Google Benchmark, the barcode readers, the servers the tests start (CUPS, MariaDB, FTP), the
# readers of what the program writes (python3-dbf, openpyxl, xlwt, poppler) and the X server for
# screenshots.
test_packages=(
  clang-16 libclang-rt-16-dev llvm-16 libgtest-dev libgmock-dev libbenchmark-dev
  libzxing-dev libzbar-dev cups-daemon mariadb-server mariadb-client python3-pyftpdlib
  python3-dbf python3-openpyxl python3-xlwt poppler-utils xvfb xauth
)

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh [--list] run|test" >&2
    exit 2
    ;;
esac

if [ $list_only -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
