# The tools' libraries, one a folder of tools/, each named for what it holds:
#   formats       the file writers (PCX, PNG, R3D, XM; one whole-file writer under them), frame
#                 folders, XM pattern editing, sync cue files
#   command_line  the tools' command-line convention (--help, --version, a bad option), the
#                 option table of the player, runner and recorder, the parsers of their values
#                 and the show's times as they are written (m:ss.sss)
#   headless      one run of the presentation on the virtual machine: the options every run
#                 takes, the frame range, the frame hash, the show's length, the stop signals,
#                 the queue of frames handed to a second thread, the later part of a long run
#                 in a second process
#   recording     a recording: its options, ffmpeg, PNG folders and the sound, the progress line
#   sync_plan     a song played row by row, the show's scenes followed through it, its chart
# Each leans only on those above it: recording on headless and formats, headless on
# command_line, sync_plan on formats and command_line.
# Included by the native build and the web build; GREYTIDE_ZLIB names zlib's target there.
foreach(lib formats command_line headless recording sync_plan)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/${lib}/*.cpp)
  add_library(greytide_${lib} STATIC ${sources})
  target_include_directories(greytide_${lib} PUBLIC ${CMAKE_SOURCE_DIR})
endforeach()
target_link_libraries(greytide_formats PUBLIC greytide_presentation ${GREYTIDE_ZLIB})
target_link_libraries(greytide_command_line PUBLIC greytide_platform)
target_compile_definitions(greytide_command_line PRIVATE GREYTIDE_VERSION="${PROJECT_VERSION}")
target_link_libraries(greytide_headless PUBLIC greytide_presentation greytide_command_line)
target_link_libraries(greytide_recording PUBLIC greytide_headless greytide_formats)
target_link_libraries(greytide_sync_plan PUBLIC greytide_presentation greytide_formats
  greytide_command_line)

# What each program of programs/ links besides the presentation.
set(GREYTIDE_TOOL_LIBRARIES_greytide-assets greytide_command_line greytide_formats)
set(GREYTIDE_TOOL_LIBRARIES_greytide-syncs greytide_command_line greytide_formats
    greytide_sync_plan)
set(GREYTIDE_TOOL_LIBRARIES_greytide-virtual greytide_headless greytide_formats)
set(GREYTIDE_TOOL_LIBRARIES_greytide-capture greytide_headless greytide_recording)
# Tests and benchmarks reach into all of them.
set(GREYTIDE_TOOL_LIBRARIES greytide_formats greytide_command_line greytide_headless
    greytide_recording greytide_sync_plan)
