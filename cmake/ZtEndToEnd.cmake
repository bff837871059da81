# End-to-end tests of programs built on the platform layer.
#
#   zt_add_e2e_test(NAME name PROGRAM target SCRIPT script-file
#                   [LOG golden.log] [SNAPS a.png ...] [ARGS arg ...]
#                   [FILES input ...] [MASKS regex ...] [XVFB]
#                   [OUTPUTS file ...] [COMPANIONS target ...]
#                   [CHILD_SCRIPT script-file] [CHILD_LOG golden.log])
#
# Runs the program in a fresh temporary folder (a hard link or copy of it,
# since the settings file lives beside the program) with ZT_SCRIPT set to
# the script and ZT_CONSOLE_LOG to console.log, standard input empty, headless
# (or under Xvfb with XVFB).  The test passes when the program exits with 0,
# console.log equals tests/data/<LOG> byte for byte, and every snap the
# script wrote equals tests/data/<snap> pixel for pixel; on a mismatch the
# difference picture is kept as <build>/e2e/<name>/<snap>.diff.png.
# ARGS are passed to the program as its command-line arguments; FILES are
# copied from tests/data into the folder, for the script to open by name.
# Each match of a MASKS extended regex in the log becomes "#" before the
# comparison (texts such as elapsed times).
# OUTPUTS are files the script makes (by name, in the folder): each is kept
# and compared byte for byte with tests/data/<file>.  COMPANIONS are other
# programs placed beside the one under test (the launcher starts zt_main);
# a program it starts with WinExec gets CHILD_SCRIPT as its ZT_SCRIPT and
# child.log as its console log (compared with CHILD_LOG), and the run ends
# only when every program it started has ended (up to 60 s).
# ZT_UPDATE_GOLDEN=1 in the environment copies the results over the goldens.
function(zt_add_e2e_test)
  cmake_parse_arguments(E "XVFB" "NAME;PROGRAM;SCRIPT;LOG;CHILD_SCRIPT;CHILD_LOG"
                        "SNAPS;ARGS;FILES;MASKS;OUTPUTS;COMPANIONS" ${ARGN})
  set(args --program $<TARGET_FILE:${E_PROGRAM}> --script ${E_SCRIPT}
           --data ${CMAKE_SOURCE_DIR}/tests/data --out ${CMAKE_BINARY_DIR}/e2e/${E_NAME}
           --imgdiff $<TARGET_FILE:zt_imgdiff>)
  if(E_LOG)
    list(APPEND args --log ${E_LOG})
  endif()
  if(E_XVFB)
    list(APPEND args --xvfb)
  endif()
  foreach(s ${E_SNAPS})
    list(APPEND args --snap ${s})
  endforeach()
  foreach(a ${E_ARGS})
    list(APPEND args --arg ${a})
  endforeach()
  foreach(m ${E_MASKS})
    list(APPEND args --mask ${m})
  endforeach()
  foreach(f ${E_FILES})
    list(APPEND args --file ${f})
  endforeach()
  foreach(f ${E_OUTPUTS})
    list(APPEND args --output ${f})
  endforeach()
  foreach(c ${E_COMPANIONS})
    list(APPEND args --companion $<TARGET_FILE:${c}>)
  endforeach()
  if(E_CHILD_SCRIPT)
    list(APPEND args --child-script ${E_CHILD_SCRIPT})
  endif()
  if(E_CHILD_LOG)
    list(APPEND args --child-log ${E_CHILD_LOG})
  endif()
  add_test(NAME ${E_NAME} COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/zt_e2e.sh ${args})
  set_tests_properties(${E_NAME} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endfunction()
