# The Debian package of the application: `cpack --config <build>/CPackConfig.cmake`. Only the
# `app` component goes in (the binary, its desktop entry, icons and licences); the reference
# service and the tools are not what a student installs.
include(GNUInstallDirs)

set(LUDARA_PACKAGE_MAINTAINER "Ludara developers" CACHE STRING "The Maintainer field of the Debian package")

set(licences ${CMAKE_INSTALL_DOCDIR}/licences)
install(FILES ${PROJECT_SOURCE_DIR}/assets/licences/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT app)
install(FILES ${PROJECT_SOURCE_DIR}/ui/model/fonts/OFL.txt DESTINATION ${licences} COMPONENT app)
install(FILES ${PROJECT_SOURCE_DIR}/node_modules/react/LICENSE DESTINATION ${licences} RENAME react.LICENSE COMPONENT app)
install(FILES ${PROJECT_SOURCE_DIR}/node_modules/vexflow/LICENSE DESTINATION ${licences} RENAME vexflow.LICENSE COMPONENT app)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ludara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Learn Eastern and Arabic music: maqamat, ajnas and quarter tones")
set(CPACK_PACKAGE_DESCRIPTION "Lessons on the oud, the six-course oud, the violin, the qanun and the voice, \
with an Arabic interface: the student plays into the microphone and is followed note by note.")
set(CPACK_COMPONENTS_ALL app)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LUDARA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The shared libraries' packages come from dpkg-shlibdeps; what the application only starts or
# talks to is recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at run time, on the first call to the service, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, gnome-keyring, xdg-utils")
include(CPack)
