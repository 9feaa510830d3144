# Settings shared by the plug-in and by every program that compiles JUCE modules
# for the tests and benchmarks.

# Features the plug-in never uses; switching them off keeps the dependency list short.
set(ORUKAN_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    # Orukan is GPL-3.0-or-later, which allows the splash screen to be off.
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Image decoding: Debian's JUCE has its bundled libpng and libjpeg removed. On Linux it finds the
# system's through pkg-config; the Windows cross build links static ones built from Debian's
# sources by tools/build-mingw-deps.sh.
add_library(orukan_image_libraries INTERFACE)
if(WIN32)
    find_path(ORUKAN_PNG_INCLUDE png.h REQUIRED)
    find_library(ORUKAN_PNG_LIBRARY NAMES libpng16.a png16 REQUIRED)
    find_library(ORUKAN_JPEG_LIBRARY NAMES libjpeg.a jpeg REQUIRED)
    find_library(ORUKAN_Z_LIBRARY NAMES libz.a z REQUIRED)
    target_include_directories(orukan_image_libraries SYSTEM INTERFACE "${ORUKAN_PNG_INCLUDE}")
    target_link_libraries(orukan_image_libraries INTERFACE
        "${ORUKAN_PNG_LIBRARY}" "${ORUKAN_JPEG_LIBRARY}" "${ORUKAN_Z_LIBRARY}")
    list(APPEND ORUKAN_JUCE_DEFINITIONS JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_JPEGLIB_CODE=0)
elseif(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(orukan_image_libraries INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# JUCE's recommended warnings on our own sources only; JUCE's headers are treated as system headers.
get_target_property(ORUKAN_WARNING_FLAGS juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)

function(orukan_own_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${ORUKAN_WARNING_FLAGS}")
endfunction()

function(orukan_juce_headers_as_system target)
    target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
endfunction()

# A static library holding the JUCE modules a test program or benchmark needs, compiled once and
# shared by everything linking it. JUCE's module targets carry their sources as interface
# sources, so they are linked privately and only the include paths and definitions are passed on.
function(orukan_add_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags)
    target_link_libraries(${target} PUBLIC orukan_image_libraries)
    target_compile_definitions(${target} PUBLIC ${ORUKAN_JUCE_DEFINITIONS} ${ARG_DEFINITIONS}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
    target_include_directories(${target} SYSTEM INTERFACE
        "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
    target_compile_definitions(${target} INTERFACE
        "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
endfunction()

# Tests and benchmarks of the processor link the plug-in's shared-code library itself, so they
# exercise the shipped code; they compile with the same include paths and definitions. These are
# not exported from the shared-code target, since JUCE's wrapper targets define their own.
function(orukan_link_shared_code target)
    target_link_libraries(${target} PRIVATE Orukan)
    target_include_directories(${target} SYSTEM PRIVATE "$<TARGET_PROPERTY:Orukan,INCLUDE_DIRECTORIES>")
    target_compile_definitions(${target} PRIVATE "$<TARGET_PROPERTY:Orukan,COMPILE_DEFINITIONS>")
endfunction()
