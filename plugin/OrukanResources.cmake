# The editor's artwork and typefaces, compiled into the plug-in as byte arrays (BinaryData.h).
# The images are our own and live in resources/; the fonts are the published files installed by
# tools/setup-dependencies.sh and are copied into the build tree under the names the editor uses.

set(ORUKAN_NPM_FONTS "${PROJECT_SOURCE_DIR}/node_modules/@expo-google-fonts")
set(ORUKAN_FONT_SOURCES
    "${ORUKAN_NPM_FONTS}/barlow-semi-condensed/500Medium/BarlowSemiCondensed_500Medium.ttf=BarlowSemiCondensed-Medium.ttf"
    "${ORUKAN_NPM_FONTS}/barlow-semi-condensed/600SemiBold/BarlowSemiCondensed_600SemiBold.ttf=BarlowSemiCondensed-SemiBold.ttf"
    "${ORUKAN_NPM_FONTS}/barlow/400Regular/Barlow_400Regular.ttf=Barlow-Regular.ttf"
    "/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf=DSEG7Classic-Bold.ttf")

set(ORUKAN_FONT_DIR "${CMAKE_BINARY_DIR}/fonts")
set(ORUKAN_FONT_FILES)

foreach(entry IN LISTS ORUKAN_FONT_SOURCES)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 source)
    list(GET pair 1 name)

    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "Missing font ${source}: run tools/setup-dependencies.sh first.")
    endif()

    configure_file("${source}" "${ORUKAN_FONT_DIR}/${name}" COPYONLY)
    list(APPEND ORUKAN_FONT_FILES "${ORUKAN_FONT_DIR}/${name}")
endforeach()

file(GLOB ORUKAN_IMAGE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*.png")

juce_add_binary_data(OrukanBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${ORUKAN_IMAGE_FILES} ${ORUKAN_FONT_FILES})
