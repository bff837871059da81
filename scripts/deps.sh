#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# only those that are missing.  Usage: scripts/deps.sh [build|test|bench|fuzz]...
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev
            libx11-dev libfreetype-dev fonts-dejavu-core libpng-dev libjpeg-dev)
test_pkgs=(libsisl-dev libocct-foundation-dev libocct-modeling-data-dev
           libocct-modeling-algorithms-dev libocct-data-exchange-dev
           admesh python3-numpy python3-scipy python3-sympy occt-misc freecad-common xvfb imagemagick
           python3-ezdxf python3-fonttools assimp-utils assimp-testmodels librecad-data lib3ds-dev
           poppler-utils ghostscript libwmf-bin)
bench_pkgs=(libbenchmark-dev libsisl-dev libocct-foundation-dev
            libocct-modeling-data-dev libocct-modeling-algorithms-dev
            libocct-data-exchange-dev occt-misc libassimp-dev lib3ds-dev)
fuzz_pkgs=(clang libclang-rt-dev assimp-testmodels)

want=()
for group in "${@:-build}"; do
  case "$group" in
    build) want+=("${build_pkgs[@]}") ;;
    test) want+=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
    bench) want+=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
    fuzz) want+=("${fuzz_pkgs[@]}") ;;
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Deduplicate, then install with root rights when we have them.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
