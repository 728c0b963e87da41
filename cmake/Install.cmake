# What `cmake --install build --prefix P` puts where:
#   P/bin/orbisk, P/bin/orbisk-convert
#   P/lib/orbisk/LibAV/liborbisk-engine.so      the engine module
#   P/share/orbisk/Languages/                   Lug.idx, each .isl and flag
#   P/share/applications/<id>.desktop, P/share/metainfo/<id>.metainfo.xml,
#   P/share/icons/hicolor/{48x48,128x128,256x256,scalable}/apps/<id>.{png,svg},
#   P/share/man/man1/orbisk-convert.1
# The installed program finds its engine and languages relative to its own
# folder (../lib/orbisk/LibAV, ../share/orbisk/Languages), so the program's
# folders are fixed rather than taken from the GNUInstallDirs settings.
include(GNUInstallDirs)

foreach(setting BINDIR DATADIR)
  set(expected bin)
  if(setting STREQUAL "DATADIR")
    set(expected share)
  endif()
  if(NOT CMAKE_INSTALL_${setting} STREQUAL expected)
    message(FATAL_ERROR "CMAKE_INSTALL_${setting} must stay \"${expected}\": the installed program finds "
      "its engine module and languages relative to bin/ (../lib/orbisk, ../share/orbisk)")
  endif()
endforeach()

# The application's id names the desktop entry, the metainfo file and the
# icons; the window class is what the desktop matches windows to the entry by.
# main.cpp gets both from here, so the window and the entry always agree.
set(ORBISK_APP_ID io.github.orbisk.VideoConverter)
set(ORBISK_WM_CLASS orbisk)
target_compile_definitions(orbisk PRIVATE
  ORBISK_APPLICATION_NAME="${ORBISK_WM_CLASS}" ORBISK_DESKTOP_FILE_NAME="${ORBISK_APP_ID}")

set(ORBISK_INSTALL_LIBAVDIR lib/orbisk/LibAV)
set(ORBISK_INSTALL_LANGUAGEDIR ${CMAKE_INSTALL_DATADIR}/orbisk/Languages)
set(ORBISK_INSTALL_DATA ${CMAKE_BINARY_DIR}/install-data)

# The desktop entry offers the program for the video files the Add dialog
# shows: its extensions are read from tasks/TaskFiles.cpp, and each one's type
# in the shared MIME database comes from this table ("-": the database knows
# none). A new extension there stops the configure step until it is listed here.
set(ORBISK_VIDEO_MIME_TYPES
  3GP=video/3gpp ASF=application/vnd.ms-asf AVI=video/x-msvideo AVM=- AVS=- DAT=-
  FLV=video/x-flv MKV=video/x-matroska MOV=video/quicktime MP4=video/mp4
  MPEG=video/mpeg MPG=video/mpeg NSV=video/x-nsv OGM=video/x-ogm+ogg
  RM=application/vnd.rn-realmedia RMVB=application/vnd.rn-realmedia TP=- TS=video/mp2t
  VOB=video/mpeg WMV=video/x-ms-wmv)

set(task_files_source ${CMAKE_SOURCE_DIR}/src/tasks/TaskFiles.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${task_files_source})
file(READ ${task_files_source} task_files_text)
string(REGEX MATCH "kVideoExtensions =([ \n]|\"[^\"]*\")+;" video_list "${task_files_text}")
string(REGEX MATCHALL "\\*\\.[A-Z0-9]+" video_patterns "${video_list}")
if(NOT video_patterns)
  message(FATAL_ERROR "no video extensions found in ${task_files_source} (kVideoExtensions)")
endif()
set(mime_types)
set(unused_entries ${ORBISK_VIDEO_MIME_TYPES})
foreach(pattern IN LISTS video_patterns)
  string(SUBSTRING "${pattern}" 2 -1 extension)
  set(entry ${ORBISK_VIDEO_MIME_TYPES})
  list(FILTER entry INCLUDE REGEX "^${extension}=")
  if(NOT entry)
    message(FATAL_ERROR "the Add dialog's extension ${extension} has no entry in ORBISK_VIDEO_MIME_TYPES "
      "(cmake/Install.cmake): look up its type in the shared MIME database, or write ${extension}=-")
  endif()
  list(REMOVE_ITEM unused_entries ${entry})
  string(REGEX REPLACE "^[^=]*=" "" type "${entry}")
  if(NOT type STREQUAL "-")
    list(APPEND mime_types ${type})
  endif()
endforeach()
if(unused_entries)
  message(FATAL_ERROR "ORBISK_VIDEO_MIME_TYPES (cmake/Install.cmake) lists extensions the Add dialog "
    "does not show: ${unused_entries}")
endif()
list(REMOVE_DUPLICATES mime_types)
list(JOIN mime_types ";" ORBISK_DESKTOP_MIME_TYPES)
string(APPEND ORBISK_DESKTOP_MIME_TYPES ";")

set(ORBISK_DESKTOP_ENTRY ${ORBISK_INSTALL_DATA}/${ORBISK_APP_ID}.desktop)
configure_file(${CMAKE_SOURCE_DIR}/data/${ORBISK_APP_ID}.desktop.in ${ORBISK_DESKTOP_ENTRY} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/${ORBISK_APP_ID}.metainfo.xml.in
  ${ORBISK_INSTALL_DATA}/${ORBISK_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/orbisk-convert.1.in ${ORBISK_INSTALL_DATA}/orbisk-convert.1 @ONLY)

# The icon is drawn once, as SVG; the theme's fixed sizes are rendered from it.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the program's icons: install the Debian package "
    "librsvg2-bin (scripts/setup does)")
endif()
set(icon_source ${CMAKE_SOURCE_DIR}/data/icons/${ORBISK_APP_ID}.svg)
set(icon_pictures)
foreach(size 48 128 256)
  set(picture ${ORBISK_INSTALL_DATA}/icons/${size}x${size}/${ORBISK_APP_ID}.png)
  add_custom_command(OUTPUT ${picture}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORBISK_INSTALL_DATA}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${picture}.part ${icon_source}
    COMMAND ${CMAKE_COMMAND} -E rename ${picture}.part ${picture}
    DEPENDS ${icon_source}
    COMMENT "Icon ${size}x${size}"
    VERBATIM)
  list(APPEND icon_pictures ${picture})
  install(FILES ${picture} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(orbisk-icons ALL DEPENDS ${icon_pictures})

# Qt and FFmpeg come from the system's library folders and the engine module is
# loaded by its full path, so the installed files carry no run path at all.
set_target_properties(orbisk orbisk-convert orbisk-engine PROPERTIES INSTALL_RPATH "")
install(TARGETS orbisk orbisk-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS orbisk-engine LIBRARY DESTINATION ${ORBISK_INSTALL_LIBAVDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${ORBISK_LANGUAGE_FILES} DESTINATION ${ORBISK_INSTALL_LANGUAGEDIR})
install(FILES ${ORBISK_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORBISK_INSTALL_DATA}/${ORBISK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${icon_source} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ORBISK_INSTALL_DATA}/orbisk-convert.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
