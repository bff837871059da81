#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for a bounded
# time, seeded from the test files.  Usage: scripts/fuzz.sh [total seconds]
# The total is shared out evenly between the targets, each getting at least
# the floor below, so adding a reader does not lengthen the run unboundedly.
# Any crash, leak, hang or sanitizer report fails the run; the input that
# caused it is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
total="${1:-600}"
floor=15
source scripts/build_env.sh
stage "deps (fuzz)" bash scripts/deps.sh build fuzz
zt_use_ccache
jobs=$(nproc 2>/dev/null || echo 2)
# -O1 with line tables, as the test build: the run is bounded by time, and
# on a small machine the build would otherwise take a good part of it.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DZT_SANITIZE=ON -DZT_TESTS=OFF -DZT_FUZZ=ON "${ZT_CMAKE_LAUNCHER[@]}"
# Only the fuzz programs and the libraries they link, not the application.
fuzz_names=()
for src in fuzz/fuzz_*.cpp; do
  [ -f "$src" ] && fuzz_names+=("$(basename "$src" .cpp)")
done
[ ${#fuzz_names[@]} -gt 0 ] && stage "fuzz build" cmake --build build-fuzz -j "$jobs" --target "${fuzz_names[@]}"
mkdir -p build-fuzz/artifacts
targets=()
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
seconds=$(( total / ${#targets[@]} ))
[ "$seconds" -lt "$floor" ] && seconds=$floor
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fuzz_t0=$SECONDS
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  # Seeds: the test data of this reader and the sample files Debian ships;
  # the hostile inputs found earlier (platform_hostile_*) are replayed first.
  case "$name" in
    fuzz_igesr)
      for f in tests/data/*.igs tests/data/*.iges /usr/share/opencascade/data/iges/*.iges \
               /usr/share/freecad/Mod/Idf/Idflibs/*.igs; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_iges_objects)
      # Seeds: the IGES files of the tests (the hand-made cycles among them)
      # and the sample files Debian ships.
      for f in tests/data/*.igs tests/data/*.iges /usr/share/opencascade/data/iges/*.iges \
               /usr/share/freecad/Mod/Idf/Idflibs/*.igs; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_chunks)
      # Seed: a hand-made file start, a short chunk and a nested chunk with a CRC.
      printf '3D Geometry File Format        1\001\000\000\000\004\000\000\000text%b' \
        '\x25\x00\x40\x80\x05\x00\x00\x00\x02\x00\x00\x40\x0c\x00\x00\x00\x25\x00\x40\x80\x05\x00\x00\x00\x10\x21' \
        > "$corpus/seed.3dm" ;;
    fuzz_workspace)
      # Seed: a workspace of one toolbox of one 2 x 2 cell and one button.
      { printf 'ws3\000\001\000\000\000\001\000\000\000\002\000\000\000\002\000\000\000'
        printf '\000\000\000\000%.0s' 1 2 3 4
        printf '\001\000\000\000%.0s' 1 2 3
        printf '\000\000\000\000\000\000\000\000\001\000\000\000\001\000\000\000'
        printf '\001\000\000\000T\070\000\000\000(\000\000\000\002\000\000\000\002\000\000\000\001\000\030\000'
        printf '\000\000\000\000%.0s' 1 2 3 4 5 6
        printf '\177\177\177\177\177\177\000\000%.0s' 1 2
        printf '\000\000\000\000\000\000\000\000'
        printf '\001\000\000\000L\001\000\000\000t\000\000\000\000\002\000\000\000ls\000\000\000\000'
      } > "$corpus/seed.ws" ;;
    fuzz_ag_stream)
      # Seeds: the kernel object files and stream items of the tests.
      for f in tests/data/ag_*.ag tests/data/ag_*.bin; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_af_agio)
      # Seeds: one chunk of each class, a seam-twin face and a box shell.
      for f in tests/data/agio_*.bin; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_model_file)
      # Seeds: the model files of the tests.
      for f in tests/data/*.3dm; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_bmp) cp -n tests/data/platform_seed8.bmp tests/data/platform_seed24.bmp tests/data/platform_hostile_*.bmp "$corpus/" ;;
    fuzz_bmp_file)
      # Seeds: the BMP files of the tests (an 8-bit RLE one is refused, the
      # 24-bit one read).
      cp -n tests/data/platform_seed8.bmp tests/data/platform_seed24.bmp tests/data/platform_hostile_*.bmp "$corpus/" ;;
    fuzz_tga) cp -n tests/data/platform_seed.tga tests/data/platform_hostile_*.tga "$corpus/" ;;
    fuzz_pcx) cp -n tests/data/platform_seed.pcx tests/data/platform_hostile_*.pcx "$corpus/" ;;
    fuzz_png) cp -n tests/data/platform_*.png "$corpus/" ;;
    fuzz_jpeg) cp -n tests/data/platform_*.jpg "$corpus/" ;;
    fuzz_ini) cp -n tests/data/platform_seed.ini "$corpus/" ;;
    fuzz_dwg|fuzz_dwg_convert)
      # Seeds: the test writer's sample drawings (the converter's with AME
      # solids and polylines among them) and the hand-checked hex fixtures
      # turned into bytes.
      cp -n tests/data/dwg_seed_*.dwg tests/data/dwg_import_*.dwg "$corpus/" || true
      for f in tests/data/dwg_*.hex; do
        [ -f "$f" ] && /usr/bin/python3 scripts/dwg_hex.py "$f" "$corpus/$(basename "$f" .hex).dwg" || true
      done ;;
    fuzz_iges_import)
      # Seeds: the tests' small IGES files (the Debian samples are too big
      # for a short run).
      for f in tests/data/*.igs; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_dxf)
      # Seeds: the tests' DXF files (written by hand and by our writer, and
      # samples of other programs) and the sample drawings Debian ships.
      for f in tests/data/exchange_*.dxf /usr/share/assimp/models/DXF/*.dxf; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_raw)
      # Seeds: the tests' raw triangle files and the samples Debian ships,
      # the empty one of its invalid/ folder included.
      for f in tests/data/exchange_*.raw /usr/share/assimp/models/RAW/*.raw \
               /usr/share/assimp/models/invalid/empty.raw; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_lwo)
      # Seeds: the tests' LightWave files and the LWOB samples Debian ships,
      # the empty one of its invalid/ folder included.
      for f in tests/data/exchange_*.lwo /usr/share/assimp/models/LWO/LWOB/*.lwo \
               /usr/share/assimp/models/invalid/empty.lwo; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_3ds)
      # Seeds: the tests' 3D Studio files and the samples Debian ships.
      for f in tests/data/outputs_*.3ds /usr/share/assimp/models/3DS/*.3ds /usr/share/assimp/models/3DS/*.3DS; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_ai)
      # Seeds: the tests' Illustrator files (no sample ships with Debian).
      for f in tests/data/exchange_*.ai; do
        [ -f "$f" ] && cp -n "$f" "$corpus/" || true
      done ;;
    fuzz_old_scene)
      # Seeds: the tests' old object record, old scene and chunked scene
      # (viewport and point chunks, a short viewport, an unknown class).
      cp -n tests/data/exchange_seed_*.3do tests/data/exchange_seed_*.scn "$corpus/" || true ;;
    fuzz_shx)
      # Seeds: the tests' font preceded by a text (its length, then the text),
      # and the hostile input found earlier (subshapes fanning out).
      cp -n tests/data/dwg_hostile_*.bin "$corpus/" || true
      for f in tests/data/dwg_seed_*.shx; do
        [ -f "$f" ] && { printf '\x0b%s' 'Ab%%d%%065V' ; cat "$f"; } > "$corpus/$(basename "$f")" || true
      done ;;
  esac
  echo "== $name for ${seconds}s"
  "$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/
done
dt=$(( SECONDS - fuzz_t0 ))
printf '%-28s %4d min %02d s\n' "fuzz run" $(( dt / 60 )) $(( dt % 60 )) | tee -a "${ZT_STAGE_LOG:-/dev/null}"
