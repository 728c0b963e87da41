# Include roots that expose only what a target may use.
#
# The sources live side by side under src/, so adding src/ itself to a target's
# include path would let any file reach any other folder's headers, engine
# internals included. Instead each target gets a root of its own in the build
# tree, holding links to just its own folders; a target sees another target's
# headers only by linking it (the roots travel as PUBLIC include directories).

# orbisk_include_root(<target> <prefix> <folder>...): a root in which each
# src/<folder> appears as <prefix><last part of folder>.
function(orbisk_include_root target prefix)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root}/${prefix})
  foreach(folder IN LISTS ARGN)
    get_filename_component(leaf ${folder} NAME)
    set(link ${root}/${prefix}${leaf})
    set(target_folder ${PROJECT_SOURCE_DIR}/src/${folder})
    set(current "")
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
    endif()
    # A build folder reused after the sources moved gets its links renewed.
    if(NOT current STREQUAL target_folder)
      file(REMOVE ${link})
      file(CREATE_LINK ${target_folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
