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

# The core folders use only the folders before them (ORBISK_CORE_FOLDERS, lowest
# first); their rules never Qt Widgets, FFmpeg or the engine's internals, and
# never any widgets.
set(folders_above ${ORBISK_CORE_FOLDERS})
foreach(folder IN LISTS ORBISK_CORE_FOLDERS)
  list(REMOVE_AT folders_above 0)
  set(above_patterns)
  foreach(upper IN LISTS folders_above)
    list(APPEND above_patterns "^orbisk_${upper}(_widgets)?$")
  endforeach()
  orbisk_forbid_links(orbisk_${folder} "Widgets" "_widgets$" "FFMPEG" "avcodec" "avformat" "^orbisk_engine$"
    "orbisk_engine_(ffmpeg|options|transcode|batch|decoder)" ${above_patterns})
  if(TARGET orbisk_${folder}_widgets)
    orbisk_forbid_links(orbisk_${folder}_widgets "FFMPEG" "^orbisk_engine$"
      "orbisk_engine_(ffmpeg|options|transcode|batch|decoder)" ${above_patterns})
  endif()
endforeach()
orbisk_forbid_links(orbisk_engine_api "Qt" "FFMPEG" "orbisk_engine_")
string(JOIN "|" core_folders_pattern ${ORBISK_CORE_FOLDERS})
# The engine's parts use only the parts below them:
#   api < ffmpeg < options < transcode < batch;  ffmpeg < decoder;  batch, decoder < orbisk_engine (the entry)
foreach(part ffmpeg options transcode batch decoder)
  orbisk_forbid_links(orbisk_engine_${part} "Qt" "^orbisk_(core|widgets)$" "^orbisk_(${core_folders_pattern})" "^orbisk_engine$")
endforeach()
orbisk_forbid_links(orbisk_engine_ffmpeg "orbisk_engine_(options|transcode|batch|decoder)")
orbisk_forbid_links(orbisk_engine_options "orbisk_engine_(transcode|batch|decoder)")
orbisk_forbid_links(orbisk_engine_transcode "orbisk_engine_(batch|decoder)")
orbisk_forbid_links(orbisk_engine_batch "orbisk_engine_decoder")
orbisk_forbid_links(orbisk_engine_decoder "orbisk_engine_(options|transcode|batch)")
orbisk_forbid_links(orbisk_engine "Qt")
# The command line works without a window, and reaches the engine only through its api.
orbisk_forbid_links(orbisk-convert "Widgets" "_?widgets$" "^orbisk_engine$" "orbisk_engine_(ffmpeg|options|transcode|batch|decoder)")
