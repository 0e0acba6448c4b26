# SPDX-License-Identifier: Apache-2.0
# The Debian package: `cpack -G DEB` in the build directory. It carries what
# `cmake --install` puts under the prefix /usr, so the agent lands in
# /usr/libexec/quelsorpkcs11gui with its catalogs beside it.
set(QUELSOR_PACKAGE_MAINTAINER "quelsorpkcs11gui developers <quelsorpkcs11gui@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelsorpkcs11gui)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical PIN-entry agent for a PKCS #11 token module")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The PKCS #11 token module starts this agent whenever the user must type a\n\
PIN, choose one of several PINs, learn that a PIN was wrong, or type the PIN\n\
on the card reader's own keypad. The agent talks to the module over its\n\
standard input and output and shows one small dialog per request.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUELSOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the executable really links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
