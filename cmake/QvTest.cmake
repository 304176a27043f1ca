# qv_add_test(NAME SOURCES src... LIBS lib...)
# One QtTest executable registered with CTest. Every test gets its own data home
# through tests/support, and runs on the offscreen platform.
function(qv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test qv_test_support ${ARG_LIBS})
    target_precompile_headers(${name} REUSE_FROM qv_test_support)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_TEST_FAST_HASH=1"
        TIMEOUT 300)
endfunction()
