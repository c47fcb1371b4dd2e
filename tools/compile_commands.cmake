# Writes the entries of a compile_commands.json as three lines each (the
# folder, the source, the command line), for shell scripts on a machine
# that may have no JSON tool besides CMake.
#
# Usage: cmake -DCOMMANDS=compile_commands.json -DOUT=FILE -P tools/compile_commands.cmake
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
set(lines "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    foreach(member directory file command)
      string(JSON value GET "${json}" ${index} ${member})
      string(APPEND lines "${value}\n")
    endforeach()
  endforeach()
endif()
file(WRITE "${OUT}" "${lines}")
