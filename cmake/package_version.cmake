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
# What needs the library needs this very build of it.
set(pexra_library "${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (= ${pexra_version})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${pexra_library}")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${pexra_library}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "${pexra_library}, qt6-qpa-plugins")
# Every package's description starts with a synopsis of its own.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
