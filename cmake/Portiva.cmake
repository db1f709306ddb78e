# Shared build helpers: one way to declare a layer library and one way to declare a test.

# portiva_add_library(NAME SOURCES ... DEPENDS ...)
# A static library for one layer; its headers are included as "layer/Header.h".
function(portiva_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# portiva_add_test(NAME SOURCES ... DEPENDS ... [LABELS ...] [TIMEOUT s] [REALTIME] [SERVEUR])
# A Qt Test executable run by CTest, headless (offscreen platform), with the source folder known
# to it. REALTIME marks a test that runs on pseudo-terminals and wall-clock time: it gets the label
# `realtime`, so that `ctest -L realtime` runs those alone and `ctest -LE realtime` the others.
# SERVEUR runs the same executable a second time, as NAME_pg with the label `pg`, on the
# PostgreSQL test server (tests/pg): its main database is then on the server. Without PostgreSQL
# those runs are skipped and say why.
function(portiva_add_test name)
    cmake_parse_arguments(ARG "REALTIME;SERVEUR" "TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
    if(ARG_REALTIME)
        list(APPEND ARG_LABELS realtime)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test portiva_testsupport ${ARG_DEPENDS})
    target_compile_definitions(${name} PRIVATE
        PORTIVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        PORTIVA_APP_DIR="${PORTIVA_APP_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1")
    if(ARG_SERVEUR)
        add_test(NAME ${name}_pg
            COMMAND bash ${PROJECT_SOURCE_DIR}/tests/pg/lancer.sh
                    ${PORTIVA_PG_ADRESSE} "${PORTIVA_PG_RAISON}" $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_pg PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            LABELS "${ARG_LABELS};pg"
            FIXTURES_REQUIRED portiva_pg
            SKIP_RETURN_CODE 77
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1")
    endif()
endfunction()
