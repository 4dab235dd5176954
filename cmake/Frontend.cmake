# The web front end in frontend/ is built with Node and npm; the build and the
# tests both need them.
find_program(VELMORA_NODE node)
find_program(VELMORA_NPM npm)
find_program(VELMORA_NPX npx)
if(NOT VELMORA_NODE OR NOT VELMORA_NPM OR NOT VELMORA_NPX)
  message(FATAL_ERROR "Node.js with npm is needed to build the page in frontend/ "
    "(node: ${VELMORA_NODE}, npm: ${VELMORA_NPM}); run scripts/install-deps.sh")
endif()
# Vite 7 needs Node 20.19 or newer.
execute_process(COMMAND ${VELMORA_NODE} --version OUTPUT_VARIABLE node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^v" "" node_version "${node_version}")
if(node_version VERSION_LESS 20.19)
  message(FATAL_ERROR "Node.js ${node_version} (${VELMORA_NODE}) is too old to build the page; 20.19 or newer is needed")
endif()

set(VELMORA_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/frontend)
set(VELMORA_NPM_STAMP ${CMAKE_BINARY_DIR}/frontend-packages.stamp)
set(npm_ci_command ${CMAKE_COMMAND} -DNPM=${VELMORA_NPM} -DFRONTEND=${VELMORA_FRONTEND_DIR}
  -DSTAMP=${VELMORA_NPM_STAMP} -P ${PROJECT_SOURCE_DIR}/cmake/NpmCi.cmake)

# Checked at every build (cheap); npm ci runs only when the packages changed.
add_custom_target(velmora_frontend_packages
  COMMAND ${npm_ci_command}
  BYPRODUCTS ${VELMORA_NPM_STAMP}
  COMMENT "Checking the page's packages"
  VERBATIM)

# The front end's type check and unit tests (Vitest), under the label "frontend".
function(velmora_frontend_tests)
  add_test(NAME frontend_packages COMMAND ${npm_ci_command})
  add_test(NAME frontend_typecheck COMMAND ${VELMORA_NPX} --no -- tsc -b
    WORKING_DIRECTORY ${VELMORA_FRONTEND_DIR})
  add_test(NAME frontend_unit COMMAND ${VELMORA_NPX} --no -- vitest run
    WORKING_DIRECTORY ${VELMORA_FRONTEND_DIR})
  set_tests_properties(frontend_packages PROPERTIES LABELS frontend TIMEOUT 600 FIXTURES_SETUP frontend_packages)
  set_tests_properties(frontend_typecheck frontend_unit PROPERTIES
    LABELS frontend FIXTURES_REQUIRED frontend_packages ENVIRONMENT "CI=1;NO_COLOR=1")
  # The jsdom suites take minutes of CPU; a loaded 2-core machine needs 12.
  set_tests_properties(frontend_typecheck PROPERTIES TIMEOUT 600)
  set_tests_properties(frontend_unit PROPERTIES TIMEOUT 1500)
endfunction()
