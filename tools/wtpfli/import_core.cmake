# The import's sources without libav: fitting's geometry, ticks, scenes, palettes, remapping.
# wtpfli and the page's importer (tools/wtpfli_web) build the same list.
set(WTP1_IMPORT_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/clip_encoder.cpp ${CMAKE_CURRENT_LIST_DIR}/import_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/import_timing.cpp ${CMAKE_CURRENT_LIST_DIR}/import_palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/import_remap.cpp ${CMAKE_CURRENT_LIST_DIR}/scene_palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spill_file.cpp ${CMAKE_CURRENT_LIST_DIR}/compact_pictures.cpp)
# The per-pixel loops of the import: unrolled and vectorised they take half the time.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/import_remap.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/compact_pictures.cpp PROPERTIES COMPILE_OPTIONS -O3)
