# SPDX-License-Identifier: MIT
# Run by cpack before it packs. A .deb whose dependencies could not be worked out installs and
# then cannot start, and CPack makes one with no Depends at all, warning only, when dpkg-shlibdeps
# is missing; it stops here instead, saying what to install.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
    set(missing)
    foreach(tool file dpkg-shlibdeps)
        find_program(tamrivo_${tool}_program ${tool})
        if(NOT tamrivo_${tool}_program)
            list(APPEND missing ${tool})
        endif()
    endforeach()
    if(missing)
        list(JOIN missing " and " missing)
        message(FATAL_ERROR "The package's dependencies cannot be worked out without ${missing} "
                            "(Debian's file and dpkg-dev: scripts/install-deps --tests installs them).")
    endif()
endif()
