# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE): the package's
# version. A package of the release itself (the commit tagged v<version>, or a
# source tree without git) has the version record's version; one built from
# any other commit has a version of its own that sorts after the release,
# <version>+git<date>.<time>.<commit> (the commit's UTC time), so that
# installing it over the release upgrades.
set(pexra_version "${CPACK_PACKAGE_VERSION}")
find_program(pexra_git git)
if(pexra_git)
  execute_process(COMMAND ${pexra_git} -C "${CPACK_PEXRA_SOURCE_DIR}" describe --tags --exact-match --match "v${pexra_version}"
                  RESULT_VARIABLE released OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${pexra_git} -C "${CPACK_PEXRA_SOURCE_DIR}" log -1 --date=format-local:%Y%m%d.%H%M%S --format=%cd.%h
                  RESULT_VARIABLE logged OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT released EQUAL 0 AND logged EQUAL 0 AND stamp)
    set(pexra_version "${pexra_version}+git${stamp}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_VERSION "${pexra_version}")
# The library's development files go with this very build of it; the tool
# and the program need this build or a later one with the same soname, as the
# library's shlibs file (CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS) tells
# dpkg-shlibdeps of other packages. The program loads the library at run time
# and the tool finds it through its run path, so dpkg-shlibdeps does not name
# it for them: it is named here.
set(pexra_library "${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${pexra_library} (= ${pexra_version})")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${pexra_library} (>= ${pexra_version})")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "${pexra_library} (>= ${pexra_version}), qt6-qpa-plugins")
# Up to the split, the package pexra held the library, its development files
# and the tool: the packages that hold them now take them over from an older
# pexra, so that upgrading from one works.
foreach(component LIBRARY DEVELOPMENT TOOL)
  set(CPACK_DEBIAN_${component}_PACKAGE_BREAKS "${CPACK_DEBIAN_PROGRAM_PACKAGE_NAME} (<< ${pexra_version})")
  set(CPACK_DEBIAN_${component}_PACKAGE_REPLACES "${CPACK_DEBIAN_PROGRAM_PACKAGE_NAME} (<< ${pexra_version})")
endforeach()
# Every package's description starts with a synopsis of its own.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
