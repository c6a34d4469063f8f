# What the Debian package holds beyond the install rules, and how Debian describes it: a
# machine-readable copyright file, the changelog (picpress is its own upstream, so a native
# package, whose changelog is changelog.gz), the extended description in lines of at most 80
# columns, and cups-filters suggested for the CUPS filter's PDF route (it brings ghostscript).
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(picpress_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_DESCRIPTION "picpress prints Lotus PIC charts (the vector chart files of DOS
spreadsheets) on Epson FX and LQ dot-matrix printers and on PCL LaserJets, from
a Linux terminal through its dialogue or from a script with picpress print.
picpress-preview draws a captured printer stream as PNG pages.
.
A CUPS filter prints a chart on any queue with lp; the PPDs it comes with make
queues that receive picpress's own printer stream.")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-filters")
