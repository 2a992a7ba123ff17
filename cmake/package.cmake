# The Debian package: `cpack -G DEB` in the build folder makes
# pexra_<version>_<arch>.deb from the install rules, installed below /usr.
# Its library dependencies come from dpkg-shlibdeps; what that cannot see is
# named here: the Qt platform plugins, which Qt loads at run time, and the
# Japanese fonts and Qt translations the windows want.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pexra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR pexra)
set(CPACK_PACKAGE_CONTACT "pexra developers <pexra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LHA (.lzh) archive utility with a Japanese user interface")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "LHA (.lzh) archive utility with a Japanese user interface
pexra packs files into LHA archives, unpacks them and shows their table of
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
include(CPack)
