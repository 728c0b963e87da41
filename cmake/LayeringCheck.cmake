# Fails the configure step when a layer links something it must not.
function(orbisk_forbid_links target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    foreach(pattern IN LISTS ARGN)
      if(lib MATCHES "${pattern}")
        message(FATAL_ERROR "${target} must not link ${lib}")
      endif()
    endforeach()
  endforeach()
endfunction()

orbisk_forbid_links(orbisk_core "Widgets" "FFMPEG" "avcodec" "avformat")
orbisk_forbid_links(orbisk_engine "Qt")
orbisk_forbid_links(orbisk_engine_api "Qt" "FFMPEG")
# A --raw run of the tool maps no Qt: its catalogue mode is a module of its own.
orbisk_forbid_links(orbisk-convert "Qt" "orbisk_core")
orbisk_forbid_links(orbisk_convert_raw "Qt" "orbisk_core")
