# The chart type on the desktop: a shared-mime-info package (the type by the chart's header),
# a thumbnailer entry that runs picpress convert, and a magic entry for file(1), kept with the
# documentation: Debian's file reads local entries only from /etc/magic, which belongs to the
# administrator.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/desktop/picpress-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME picpress.xml)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/desktop/picpress.thumbnailer
        DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/desktop/picpress.magic DESTINATION ${CMAKE_INSTALL_DOCDIR})
