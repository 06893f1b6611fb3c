# Runs PROGRAM with a cache directory that does not exist yet (DIR, removed
# first and afterwards) and checks that its standard output is exactly the
# content of EXPECTED: what a program prints must not be mixed with anything
# of the library's. With STDERR_MATCHES, its standard error must match that
# regular expression (the library's messages, which show the cache was empty).
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${PROGRAM} ${DIR} RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(REMOVE_RECURSE ${DIR})
file(READ ${EXPECTED} expected)
if(DEFINED STDERR_MATCHES AND NOT err MATCHES "${STDERR_MATCHES}")
  message(FATAL_ERROR "standard error does not match ${STDERR_MATCHES}:\n${err}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${code}:\n${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output:\n${out}\nexpected:\n${expected}\nstandard error:\n${err}")
endif()
