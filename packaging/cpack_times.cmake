# SPDX-License-Identifier: MIT
# Read by cpack before it packs. Every member of the .deb and the zip gets SOURCE_DATE_EPOCH as
# its time (CPack takes it from the environment): the caller's, or else the one found when the
# build was configured. A zip stores local times, so they are taken in UTC.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT CPACK_TAMRIVO_SOURCE_DATE_EPOCH STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TAMRIVO_SOURCE_DATE_EPOCH}")
endif()
set(ENV{TZ} UTC)
