#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the client need.
#   scripts/install-deps.sh          what build.sh, test.sh and run.sh need
#   scripts/install-deps.sh --fuzz   that, and clang with libFuzzer and the
#                                    symbolizer of crash traces for fuzz.sh
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev libqt6svg6
  qt6-image-formats-plugins qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev zlib1g-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-liberation2 fonts-dejavu-core poppler-utils
)

case "${1:-}" in
  "") ;;
  # libclang-rt-dev holds libFuzzer and the sanitizer runtimes of the default
  # clang, llvm its llvm-symbolizer under that name; clang itself only
  # recommends them.
  --fuzz) packages+=(clang libclang-rt-dev llvm) ;;
  *) echo "usage: $0 [--fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
