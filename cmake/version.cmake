# The forms of the version that the program and the packages show, all made from the project's
# one VERSION (the examples are for a version 2.5.0.1):
#   TAMRIVO_VERSION_TEXT     what a player reads: major and minor, the minor in two digits, "2.05"
#   TAMRIVO_VERSION_NUMBERS  the four numbers of the Windows version resource, "2,5,0,1"
#   TAMRIVO_RELEASE_VERSION  the three numbers of the Windows zip and installer, "2.5.0"
# and the Debian package takes PROJECT_VERSION as it is written. tamrivo_version.h carries the
# first two to the program and its Windows resource.
foreach(part MAJOR MINOR PATCH TWEAK)
    set(${part} ${PROJECT_VERSION_${part}})
    if("${${part}}" STREQUAL "")
        set(${part} 0)
    endif()
    # Windows keeps each number in 16 bits.
    if(${part} GREATER 65535)
        message(FATAL_ERROR "Version ${PROJECT_VERSION}: Windows takes numbers up to 65535 only")
    endif()
endforeach()
if(MINOR LESS 10)
    set(TAMRIVO_VERSION_TEXT ${MAJOR}.0${MINOR})
else()
    set(TAMRIVO_VERSION_TEXT ${MAJOR}.${MINOR})
endif()
set(TAMRIVO_VERSION_NUMBERS ${MAJOR},${MINOR},${PATCH},${TWEAK})
set(TAMRIVO_RELEASE_VERSION ${MAJOR}.${MINOR}.${PATCH})
unset(MAJOR)
unset(MINOR)
unset(PATCH)
unset(TWEAK)

set(TAMRIVO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tamrivo_version.h.in ${TAMRIVO_GENERATED_DIR}/tamrivo_version.h @ONLY)
add_library(tamrivo_version INTERFACE)
target_include_directories(tamrivo_version INTERFACE ${TAMRIVO_GENERATED_DIR})
