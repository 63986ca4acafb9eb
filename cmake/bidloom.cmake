include(GoogleTest)

# Compiler settings shared by every target of the project.
function(bidloom_target_settings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /utf-8)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wpedantic)
        if(BIDLOOM_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

# bidloom_headers(TARGET FOLDER [HEADERS a.hpp ...])
# Lets TARGET, and whatever links it, include the headers of FOLDER (those named, or every .hpp
# directly in it) as "FOLDER/name.hpp", and nothing else of the tree. Each target's include path is a
# folder of its own in the build tree that holds links to just its headers, so that an include from
# a layer that the target does not link fails to compile.
function(bidloom_headers target folder)
    cmake_parse_arguments(H "" "" "HEADERS" ${ARGN})
    set(source ${PROJECT_SOURCE_DIR}/${folder})
    if(NOT H_HEADERS)
        file(GLOB H_HEADERS RELATIVE ${source} CONFIGURE_DEPENDS ${source}/*.hpp)
    endif()
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root}/${folder})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS H_HEADERS)
        file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    elseif(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# bidloom_library(NAME FOLDER [INTERFACE] [SOURCES a.cpp ...] [HEADERS a.hpp ...] [DEPENDS lib ...])
# A library of one folder: its sources, its headers (every .hpp of FOLDER unless named), and the
# libraries its headers and sources may use, which are all that it can include.
function(bidloom_library name folder)
    cmake_parse_arguments(L "INTERFACE" "" "SOURCES;HEADERS;DEPENDS" ${ARGN})
    if(L_INTERFACE)
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${L_DEPENDS})
    else()
        add_library(${name} STATIC ${L_SOURCES})
        bidloom_target_settings(${name})
        target_link_libraries(${name} PUBLIC ${L_DEPENDS})
    endif()
    bidloom_headers(${name} ${folder} HEADERS ${L_HEADERS})
endfunction()

if(BIDLOOM_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The version of the programs, the packages and the resources, from the project's version.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
    ${CMAKE_BINARY_DIR}/include/bidloom_version/bidloom_version.h @ONLY)
add_library(bidloom_version INTERFACE)
target_include_directories(bidloom_version INTERFACE ${CMAKE_BINARY_DIR}/include/bidloom_version)

# The test programs' own sources, and GoogleTest's, unoptimised: their code is mostly GoogleTest's
# macros, which take twice as long to build at -O1 and run no faster for it, while the programs and
# libraries under test keep the build's optimisation (and its sanitizers).
function(bidloom_test_optimisation name)
    if(NOT MSVC)
        target_compile_options(${name} PRIVATE -O0)
    endif()
endfunction()

# bidloom_add_test(NAME SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [DEFINITIONS d ...])
# A GoogleTest program, built only where BIDLOOM_TESTS is on. Natively every test case is its own
# ctest test; under Wine each program is one ctest test, since every start of a Windows process there
# costs a few hundred milliseconds. The program may include the headers of its own folder.
function(bidloom_add_test name)
    if(NOT BIDLOOM_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;DEFINITIONS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
    bidloom_target_settings(${name})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    bidloom_headers(${name} ${folder})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
    bidloom_test_optimisation(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # A test program's sources compiled as one: GoogleTest's headers, and <windows.h> or Qt's, are
    # read once a program instead of once a file. scripts/tidy reads them through the same unity
    # source, and reports a finding at its line in the test source.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
        if(T_LABELS)
            set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
        endif()
    else()
        gtest_discover_tests(${name}
            WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
