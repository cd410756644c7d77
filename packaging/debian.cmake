# The Debian package: cpack -G DEB in the build folder makes lexandor_VERSION_ARCH.deb.
set(LEXANDOR_MAINTAINER "The Lexandor developers <lexandor@users.noreply.github.com>"
    CACHE STRING "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lexandor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Lexandor developers")
set(CPACK_PACKAGE_CONTACT ${LEXANDOR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminology dictionary of EU affairs in six languages")
set(CPACK_PACKAGE_DESCRIPTION
    "Lexandor looks up and translates terms of European Union affairs
(constitution, economy, legislation, politics and trade) in English, German,
French, Hungarian, Dutch and Polish. The list of a language's terms narrows at
every keystroke, by the beginning of a term or anywhere in it; a translation
flag shows every term of another language that carries the same concept.
Concepts and terms of one's own are added in the enlargement window.
.
Each user gets a copy of the starter dictionary, an ordinary SQLite file, in
~/.local/share/lexandor; lexandor --lookup TEXT looks text up from other
programs, for instance from a desktop shortcut bound to the selection.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LEXANDOR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lexandor.github.io/")
# The libraries come from the binaries; the SQLite driver of Qt SQL and the fonts the windows
# are laid out in are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-liberation2")
# A team's shared dictionary on a PostgreSQL server goes through Qt's PostgreSQL driver;
# lexandor-db terms and qa find inflected forms through the languages' Hunspell dictionaries.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, hunspell-en-us, hunspell-de-de, hunspell-fr, hunspell-hu, hunspell-nl, hunspell-pl")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
