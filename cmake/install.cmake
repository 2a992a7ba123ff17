# Install layout (see the README's "Installing"):
#
#   <prefix>/lib/pexra/      pexra, pexra.txt, libunlha32.so.<version> with its
#                            links libunlha32.so.1 and libunlha32.so, unlha
#   <prefix>/bin/            pexra and unlha: links into lib/pexra
#   <prefix>/include/        unlha32.h, unlha32_version.h
#   <prefix>/<libdir>/       libunlha32.so.1 and libunlha32.so (links into
#                            lib/pexra), pkgconfig/unlha32.pc
#   <prefix>/share/          the desktop entry, the icons, the manual pages;
#                            doc/libunlha32-dev: the library's documentation
#
# Every link is relative, so the tree works wherever it is installed to,
# DESTDIR or --prefix included. A program started through a link finds its
# own folder through the link (Qt and $ORIGIN both resolve /proc/self/exe).

# pexra_install_link(<file> <folder> <component>): installs into <folder> a
# link named like <file> that leads to it, as part of <component> (the package
# it goes into); both are paths below the prefix.
function(pexra_install_link file folder component)
  get_filename_component(name ${file} NAME)
  file(RELATIVE_PATH target /prefix/${folder} /prefix/${file})
  set(link ${CMAKE_BINARY_DIR}/install-links/${folder}/${name})
  get_filename_component(link_folder ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${link_folder})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${folder} COMPONENT ${component})
endfunction()

if(PEXRA_BUILD_PROGRAM)
  pexra_install_link(${PEXRA_INSTALL_DIR}/pexra ${CMAKE_INSTALL_BINDIR} program)
endif()
pexra_install_link(${PEXRA_INSTALL_DIR}/unlha ${CMAKE_INSTALL_BINDIR} tool)

# `cmake --build build --target uninstall` removes what the last
# real `cmake --install build` wrote (build/uninstall_manifest.txt, see the
# last install rule in CMakeLists.txt).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/uninstall_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing the files of the last install")
