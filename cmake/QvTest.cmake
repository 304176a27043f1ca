# qv_add_test(NAME [SERVER|SERVER_ONLY] SOURCES src... LIBS lib...)
# One QtTest executable registered with CTest. Every test gets its own data home
# through tests/support, and runs on the offscreen platform. With SERVER the same executable
# runs a second time as NAME_server (label "server"), its books on the throw-away PostgreSQL
# server that the fixture "pgserver" starts before and stops after. SERVER_ONLY registers only
# that run (what only a server has: several desks at once, sets moved there and back).
# Qt's test library defines the test's build folder for each target, so a precompiled
# header can only be shared by the tests of one folder: the first test of a folder builds
# it, the others reuse it.
function(qv_add_test name)
    cmake_parse_arguments(ARG "SERVER;SERVER_ONLY" "" "SOURCES;LIBS" ${ARGN})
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
    if(NOT ARG_SERVER_ONLY)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_TEST_FAST_HASH=1"
            TIMEOUT 300)
    endif()
    if((ARG_SERVER OR ARG_SERVER_ONLY) AND QV_SERVER_TESTS)
        qv_add_server_fixture()
        set(server_run ${name}_server)
        if(ARG_SERVER_ONLY)
            set(server_run ${name})
        endif()
        add_test(NAME ${server_run} COMMAND ${name})
        set_tests_properties(${server_run} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_TEST_FAST_HASH=1;QV_TEST_SERVER=${QV_TEST_SERVER_URL}"
            FIXTURES_REQUIRED pgserver
            LABELS server
            TIMEOUT 600)
    endif()
endfunction()

# The throw-away server of the tests: started once before the first test that needs it,
# stopped after the last. It listens only on a Unix socket in the build folder.
option(QV_SERVER_TESTS "Run the core's tests a second time on a throw-away PostgreSQL server" ON)
set(QV_TEST_SERVER_DIR ${CMAKE_BINARY_DIR}/pgtest)
set(QV_TEST_SERVER_URL "postgresql://postgres@/postgres?host=${QV_TEST_SERVER_DIR}&port=5432")
function(qv_add_server_fixture)
    get_property(done GLOBAL PROPERTY QV_SERVER_FIXTURE)
    if(done)
        return()
    endif()
    set_property(GLOBAL PROPERTY QV_SERVER_FIXTURE ON)
    add_test(NAME pg_server_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-test-server.sh start ${QV_TEST_SERVER_DIR})
    add_test(NAME pg_server_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-test-server.sh stop ${QV_TEST_SERVER_DIR})
    set_tests_properties(pg_server_start PROPERTIES FIXTURES_SETUP pgserver LABELS server TIMEOUT 120)
    set_tests_properties(pg_server_stop PROPERTIES FIXTURES_CLEANUP pgserver LABELS server TIMEOUT 120)
endfunction()
