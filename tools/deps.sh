#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing (with "windows": those the Windows
# program needs).
set -euo pipefail
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev clang-format)
# The benchmarks build by default; the JSON benchmark's baseline reader comes from these headers.
packages+=(rapidjson-dev)
# Linking some fifty sanitized programs of 150-350 MB each: lld does it in a third of the time.
packages+=(lld)
# The sample data rasterises its font from a real one; the Windows program writes its pictures with stb.
packages+=(libfreetype-dev fonts-dejavu-core libstb-dev)
# tools/windows.sh: the cross compiler, Wine and a virtual display with a software OpenGL for Wine's
# Direct3D.
if [ "${1:-}" = windows ]; then
  packages=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth libgl1-mesa-dri)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
