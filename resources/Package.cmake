# The Debian package: `cpack -G DEB` in the build folder makes plenmor_<version>_<arch>.deb with
# both programs and everything `cmake --install` puts in place (desktop entry, icons, metainfo,
# manual pages). Included from the top-level CMakeLists.txt once every install rule is known.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plenmor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Plenmor developers")
set(CPACK_PACKAGE_CONTACT "Plenmor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join plain-text files into one, byte for byte")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The summary above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Plenmor joins plain-text files in a window: add files one after the other, or
drop them on it, and export the joined document exactly as it stands. Text
stays in the locale's 8-bit code page (GBK on a Chinese system) with CR LF line
breaks; nothing is converted. The command plenmor-join does the same job in
batch.")
# The libraries the programs link (Qt 6 among them) are found by dpkg-shlibdeps. What they load
# by name is added here: the CJK font the window's text is drawn in, and Qt's translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming, qt6-translations-l10n")

include(CPack)
