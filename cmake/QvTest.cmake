# qv_add_test(NAME SOURCES src... LIBS lib...)
# One QtTest executable registered with CTest. Every test gets its own data home
# through tests/support, and runs on the offscreen platform.
# Qt's test library defines the test's build folder for each target, so a precompiled
# header can only be shared by the tests of one folder: the first test of a folder builds
# it, the others reuse it.
function(qv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test qv_test_support ${ARG_LIBS})
    get_property(pch_owner GLOBAL PROPERTY "QV_PCH_OWNER_${CMAKE_CURRENT_BINARY_DIR}")
    if(pch_owner)
        target_precompile_headers(${name} REUSE_FROM ${pch_owner})
    else()
        target_precompile_headers(${name} PRIVATE ${QV_PCH_HEADER})
        set_property(GLOBAL PROPERTY "QV_PCH_OWNER_${CMAKE_CURRENT_BINARY_DIR}" ${name})
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_TEST_FAST_HASH=1"
        TIMEOUT 300)
endfunction()
