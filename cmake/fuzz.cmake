# libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer (clang; the linux-fuzz
# preset). Every library of the tree is instrumented for coverage, so that the fuzzer sees into the
# code it drives. Each fuzz/ folder beside the code it fuzzes adds its targets with
# bidloom_add_fuzz_target; each target is also a ctest test (label "fuzz") that runs it briefly.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with the linux-fuzz preset")
endif()

# Line tables only, which is all that a finding's stack needs: full debugging information makes the
# build a quarter slower.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -gline-tables-only)
add_link_options(-fsanitize=address,undefined)

# Builds every fuzz target.
add_custom_target(bidloom_fuzz)

# bidloom_add_fuzz_target(NAME SOURCES a.cpp ... LIBS lib ...)
# Seeds come from corpus/NAME beside the target's sources; what the fuzzer learns goes to
# <build>/fuzz/corpus/NAME, and an input that fails lands in <build>/fuzz/findings/.
function(bidloom_add_fuzz_target name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    bidloom_target_settings(${name})
    target_link_libraries(${name} PRIVATE ${F_LIBS} bidloom_fuzz_check)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(bidloom_fuzz ${name})

    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    set(learnt ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
    set(findings ${CMAKE_BINARY_DIR}/fuzz/findings)
    file(MAKE_DIRECTORY ${learnt} ${findings})
    set_property(GLOBAL APPEND PROPERTY bidloom_fuzz_targets "${name} ${seeds}")
    # BIDLOOM_FUZZ_SECONDS in the environment says how long (5 seconds unless set).
    add_test(NAME ${name}
        COMMAND sh -c "exec \"$0\" -max_total_time=\${BIDLOOM_FUZZ_SECONDS:-5} \"$@\""
                $<TARGET_FILE:${name}> -print_final_stats=1 -artifact_prefix=${findings}/${name}-
                ${learnt} ${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

# Called at the end of the root list, once every library exists.
# scripts/fuzz finds the targets and their seeds in <build>/fuzz/targets.txt.
function(bidloom_add_fuzz_folders)
    foreach(folder text app platform/codepage cli)
        if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/fuzz/CMakeLists.txt)
            add_subdirectory(${PROJECT_SOURCE_DIR}/${folder}/fuzz ${CMAKE_BINARY_DIR}/fuzz-targets/${folder})
        endif()
    endforeach()
    get_property(targets GLOBAL PROPERTY bidloom_fuzz_targets)
    list(JOIN targets "\n" lines)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${lines}\n")
endfunction()
