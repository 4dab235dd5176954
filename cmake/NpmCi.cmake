# cmake -DNPM=<npm> -DFRONTEND=<dir> -DSTAMP=<file> -P NpmCi.cmake
# Installs the front end's packages from its lock file when node_modules is
# missing or older than the lock file. STAMP holds the lock file's hash and
# changes only with it, so the page is rebuilt only when the packages changed.
set(lock ${FRONTEND}/package-lock.json)
set(installed ${FRONTEND}/node_modules/.package-lock.json)
if(NOT EXISTS ${installed} OR ${lock} IS_NEWER_THAN ${installed})
  message(STATUS "Installing the page's packages: npm ci in ${FRONTEND}")
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${FRONTEND} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${FRONTEND} (${status})")
  endif()
endif()
file(SHA256 ${lock} hash)
file(CONFIGURE OUTPUT ${STAMP} CONTENT "${hash}\n")
