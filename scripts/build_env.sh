# Sourced by the build scripts: the compiler cache and the stage timer.
#
# The cache (ccache, when installed) is keyed by the sources' contents and
# the paths relative to the checkout, so a fresh clone in another folder of
# the same machine finds what an earlier clone compiled.  Its size is capped.
# Call zt_use_ccache after scripts/deps.sh (which installs it); it fills
# ZT_CMAKE_LAUNCHER with the CMake arguments that route compiles through it.
# ZT_NO_CCACHE=1 turns it off.
ZT_CMAKE_LAUNCHER=()
zt_use_ccache() {
  ZT_CMAKE_LAUNCHER=()
  command -v ccache >/dev/null 2>&1 || return 0
  [ "${ZT_NO_CCACHE:-0}" = 1 ] && return 0
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
  # Precompiled headers need the first two; the checkout's file times say
  # nothing that the contents do not.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  ZT_CMAKE_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
}

# stage NAME COMMAND...: runs the command and records its wall time in the
# file ZT_STAGE_LOG names (continuous integration prints it at the end).
stage() {
  local name="$1"; shift
  local t0=$SECONDS
  "$@"
  local rc=$?
  local dt=$(( SECONDS - t0 ))
  printf '%-28s %4d min %02d s\n' "$name" $(( dt / 60 )) $(( dt % 60 )) \
    | tee -a "${ZT_STAGE_LOG:-/dev/null}"
  return $rc
}
