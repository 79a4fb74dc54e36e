# A test of its own: the real reflection files that many tests read are there. Without them
# those tests skip, and this one fails, so that a passing test command means they ran.
# Set DRAVELKORN_WITHOUT_REALDATA=1 in the environment to accept the skips knowingly.
if(NOT EXISTS "${REALDATA_DIR}/SOURCES.md")
  if("$ENV{DRAVELKORN_WITHOUT_REALDATA}" STREQUAL "1")
    message(STATUS "real data missing at ${REALDATA_DIR}; accepted (DRAVELKORN_WITHOUT_REALDATA=1)")
  else()
    message(FATAL_ERROR
      "the real reflection files are missing: ${REALDATA_DIR} holds no SOURCES.md, so every "
      "test that reads them skipped. Put the folder there (a link to the shared real data), "
      "or set DRAVELKORN_WITHOUT_REALDATA=1 to run without them.")
  endif()
endif()
