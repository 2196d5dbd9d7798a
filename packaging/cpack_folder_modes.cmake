# SPDX-License-Identifier: MIT
# Run by cpack once the files are staged, before it packs them. The folders that staging made
# follow the umask of whoever runs cpack (CMake's mkdir does not undo it): under umask 077 the
# package would install folders no player could read, and two builds would differ. Every
# folder is 0755 in the packages; the files keep the modes that install gave them.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
