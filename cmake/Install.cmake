# What `cmake --install` puts under the prefix: the program's folder
# <prefix>/lib/loxmere (the program, its crash reporter, the worksheet
# engine and filters, the import filters and their list, the data files,
# the licence page, the script editor Macrobench with its settings file,
# the installer driver, its actions and the package), a
# link <prefix>/bin/loxmere and the icon. lx_install (scripts/install) then
# puts the program on the desktop.
set(LX_PROGRAM_DIR lib/loxmere)

# The licence page beside the program, in the build tree as when installed.
configure_file(${PROJECT_SOURCE_DIR}/loxmere/resources/install/license.htm ${PROJECT_BINARY_DIR}/bin/license.htm
  COPYONLY)

set_target_properties(loxmere lx_crashreport vkwks meshcraft PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS loxmere lx_crashreport lx_install macrobench RUNTIME DESTINATION ${LX_PROGRAM_DIR})
install(TARGETS vkwks meshcraft lx_installer vkinstallapi LIBRARY DESTINATION ${LX_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_BINARY_DIR}/bin/ DESTINATION ${LX_PROGRAM_DIR}
  FILES_MATCHING PATTERN "lxf_*.so" PATTERN "libwsi*.so" PATTERN "libwsw*.so" PATTERN "vkimport.ini" PATTERN "macrobench.ini"
  PATTERN "license.htm" PATTERN "loxmere.pkg" PATTERN "shots" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/loxmere/resources/data/ DESTINATION ${LX_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/loxmere/resources/install/loxmere.svg
  DESTINATION share/icons/hicolor/scalable/apps)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${LX_PROGRAM_DIR}/loxmere \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/loxmere\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/loxmere\")
")
