# A build configured with another version carries that version, and no trace of the game's own,
# in every place that names one: the program (its main.cpp, compiled as the build compiles it),
# the Windows version resource, the .deb's control file, the AppStream data, the manual page,
# the changelog and the Windows readme.
# Usage: cmake -DSOURCE=DIR -DWORK=DIR -DGENERATOR=NAME -DCXX=COMPILER -DOWN_VERSION=...
#              -DOWN_RELEASE=... -DOWN_NUMBERS=... -DOWN_TEXT=... [-DWINDRES=PROGRAM] -P check_version.cmake
# The OWN_ values are the forms of the game's own version: its four numbers, the three of the
# Windows release, the resource's four with commas, and what a player reads.
cmake_minimum_required(VERSION 3.25)

# Every form of this version differs from every form of the game's own.
set(version 3.7.12.4)
set(text 3.07)
set(release 3.7.12)

# What went wrong, gathered so that one run names every place that is off.
function(fail message)
    set_property(GLOBAL APPEND PROPERTY failures "${message}")
endfunction()

# The forms of the game's own version, none of which may be left in this build.
set(own_forms ${OWN_VERSION} ${OWN_RELEASE} ${OWN_NUMBERS} ${OWN_TEXT})

# Hexadecimal of a text as UTF-8 and as UTF-16LE, the form QStringLiteral and the Windows resource
# keep it in.
function(hex_forms text narrow wide)
    string(HEX "${text}" hex)
    set(${narrow} ${hex} PARENT_SCOPE)
    string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
    set(${wide} ${hex} PARENT_SCOPE)
endfunction()

function(holds bytes text result)
    hex_forms("${text}" narrow wide)
    string(FIND "${bytes}" "${narrow}" at_narrow)
    string(FIND "${bytes}" "${wide}" at_wide)
    if(at_narrow EQUAL -1 AND at_wide EQUAL -1)
        set(${result} FALSE PARENT_SCOPE)
    else()
        set(${result} TRUE PARENT_SCOPE)
    endif()
endfunction()

# No form of the game's own version is left in a file.
function(expect_no_own_version file what)
    file(READ ${file} bytes HEX)
    foreach(form IN LISTS own_forms)
        holds("${bytes}" "${form}" found)
        if(found)
            fail("${what} still carries \"${form}\"")
        endif()
    endforeach()
endfunction()

# A file's bytes hold `wanted`, and no form of the game's own version.
function(expect_version file what wanted)
    file(READ ${file} bytes HEX)
    holds("${bytes}" "${wanted}" found)
    if(NOT found)
        fail("${what} does not carry \"${wanted}\"")
    endif()
    expect_no_own_version(${file} "${what}")
endfunction()

# A text file has a line that matches `pattern`, and no form of the game's own version.
function(expect_line file what pattern)
    file(STRINGS ${file} found REGEX "${pattern}")
    if(NOT found)
        fail("${what} has no line matching ${pattern}")
    endif()
    expect_no_own_version(${file} "${what}")
endfunction()

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${output}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
run("configuring with version ${version}" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DTAMRIVO_VERSION_OVERRIDE=${version}
    -DTAMRIVO_BUILD_TESTS=OFF -DTAMRIVO_BUILD_BENCH=OFF)

# The program's version string: main.cpp compiled with the build's own command, into a file of
# ours (the rest of the program is not built, to keep this quick).
file(READ ${WORK}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(main_command "")
foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file STREQUAL "${SOURCE}/startup/main.cpp")
        string(JSON main_command GET "${commands}" ${i} command)
        string(JSON main_directory GET "${commands}" ${i} directory)
    endif()
endforeach()
if(main_command STREQUAL "")
    message(FATAL_ERROR "the build has no compile command for startup/main.cpp")
endif()
string(REGEX REPLACE " -o [^ ]+" " -o ${WORK}/main.o" main_command "${main_command}")
separate_arguments(main_command UNIX_COMMAND "${main_command}")
run("compiling main.cpp" ${main_command} WORKING_DIRECTORY ${main_directory})
expect_version(${WORK}/main.o "the program's main.cpp" ${text})

# The exe's version information, compiled from the committed resource script as the Windows
# build compiles it: the numbers in the fixed block (little-endian words, most significant
# first in each half) and the two version strings.
if(WINDRES)
    run("compiling the Windows resource" ${WINDRES} --preprocessor=cpp -I ${SOURCE}/assets/icon
        -I ${WORK}/generated -O coff
        -i ${SOURCE}/packaging/windows/tamrivo.rc -o ${WORK}/tamrivo.res)
    file(READ ${WORK}/tamrivo.res resource HEX)
    # 3.7 and 12.4 as the DWORDs of VS_FIXEDFILEINFO: file version, then product version.
    set(fixed "bd04effe000001000700030004000c000700030004000c00")
    string(FIND "${resource}" "${fixed}" at)
    if(at EQUAL -1)
        fail("the Windows resource's numeric versions are not ${version}")
    endif()
    expect_version(${WORK}/tamrivo.res "the Windows resource" ${text})
else()
    message(STATUS "no windres here: the Windows resource is left to the tests under Wine")
endif()

# The .deb's control file. The package is made without the program's files: only its control
# data is looked at, and that comes from the configuration alone.
run("making the .deb" cpack --config ${WORK}/CPackConfig.cmake -G DEB -B ${WORK}/deb -D CPACK_INSTALL_CMAKE_PROJECTS=)
file(GLOB debs ${WORK}/deb/*.deb)
if(NOT debs MATCHES "/tamrivo_${version}_[a-z0-9]+\\.deb$")
    fail("the .deb is named ${debs}, not after ${version}")
endif()
execute_process(COMMAND dpkg-deb -f ${debs} OUTPUT_FILE ${WORK}/control COMMAND_ERROR_IS_FATAL ANY)
expect_line(${WORK}/control "the .deb's control file" "^Version: ${version}$")

set(made ${WORK}/packaging)
expect_line(${made}/org.tamrivo.Tamrivo.metainfo.xml "the AppStream data" "<release version=\"${text}\"")
expect_line(${made}/tamrivo.6 "the manual page" "^\\.TH TAMRIVO 6 .* \"Tamrivo ${text}\"")
expect_line(${made}/changelog "the changelog" "^tamrivo \\(${version}\\) ")
expect_line(${made}/readme.txt "the Windows readme" "^Tamrivo ${text}$")
expect_line(${made}/readme.txt "the Windows readme" "Tamrivo-${release}-win64\\.msi")
expect_line(${WORK}/generated/tamrivo_version.h "the version header" "\"${text}\"")

get_property(failures GLOBAL PROPERTY failures)
if(failures)
    list(JOIN failures "\n  " failures)
    message(FATAL_ERROR "With version ${version}:\n  ${failures}")
endif()
message(STATUS "version ${version} is in the program, the Windows resource, the .deb, the AppStream data, "
    "the manual page, the changelog and the Windows readme, and ${OWN_VERSION} in none")
