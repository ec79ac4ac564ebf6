# Writes the manual page for the prefix being installed to and installs it
# compressed, as Debian keeps manual pages. Run by `cmake --install` and by cpack
# (which installs under /usr into a staging DESTDIR), with VZ_MAN_IN, VZ_MAN_DIR,
# VZ_DATADIR_REL and VZ_MANDIR_REL set by the build.
if(IS_ABSOLUTE "${VZ_DATADIR_REL}")
    set(VZ_DATADIR "${VZ_DATADIR_REL}")
else()
    set(VZ_DATADIR "${CMAKE_INSTALL_PREFIX}/${VZ_DATADIR_REL}")
endif()
if(IS_ABSOLUTE "${VZ_MANDIR_REL}")
    set(VZ_MANDIR "${VZ_MANDIR_REL}")
else()
    set(VZ_MANDIR "${CMAKE_INSTALL_PREFIX}/${VZ_MANDIR_REL}")
endif()
file(TO_CMAKE_PATH "${VZ_DATADIR}" VZ_DATADIR)
# roff reads a leading dot or quote as a request and a backslash as an escape.
string(REPLACE "\\" "\\e" VZ_DATADIR_ROFF "${VZ_DATADIR}")
configure_file("${VZ_MAN_IN}" "${VZ_MAN_DIR}/vantorZARNE.1" @ONLY)
execute_process(COMMAND gzip -9nf "${VZ_MAN_DIR}/vantorZARNE.1" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on the manual page")
endif()
file(INSTALL "${VZ_MAN_DIR}/vantorZARNE.1.gz" DESTINATION "${VZ_MANDIR}/man1")
