# cmake -DFOLDER=<dir> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P EmbedFolder.cmake
# Embeds every file under FOLDER, whatever the front-end build named them
# (content-hashed assets, lazy chunks), through velmora_embed_files.
include(${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)
if(NOT EXISTS ${FOLDER}/index.html)
  message(FATAL_ERROR "the page build left no index.html in ${FOLDER}")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${FOLDER}/*)
list(SORT files)
velmora_embed_files(${OUTPUT} FUNCTION ${FUNCTION} BASE ${FOLDER} FILES ${files})
