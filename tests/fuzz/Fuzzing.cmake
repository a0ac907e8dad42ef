# Fuzz targets. Each is a libFuzzer program in the fuzz build (PLENMOR_FUZZ, with clang; see
# scripts/fuzz.sh), and in every other build a plain test that runs the target once on each input
# it keeps: its seeds, and every input that ever found a fault. A fault once fixed stays fixed in
# the GCC builds too.
#
# plenmor_add_fuzz_target(<name> CORPUS <folder> SOURCES <file>... LIBRARIES <target>...
#                         [OPTIONS <libFuzzer option>...])
# <folder> holds seeds/ and regressions/. OPTIONS are given to every run of the fuzzer (a longest
# input, a time limit per input).
if(PLENMOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz build needs clang and libFuzzer (scripts/fuzz.sh uses them)")
    endif()
    # Everything the fuzzers run is instrumented for coverage, the libraries they fuzz included.
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_custom_target(plenmor_fuzzers)
    # Each configuring writes the targets' settings afresh (the programs stay, for a campaign
    # may be running one).
    file(GLOB stale_settings ${PROJECT_BINARY_DIR}/fuzzers/*.conf)
    if(stale_settings)
        file(REMOVE ${stale_settings})
    endif()
else()
    add_library(plenmor_fuzz_replay OBJECT ${CMAKE_CURRENT_LIST_DIR}/ReplayMain.cpp)
    target_compile_features(plenmor_fuzz_replay PRIVATE cxx_std_20)
endif()

function(plenmor_add_fuzz_target name)
    cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "CORPUS" "SOURCES;LIBRARIES;OPTIONS")
    if(PLENMOR_FUZZ)
        set(program plenmor_${name}_fuzzer)
        add_executable(${program} ${FUZZ_SOURCES})
        target_link_options(${program} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${program} PRIVATE ${FUZZ_LIBRARIES})
        target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz)
        set_target_properties(${program} PROPERTIES
            RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers OUTPUT_NAME ${name})
        add_dependencies(plenmor_fuzzers ${program})
        # What scripts/fuzz.sh needs to run the target, as shell assignments.
        list(JOIN FUZZ_OPTIONS " " options)
        file(WRITE ${PROJECT_BINARY_DIR}/fuzzers/${name}.conf
            "corpus='${FUZZ_CORPUS}'\noptions='${options}'\n")
    else()
        set(program plenmor_${name}_replay)
        add_executable(${program} ${FUZZ_SOURCES} $<TARGET_OBJECTS:plenmor_fuzz_replay>)
        target_link_libraries(${program} PRIVATE ${FUZZ_LIBRARIES})
        target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz)
        add_test(NAME fuzz_replay.${name}
            COMMAND ${program} ${FUZZ_CORPUS}/seeds ${FUZZ_CORPUS}/regressions)
        set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT ${PLENMOR_PROGRAM_TEST_TIMEOUT})
    endif()
endfunction()
