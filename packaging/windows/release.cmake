# The Windows release: a zip of the program, its readme and the licence (cpack -G ZIP), and an
# installer of the same files (the tamrivo_msi target, made with wixl).

# The committed readme has LF line ends; the released one is written for Windows tools.
set(release_readme ${CMAKE_CURRENT_BINARY_DIR}/windows/readme.txt)
add_custom_command(OUTPUT ${release_readme}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_BINARY_DIR}/readme.txt -DOUTPUT=${release_readme}
        -P ${CMAKE_CURRENT_LIST_DIR}/windows_text.cmake
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/readme.txt ${CMAKE_CURRENT_LIST_DIR}/windows_text.cmake
    VERBATIM)
add_custom_target(tamrivo_release_readme ALL DEPENDS ${release_readme})

install(TARGETS tamrivo RUNTIME DESTINATION .)
install(FILES ${release_readme} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME Tamrivo)
set(CPACK_PACKAGE_VENDOR "Tamrivo developers")
set(CPACK_PACKAGE_VERSION ${TAMRIVO_RELEASE_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tamrivo-${CPACK_PACKAGE_VERSION}-win64)
set(CPACK_GENERATOR ZIP)
include(CPack)

# The installer holds what the install rules above stage, so its files are the zip's, byte for
# byte; make_msi.cmake takes its name, version and publisher from the CPack settings.
add_custom_target(tamrivo_msi
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/make_msi.cmake
    VERBATIM)
add_dependencies(tamrivo_msi tamrivo tamrivo_release_readme)
