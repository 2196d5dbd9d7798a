# Builds the Windows installer (tamrivo.wxs, with wixl) from the release's files, staged by the
# build's own install rules: the installer installs exactly what the zip holds.
# Usage: cmake -DBUILD_DIR=DIR [-DMSI=FILE -DVERSION=X.Y.Z] -P make_msi.cmake
# By default it makes the release's installer, named and numbered as CPack names the zip:
# DIR/Tamrivo-<version>-win64.msi. Tests give another file and a later version to build an
# upgrade of the same files.
cmake_minimum_required(VERSION 3.25)

include(${BUILD_DIR}/CPackConfig.cmake)
if(NOT DEFINED VERSION)
    set(VERSION ${CPACK_PACKAGE_VERSION})
endif()
if(NOT DEFINED MSI)
    set(MSI ${BUILD_DIR}/${CPACK_PACKAGE_FILE_NAME}.msi)
endif()
find_program(WIXL wixl REQUIRED)
find_program(MSIINFO msiinfo REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
set(source ${CMAKE_CURRENT_LIST_DIR}/tamrivo.wxs)
set(icon ${CMAKE_CURRENT_LIST_DIR}/../../assets/icon/tamrivo.ico)

set(stage ${MSI}.stage)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# Windows Installer tells products apart by their ProductCode and packages by their PackageCode.
# Random codes would make every build a different file; these are name-based UUIDs under the
# product's UpgradeCode instead: one ProductCode per version, and a PackageCode that changes with
# the version and with any byte of what the package holds, so that the same inputs give the same
# codes and different packages never share one.
file(READ ${source} wxs)
string(REGEX MATCH "UpgradeCode=\"([0-9a-fA-F-]+)\"" found "${wxs}")
set(upgrade_code ${CMAKE_MATCH_1})
if(NOT upgrade_code)
    message(FATAL_ERROR "no UpgradeCode in ${source}")
endif()
file(GLOB_RECURSE staged RELATIVE ${stage} ${stage}/*)
list(SORT staged)
set(inputs "")
foreach(file IN LISTS staged)
    file(SHA256 ${stage}/${file} hash)
    string(APPEND inputs "${file} ${hash}\n")
endforeach()
file(SHA256 ${source} wxs_hash)
file(SHA256 ${icon} icon_hash)
string(SHA256 inputs_hash "${inputs}${wxs_hash}\n${icon_hash}\n")
string(UUID product_code NAMESPACE ${upgrade_code} NAME "ProductCode ${VERSION}" TYPE SHA1 UPPER)
string(UUID package_code NAMESPACE ${upgrade_code} NAME "PackageCode ${VERSION} ${inputs_hash}" TYPE SHA1 UPPER)

# The cabinet stores each file's modification time, and wixl writes the time it runs as the
# package's creation and save times. Both become SOURCE_DATE_EPOCH, as in the zip: the caller's,
# or else the one the build found when it was configured. wixl has no option for its own time,
# so it runs on a clock stopped at that moment, in UTC, as the cabinet's times are local.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    set(epoch "${CPACK_TAMRIVO_SOURCE_DATE_EPOCH}")
endif()
set(stopped_clock "")
if(NOT epoch STREQUAL "")
    list(TRANSFORM staged PREPEND ${stage}/ OUTPUT_VARIABLE staged_paths)
    execute_process(COMMAND touch --no-dereference --date=@${epoch} ${staged_paths} COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP moment "%Y-%m-%d %H:%M:%S" UTC)
    find_program(FAKETIME faketime REQUIRED)
    set(stopped_clock ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f ${moment})
endif()

file(RELATIVE_PATH stage_from_source ${CMAKE_CURRENT_LIST_DIR} ${stage})
execute_process(COMMAND ${stopped_clock} ${WIXL} -a x64 -o ${MSI}
        -D Version=${VERSION}
        -D "Manufacturer=${CPACK_PACKAGE_VENDOR}"
        -D ProductCode=${product_code}
        -D StageDir=${stage_from_source}
        ${source}
    RESULT_VARIABLE status)
file(REMOVE_RECURSE ${stage})
if(NOT status EQUAL 0)
    file(REMOVE ${MSI})
    message(FATAL_ERROR "wixl failed (${status})")
endif()

# wixl gives every package a random PackageCode. msibuild sets ours; it writes the subject, author
# and template along with it, so they are read back and given again as wixl wrote them.
execute_process(COMMAND ${MSIINFO} suminfo ${MSI} OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
foreach(field Subject Author Template)
    string(REGEX MATCH "\n${field}: ([^\n]*)" found "\n${summary}")
    set(${field} "${CMAKE_MATCH_1}")
endforeach()
execute_process(COMMAND ${MSIBUILD} ${MSI} -s "${Subject}" "${Author}" "${Template}" "{${package_code}}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${MSI})
    message(FATAL_ERROR "msibuild could not set the PackageCode (${status})")
endif()
