#!/usr/bin/env bash
# Installs the Debian packages that building and testing the suite need, when
# any is missing. Runs apt-get through sudo when not run as root.
set -euo pipefail

packages=(g++ cmake make libnetcdf-dev libnetcdf-cxx-legacy-dev netcdf-bin
          libgtest-dev man-db groff-base
          # The format test checks every source against .clang-format.
          clang-format
          # The Python package, its tests and its xarray/Dask layer.
          python3-dev pybind11-dev python3-numpy python3-pytest python3-xarray
          python3-dask python3-distributed python3-netcdf4
          # The power-loss test: an ext4 image on a loop device, mounted.
          e2fsprogs util-linux mount "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
