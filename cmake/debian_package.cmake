# `cpack` in the build folder makes Debian packages of what `cmake --install`
# puts under /usr. Build them from a Release build (see docs/install.md): kestrune
# (the programs) and, with the Python module, python3-kestrune. The module is
# a package of its own, as Debian names Python modules, so that the window's
# users get no Python and NumPy, and the module's users no Qt.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kestrune)
set(CPACK_DEBIAN_KESTRUNE_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "Kestrune")
# example.org stands in for a mail host of the project's own (see the README).
set(CPACK_PACKAGE_CONTACT "Kestrune developers <kestrune@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "peripheral-drift illusion figures, computed exactly")
set(CPACK_PACKAGE_DESCRIPTION [[Kestrune computes peripheral-drift (anomalous-motion) illusion figures:
two spiral gratings around a centre, computed point by point into a
512 x 512 picture from integer parameters.
The window, kestrune, draws them and saves them as 24-bit BMP files. The
headless renderer, kestrune-render, draws them from parameter files and
writes PNG files that carry their own parameters.]])
set(CPACK_COMPONENT_KESTRUNE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The shared libraries the programs link come from dpkg-shlibdeps. What the
# window loads at run time no library dependency shows: Qt's platform
# plugins, and the fonts that stand in for the window's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET kestrune)
  set(CPACK_DEBIAN_KESTRUNE_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-extra, fonts-ipafont-gothic")
endif()

# The module is built for one Python version (its file name carries it);
# NumPy is loaded at run time only, so any NumPy serves.
if(KESTRUNE_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kestrune)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(python_next ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})
  math(EXPR python_next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${python_next}), python3 (<< ${Python_VERSION_MAJOR}.${python_next_minor}), python3-numpy")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION [[The Python 3 module kestrune renders Kestrune's figures in process, with
the same engine as the kestrune window and kestrune-render and to the same
pixels: figures as NumPy arrays, with their parameters and records, and
parameter sweeps.]])
endif()
include(CPack)
