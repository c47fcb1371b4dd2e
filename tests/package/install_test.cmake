# Run by CTest in script mode (see CMakeLists.txt beside it).
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
# The prefix differs from the configured one, and DESTDIR stages the files
# elsewhere: the installed files name the prefix, never the staging folder.
set(prefix "${WORK_DIR}/prefix with space")
set(stage "${WORK_DIR}/stage")
set(installed "${stage}${prefix}")
set(ENV{DESTDIR} "${stage}")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
unset(ENV{DESTDIR})
if(EXISTS "${prefix}")
  message(FATAL_ERROR "installed outside DESTDIR: ${prefix}")
endif()

expect_file("${installed}/bin/quillon-agent")
expect_file("${installed}/include/quillon/agent/launch_agent.h")
expect_file("${installed}/include/quillon/util/version.h")
expect_file("${installed}/${MANDIR}/man1/quillon-agent.1")
# The store's folder as a contract: its page and the schemas of its records.
expect_file("${installed}/${MANDIR}/man5/quillon-store.5")
foreach(record settings state pause activity-entry)
  expect_file("${installed}/share/quillon/schemas/${record}.schema.json")
endforeach()
# The forms that a fleet's tools collect: their page and their schemas.
expect_file("${installed}/${MANDIR}/man1/quillon.1")
foreach(form status doctor history)
  expect_file("${installed}/share/quillon/schemas/${form}.schema.json")
endforeach()
# The shell completions, where bash-completion, zsh and fish look for them.
expect_file("${installed}/share/bash-completion/completions/quillon")
expect_file("${installed}/share/zsh/site-functions/_quillon")
expect_file("${installed}/share/fish/vendor_completions.d/quillon.fish")
file(READ "${installed}/share/bash-completion/completions/quillon" bash_completion)
if(NOT bash_completion MATCHES "complete -F _quillon quillon")
  message(FATAL_ERROR "the bash completion does not complete quillon:\n${bash_completion}")
endif()
file(GLOB config "${installed}/lib*/cmake/Quillon/QuillonConfig.cmake")
if(NOT config)
  message(FATAL_ERROR "no QuillonConfig.cmake under ${installed}/lib*/cmake/Quillon")
endif()
file(STRINGS "${installed}/${MANDIR}/man1/quillon-agent.1" title REGEX "^\\.TH")
if(NOT title MATCHES "\"Quillon ${EXPECTED_VERSION}\"")
  message(FATAL_ERROR "the manual page does not show version ${EXPECTED_VERSION}: ${title}")
endif()

# The staged tree is moved as a whole before use: the package must not
# depend on where it was installed.
set(moved "${WORK_DIR}/moved")
file(RENAME "${installed}" "${moved}")

set(plist "${moved}/share/quillon/LaunchAgents/app.quillon.agent.plist")
set(consumer "${WORK_DIR}/consumer")
set(launcher "")
if(DEFINED ENV{CMAKE_CXX_COMPILER_LAUNCHER})
  set(launcher "-DCMAKE_CXX_COMPILER_LAUNCHER=$ENV{CMAKE_CXX_COMPILER_LAUNCHER}")
endif()
run(${CMAKE_COMMAND} -S "${CONSUMER_SOURCE_DIR}" -B "${consumer}" "-DCMAKE_PREFIX_PATH=${moved}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" ${launcher})
run(${CMAKE_COMMAND} --build "${consumer}")
run("${consumer}/consumer" "${plist}")

set(expected "version ${EXPECTED_VERSION}
program ${prefix}/bin/quillon-agent
next 2026-03-07T11:30:00Z
settings round trip
tool ${EXPECTED_TMUTIL}
")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the application printed\n${output}\ninstead of\n${expected}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
