# The Debian package: `cpack -G DEB` in the build folder makes
# pexra_<version>_<arch>.deb from the install rules, installed below /usr.
# Its library dependencies come from dpkg-shlibdeps; what that cannot see is
# named here: the Qt platform plugins, which Qt loads at run time, and the
# Japanese fonts and Qt translations the windows want.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pexra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR pexra)
set(CPACK_PACKAGE_CONTACT "The pexra developers <pexra@pexra.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://pexra.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The summary above is the synopsis; cpack puts it in front of this.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "pexra packs files into LHA archives, unpacks them and shows their table of
contents, from its main window or from a file manager. It comes with its own
LHA engine, the library libunlha32.so, and the command-line tool unlha.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR, so files written at install time (the pkg-config
# file) name /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PEXRA_BIN_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The version of a package built after a release, and the files Debian wants
# in share/doc (copyright, changelog), made when cpack runs.
set(CPACK_PEXRA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_version.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_files.cmake)
# ldconfig runs through its trigger, not from maintainer scripts of our own
# (cpack writes such scripts unless the package brings its postinst/postrm).
configure_file(${PROJECT_SOURCE_DIR}/data/debian/triggers ${CMAKE_BINARY_DIR}/debian/triggers COPYONLY)
foreach(script postinst postrm)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/${script} "#!/bin/sh\nset -e\n# ldconfig: see the triggers file\nexit 0\n")
  file(CHMOD ${CMAKE_BINARY_DIR}/debian/${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/debian/triggers ${CMAKE_BINARY_DIR}/debian/postinst ${CMAKE_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
