#!/usr/bin/env bash
# Installs the Debian packages Brimora builds and runs with. Idempotent: packages
# already present are skipped, and apt-get update runs only when something is missing.
# With --quality it also installs the drawings and photos bench/convert_quality.py
# converts (openclipart's SVG drawings, MATE's background photos); nothing else needs them.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  libfreetype-dev libharfbuzz-dev fonts-inter fonts-dejavu-core fonts-wqy-microhei
  libcurl4-openssl-dev nettle-dev libzip-dev zlib1g-dev nlohmann-json3-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libwebp-dev
  libopencv-imgproc-dev librsvg2-dev openclipart-svg
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth nginx wrk python3 zip unzip openssl
  slurm-wlm munge
)
if [ "${1:-}" = "--quality" ]; then
  packages+=(openclipart-svg mate-backgrounds)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "[install-deps] all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "[install-deps] installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
