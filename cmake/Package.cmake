# cpack -G DEB in the build folder makes a Debian package of the installed tree.
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel developers <quorvel@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop backup tool with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel backs up one folder tree into another: name a source and a destination\n\
folder, narrow the run with a filter (a modified-date window, folder names and\n\
file-name endings) and start the copy. Saved settings can also be run from a\n\
script or a timer with quorvel --run TITLE.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the program's own links; the rest it needs at run
# time: the Qt platform plugins, SVG for its icon, Qt's Japanese texts and a
# Japanese font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
