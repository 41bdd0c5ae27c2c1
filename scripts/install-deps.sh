#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, from Debian's packages, whatever the build, the tests and the
# program need and the machine lacks. Runs as root (or with sudo).
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # libraries of the core and the command-line tool
  nlohmann-json3-dev libcli11-dev
  # the desktop program and the drawing back end
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  fontconfig fonts-liberation2
  libcups2-dev libfontconfig-dev shared-mime-info
  # the cairo back end for PDF and PNG files
  libcairo2-dev libfreetype-dev libpng-dev libqpdf-dev
  # the sRGB profile of a PDF/A file's output intent
  icc-profiles-free
  # the Debian package (cpack -G DEB) and its checks, the AppStream
  # metadata's among them
  dpkg-dev lintian appstream
  # the shell's completion of wynprint-cli, which its test drives
  bash-completion
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  tzdata python3 locales
  # default ACLs of the output tests
  acl
  # looking at and checking what the program prints
  poppler-utils xvfb xdotool x11-utils imagemagick
  # PDF/A files checked by PDFBox's preflight and qpdf
  qpdf default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java
  # the window on a Wayland compositor, and under a dark desktop theme
  weston qt6-wayland qt6-gtk-platformtheme
  # what a screen reader sees of the window (AT-SPI)
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  cups cups-bsd cups-client
  # the print system's own PDF filter (pdftopdf), which the PPD queues of
  # the print test pass their jobs through
  cups-filters
  # the peers the benchmarks compare against
  enscript ghostscript gnuplot-nox hyperfine
  # peak memory and instruction counts of bench/load.sh
  time valgrind
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
