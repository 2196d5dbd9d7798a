# How a test program joins the suite: built with our code flags, its GoogleTest cases listed one
# by one for CTest, each with a label that says what kind of test it is (ctest -L LABEL runs
# those) and a time limit of its own, so that a run without the presets (ctest -R in the build
# folder) is bounded too.
include(GoogleTest)

# Seconds a test may run unless it says otherwise, and a program may take to list its cases;
# under Wine everything starts slower, the more so on a busy machine.
if(CMAKE_CROSSCOMPILING)
    set(TAMRIVO_TEST_TIMEOUT 300)
    set(TAMRIVO_DISCOVERY_TIMEOUT 180)
else()
    set(TAMRIVO_TEST_TIMEOUT 120)
    set(TAMRIVO_DISCOVERY_TIMEOUT 60)
endif()

# tamrivo_add_test(TARGET SOURCES file... LABEL label [LIBRARIES library...]
#                  [ENVIRONMENT VAR=value] [TIMEOUT seconds] [OFFSCREEN] [NO_DISCOVERY])
# OFFSCREEN: the program shows its windows on Qt's offscreen platform. A static Qt (the Windows
# build's) links only the default platform plugin into a program, so this one is added; without
# it Qt would stop at a message box.
# NO_DISCOVERY: the program is no GoogleTest program, or is listed in several ways
# (tamrivo_discover_tests) or run by a command (tamrivo_add_command_test).
function(tamrivo_add_test target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "OFFSCREEN;NO_DISCOVERY" "LABEL;TIMEOUT;ENVIRONMENT" "SOURCES;LIBRARIES")
    if(NOT arg_SOURCES)
        message(FATAL_ERROR "tamrivo_add_test(${target}): no SOURCES")
    endif()
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} tamrivo_code_flags)
    if(arg_OFFSCREEN AND WIN32)
        qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    endif()
    if(arg_NO_DISCOVERY)
        return()
    endif()
    set(passed)
    foreach(option LABEL TIMEOUT ENVIRONMENT)
        if(DEFINED arg_${option})
            list(APPEND passed ${option} ${arg_${option}})
        endif()
    endforeach()
    tamrivo_discover_tests(${target} ${passed})
endfunction()

# tamrivo_discover_tests(TARGET LABEL label [ENVIRONMENT VAR=value] [TIMEOUT seconds]
#                        [FILTER pattern] [SUFFIX text] [RESOURCE_LOCK name])
# Lists the program's cases, or those that FILTER matches, with SUFFIX after each name; cases
# that share a RESOURCE_LOCK never run at the same time.
function(tamrivo_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;ENVIRONMENT;FILTER;SUFFIX;RESOURCE_LOCK" "")
    tamrivo_test_properties(${target} properties)
    if(DEFINED arg_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${arg_RESOURCE_LOCK})
    endif()
    set(listing DISCOVERY_TIMEOUT ${TAMRIVO_DISCOVERY_TIMEOUT})
    if(DEFINED arg_FILTER)
        list(APPEND listing TEST_FILTER ${arg_FILTER})
    endif()
    if(DEFINED arg_SUFFIX)
        list(APPEND listing TEST_SUFFIX ${arg_SUFFIX})
    endif()
    gtest_discover_tests(${target} ${listing} PROPERTIES ${properties})
endfunction()

# tamrivo_add_command_test(NAME COMMAND command... LABEL label [TIMEOUT seconds]
#                          [ENVIRONMENT VAR=value] [PROPERTIES property value...])
# A test that is a command rather than a GoogleTest case: a script, or a plain program.
function(tamrivo_add_command_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;ENVIRONMENT" "COMMAND;PROPERTIES")
    tamrivo_test_properties(${name} properties)
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES ${properties} ${arg_PROPERTIES})
endfunction()

# The properties every test carries, from the caller's parsed LABEL, TIMEOUT and ENVIRONMENT.
macro(tamrivo_test_properties what out)
    if(NOT arg_LABEL)
        message(FATAL_ERROR "${what}: say which LABEL its tests carry")
    endif()
    if(NOT DEFINED arg_TIMEOUT)
        set(arg_TIMEOUT ${TAMRIVO_TEST_TIMEOUT})
    endif()
    set(${out} LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT})
    if(DEFINED arg_ENVIRONMENT)
        list(APPEND ${out} ENVIRONMENT ${arg_ENVIRONMENT})
    endif()
endmacro()
