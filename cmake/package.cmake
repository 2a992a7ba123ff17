# The Debian packages: `cpack -G DEB` in the build folder makes, from the
# install rules' components, installed below /usr, the four packages Debian
# would make: the library (libunlha32-1), its development files
# (libunlha32-dev), the tool (unlha) and the Qt program (pexra), so that a C
# user or a user of the tool alone needs no Qt. Their library dependencies
# come from dpkg-shlibdeps; what that cannot see is named here: the Qt
# platform plugins, which Qt loads at run time, and the Japanese fonts and Qt
# translations the windows want. The dependencies on the library, which name
# this build's version, are set when cpack runs (cmake/package_version.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pexra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR pexra)
set(CPACK_PACKAGE_CONTACT "The pexra developers <pexra@pexra.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://pexra.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development tool)
if(PEXRA_BUILD_PROGRAM)
  list(APPEND CPACK_COMPONENTS_ALL program)
endif()
# Each description's first line is its package's synopsis (the summary above,
# which cpack would put in front of every one, is dropped when cpack runs).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libunlha32-${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "LHA (.lzh) archive library
libunlha32 packs files into LHA archives, unpacks them, tests them and lists
their contents. It is the engine of the archiver pexra and of the
command-line tool unlha.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libunlha32-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "LHA (.lzh) archive library - development files
The C header of libunlha32, the link to build against it and its pkg-config
file, for a C or C++ program that packs or unpacks LHA archives with it.")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME unlha)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line LHA (.lzh) archiver
unlha packs files into LHA archives, unpacks them, tests them and lists their
contents from the command line. It needs no graphical libraries.")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME pexra)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "${PROJECT_DESCRIPTION}
pexra packs files into LHA archives, unpacks them and shows their table of
contents, from its main window or from a file manager's menus.")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")
# The package each component's staging folder is (cmake/package_files.cmake).
foreach(component library development tool program)
  string(TOUPPER ${component} upper)
  set(CPACK_PEXRA_PACKAGE_OF_${component} ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
endforeach()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR, so files written at install time (the pkg-config
# file) name /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library's shlibs file, "libunlha32 1 libunlha32-1 (>= <version>)", from
# which dpkg-shlibdeps of a program built against it makes its dependency.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PEXRA_BIN_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The version of a package built after a release, and the files Debian wants
# in share/doc (copyright, changelog), made when cpack runs.
set(CPACK_PEXRA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_version.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_files.cmake)
# The library's package: ldconfig runs through its trigger, not from
# maintainer scripts of our own (cpack writes such scripts unless the package
# brings its postinst/postrm).
configure_file(${PROJECT_SOURCE_DIR}/data/debian/triggers ${CMAKE_BINARY_DIR}/debian/triggers COPYONLY)
foreach(script postinst postrm)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/${script} "#!/bin/sh\nset -e\n# ldconfig: see the triggers file\nexit 0\n")
  file(CHMOD ${CMAKE_BINARY_DIR}/debian/${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/debian/triggers ${CMAKE_BINARY_DIR}/debian/postinst ${CMAKE_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
