# Run by cpack after it staged a package's files (CPACK_PRE_BUILD_SCRIPTS):
# what Debian wants in every package's share/doc/<package>: the copyright file
# (machine-readable) and a changelog of the package's own version.
file(GLOB pexra_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
string(TIMESTAMP pexra_now "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(usr IN LISTS pexra_staged)
  if(NOT IS_DIRECTORY "${usr}")
    continue()
  endif()
  get_filename_component(component "${usr}" DIRECTORY)
  get_filename_component(component "${component}" NAME)
  set(package "${CPACK_PACKAGE_NAME}")
  if(DEFINED CPACK_PEXRA_PACKAGE_OF_${component})
    set(package "${CPACK_PEXRA_PACKAGE_OF_${component}}")
  endif()
  set(doc "${usr}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  configure_file("${CPACK_PEXRA_SOURCE_DIR}/data/debian/copyright" "${doc}/copyright" COPYONLY)
  file(WRITE "${doc}/changelog"
       "${package} (${CPACK_DEBIAN_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * Built from the pexra sources, version ${CPACK_PACKAGE_VERSION} (see the project's CHANGELOG).\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${pexra_now}\n")
  execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE zipped)
  if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${doc}/changelog")
  endif()
  file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
