# Tests of the layer drawers: backgrounds, sprites, clip windows, colour math, mode 7.
hd_test(console_ppu_layers_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/layers_backgrounds_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/layers_sprites_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/layers_windows_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/layers_mode7_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/layers_frames_test.cpp
    LIBS
        console_ppu
        console_cpu
        console_apu
)
