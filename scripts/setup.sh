#!/usr/bin/env bash
# Installs the Debian packages Kestrune needs to build, test and run that are
# not installed yet. Run as root (or with sudo available).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  xvfb xauth fonts-dejavu-extra fonts-ipafont-gothic
  libpng-dev libdeflate-dev zlib1g-dev nettle-dev dpkg-dev file
  libsleef-dev libmpfr-dev libgmp-dev nlohmann-json3-dev
  imagemagick desktop-file-utils lintian appstream bash-completion
  pybind11-dev python3-dev python3-numpy python3-pytest python3-mypy python3-numpydoc
  chromium firefox-esr webkit2gtk-driver
  slurm-wlm munge
)
# Node.js and npm for the browser package's tests, from Debian unless a
# Node.js (which brings its own npm) is installed already.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
