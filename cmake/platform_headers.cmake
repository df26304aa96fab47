# What the code outside platform/ sees of it: the headers of the platform's
# own types that the system's code includes, and nothing of Qt, FFmpeg or
# TurboJPEG.
#
# The system's code finds the platform's public headers through a folder of
# headers that include them; the other headers of platform/ are private to
# the platform (the tests and the benchmark are given all of platform/).
# Qt's headers are out of reach, Qt being linked privately; FFmpeg's and
# TurboJPEG's sit in the compiler's own search path, so the system's code is
# given a folder, searched first, with a stand-in for each that stops the
# compilation and says why.

set(VINDRALO_PLATFORM_PUBLIC_HEADERS
  application/application.h application/file_type.h dialogs/dialogs.h files/folder_item.h media/effect.h
  media/movie.h media/picture.h media/pixels.h platform_init.h plugin_signatures.h runtime/class_entries.h
  runtime/classes.h runtime/delegate.h runtime/exceptions.h runtime/object.h runtime/plugins.h
  runtime/quit_signals.h runtime/runtime.h runtime/trace.h runtime/values.h runtime/variant.h ui/bevel_button.h
  ui/canvas.h ui/control.h ui/controls.h ui/instance_events.h ui/menu.h ui/progress_bar.h ui/property_block.h
  ui/static_text.h ui/text_field.h ui/text_style.h ui/timer.h ui/window.h)
set(VINDRALO_PLATFORM_PUBLIC ${CMAKE_BINARY_DIR}/platform-public)
foreach(header ${VINDRALO_PLATFORM_PUBLIC_HEADERS})
  file(CONFIGURE OUTPUT ${VINDRALO_PLATFORM_PUBLIC}/${header}
       CONTENT "#pragma once\n#include \"${CMAKE_SOURCE_DIR}/platform/${header}\"\n")
endforeach()

set(VINDRALO_FORBIDDEN_INCLUDES ${CMAKE_BINARY_DIR}/platform-only-headers)
find_path(VINDRALO_FFMPEG_INCLUDE_ROOT libavcodec/avcodec.h HINTS ${FFMPEG_INCLUDE_DIRS})
find_path(VINDRALO_TURBOJPEG_INCLUDE_ROOT turbojpeg.h HINTS ${TURBOJPEG_INCLUDE_DIRS})
if(NOT VINDRALO_FFMPEG_INCLUDE_ROOT OR NOT VINDRALO_TURBOJPEG_INCLUDE_ROOT)
  message(FATAL_ERROR "FFmpeg's or TurboJPEG's headers were not found")
endif()
file(GLOB forbidden RELATIVE ${VINDRALO_FFMPEG_INCLUDE_ROOT} ${VINDRALO_FFMPEG_INCLUDE_ROOT}/libav*/*.h
     ${VINDRALO_FFMPEG_INCLUDE_ROOT}/libsw*/*.h)
list(APPEND forbidden turbojpeg.h jpeglib.h)
foreach(header ${forbidden})
  file(CONFIGURE OUTPUT ${VINDRALO_FORBIDDEN_INCLUDES}/${header}
    CONTENT "#error \"${header}: only platform/ includes FFmpeg and TurboJPEG headers; use the platform's own types\"\n")
endforeach()

# The system's code gets the stand-ins.
function(vindralo_forbid_platform_headers target)
  target_include_directories(${target} BEFORE PRIVATE ${VINDRALO_FORBIDDEN_INCLUDES})
endfunction()

# The fence, proved: a source compiled as the system's code that includes a
# header of Qt, FFmpeg, TurboJPEG or a private one of the platform stops,
# for the reason expected. Each probe is a target built only by its test.
function(vindralo_fence_tests)
  foreach(probe "Qt|QtCore/QObject|QtCore/QObject: No such file"
                "FFmpeg|libavcodec/avcodec.h|only platform/ includes FFmpeg"
                "TurboJPEG|turbojpeg.h|only platform/ includes FFmpeg and TurboJPEG"
                "PrivatePlatformHeader|files/write_pool.h|files/write_pool.h: No such file")
    string(REPLACE "|" ";" probe "${probe}")
    list(GET probe 0 name)
    list(GET probe 1 header)
    list(GET probe 2 reason)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fence/${name}.cpp CONTENT "#include \"${header}\"\n")
    add_library(fence_${name} OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/fence/${name}.cpp)
    target_link_libraries(fence_${name} PRIVATE vindralo_system)
    vindralo_forbid_platform_headers(fence_${name})
    add_test(NAME PlatformHeaders.${name}DoesNotCompileOutsidePlatform
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target fence_${name})
    set_tests_properties(PlatformHeaders.${name}DoesNotCompileOutsidePlatform PROPERTIES
                         PASS_REGULAR_EXPRESSION "${reason}" RESOURCE_LOCK build_tree)
  endforeach()
endfunction()
