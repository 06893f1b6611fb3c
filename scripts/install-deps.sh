#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kelvaro
# need. Only missing packages are installed; apt-get update runs only then.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config git
  # the formatting check
  clang-format-14
  # solver
  libxxhash-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # fuzzing
  clang-14 libclang-rt-14-dev
  # window layer
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  # real-window tests
  xvfb xdotool imagemagick x11-utils libx11-dev python3
  # the test stage on a real raylib 5.5: GLFW and GL are loaded at run time
  libgl1 libglx-mesa0 libgl1-mesa-dri libx11-xcb1 libxcursor1 libxrandr2 libxinerama1
  libxi6 libxext6 libxrender1
  # the Python module, its tests and the Dask example
  pybind11-dev python3-dev python3-pytest python3-dask python3-distributed
  # the Debian packages: cpack's dependency lists (dpkg-shlibdeps), the manual page and lintian checks
  dpkg-dev man-db lintian
  # the WebAssembly build (its optimizer needs acorn) and the page's browser test
  emscripten node-acorn chromium
)
# Node and npm: Debian's packages, unless a node and an npm are installed
# already (a nodejs package of another origin brings its own npm).
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
