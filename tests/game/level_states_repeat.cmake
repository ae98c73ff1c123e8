# Makes each demo cartridge's level-start state again and compares it with the built one.
#   cmake -DMAKE_LEVEL_STATE=tool -DCART_DIR=dir -DWORK_DIR=dir -P level_states_repeat.cmake
foreach(game quovels tovik)
    set(again ${WORK_DIR}/${game}_level_again.vqk)
    execute_process(COMMAND ${MAKE_LEVEL_STATE} ${CART_DIR}/${game}.rom ${again}
        RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR "${game}: the level-start state was not made (${made})")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${again}
        ${CART_DIR}/${game}_level.vqk RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${game}: a second level-start state differs from the built one")
    endif()
    file(REMOVE ${again})
endforeach()
