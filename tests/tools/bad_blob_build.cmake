# A build given blob files that are not archives stops at the check with the reason.
#   cmake -DSOURCE=<repository> -DWORK=<scratch folder> -P bad_blob_build.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# 100 KB of bytes that no archive starts with.
string(REPEAT "0123456789abcdef" 6400 filler)
file(WRITE ${WORK}/not_an_archive.bin "${filler}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -DHD_TESTS=OFF
            -DHD_BLOB_1024=${WORK}/not_an_archive.bin -DHD_BLOB_1025=${WORK}/not_an_archive.bin
    RESULT_VARIABLE configured OUTPUT_QUIET ERROR_QUIET)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the scratch build did not configure")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target platform_blobs
    RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(built EQUAL 0)
    message(FATAL_ERROR "a build with blobs that are not archives succeeded")
endif()
set(expected "blob 1024 (${WORK}/not_an_archive.bin) is not a valid archive: its index runs past its end")
string(FIND "${out}${err}" "${expected}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the build failed without the reason:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})
