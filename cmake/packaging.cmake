# What the packages hold and how CPack makes them: on Windows a .zip with the two programs and a
# Japanese read-me, on Linux a .deb with the programs, the desktop entry, the icon and the AppStream
# metadata. scripts/package runs CPack for both presets into build/packages/.
include(GNUInstallDirs)

set(bidloom_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
# The AppStream component; its metadata file is named after it.
set(BIDLOOM_APP_ID org.bidloom.Bidloom)
set(BIDLOOM_DESKTOP_ID bidloom.desktop)
# Who answers for the Debian package: its Maintainer field, the changelog's signature and the
# copyright file's contact.
set(BIDLOOM_MAINTAINER "Bidloom maintainers <maintainers@bidloom.invalid>" CACHE STRING
    "Name and address of the package's maintainer")

if(WIN32)
    # Everything in the zip's one folder, side by side: the program writes its two files into the
    # folder that holds its own file.
    foreach(program bidloom bidloom-convert)
        if(TARGET ${program})
            install(TARGETS ${program} RUNTIME DESTINATION .)
        endif()
    endforeach()

    # The read-me in Shift-JIS with CR LF, which every Notepad on a Japanese Windows opens as it
    # is; the source in the tree stays UTF-8.
    find_program(BIDLOOM_ICONV iconv REQUIRED)
    configure_file(${bidloom_packaging_dir}/readme-ja.txt ${CMAKE_BINARY_DIR}/packaging/readme-ja.txt
        @ONLY NEWLINE_STYLE CRLF)
    set(bidloom_readme ${CMAKE_BINARY_DIR}/packaging/README.txt)
    add_custom_command(OUTPUT ${bidloom_readme}
        COMMAND ${BIDLOOM_ICONV} -f UTF-8 -t CP932 -o ${bidloom_readme}
            ${CMAKE_BINARY_DIR}/packaging/readme-ja.txt
        DEPENDS ${CMAKE_BINARY_DIR}/packaging/readme-ja.txt
        COMMENT "Writing the read-me in Shift-JIS")
    add_custom_target(bidloom_readme ALL DEPENDS ${bidloom_readme})
    install(FILES ${bidloom_readme} DESTINATION .)
else()
    if(TARGET bidloom-convert)
        install(TARGETS bidloom-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
    configure_file(${bidloom_packaging_dir}/bidloom.metainfo.xml
        ${CMAKE_BINARY_DIR}/packaging/${BIDLOOM_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${BIDLOOM_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # What Debian wants of every package in /usr/share/doc/bidloom/: the copyright file in the
    # machine-readable format and, for a native package, the changelog as changelog.gz, here made
    # from CHANGELOG.md. Then the manual pages, gzipped without a time stamp.
    find_program(BIDLOOM_PYTHON python3 REQUIRED)
    find_program(BIDLOOM_GZIP gzip REQUIRED)
    set(bidloom_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/bidloom)
    configure_file(${bidloom_packaging_dir}/copyright ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
    set(bidloom_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(OUTPUT ${bidloom_changelog}
        COMMAND ${BIDLOOM_PYTHON} ${bidloom_packaging_dir}/debian_changelog.py
            ${PROJECT_SOURCE_DIR}/CHANGELOG.md "${BIDLOOM_MAINTAINER}" ${bidloom_changelog}
        VERBATIM
        DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${bidloom_packaging_dir}/debian_changelog.py
        COMMENT "Writing the Debian changelog from CHANGELOG.md")
    # The pages carry the date of this version's entry in CHANGELOG.md.
    file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md bidloom_release_line ENCODING UTF-8
        REGEX "^## ${PROJECT_VERSION} ")
    string(REGEX MATCH "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]" BIDLOOM_RELEASE_DATE
        "${bidloom_release_line}")
    if(NOT BIDLOOM_RELEASE_DATE)
        message(FATAL_ERROR "CHANGELOG.md has no dated entry for ${PROJECT_VERSION}")
    endif()
    configure_file(${bidloom_packaging_dir}/man/bidloom.1 ${CMAKE_BINARY_DIR}/packaging/bidloom.1
        @ONLY)
    # bidloom-convert(1) is made from the texts of its --help.
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/bidloom-convert.1
        COMMAND bidloom-convert-manual ${PROJECT_VERSION} ${BIDLOOM_RELEASE_DATE}
            ${CMAKE_BINARY_DIR}/packaging/bidloom-convert.1
        DEPENDS bidloom-convert-manual
        COMMENT "Writing the manual page bidloom-convert(1) from the converter's own texts")
    set(bidloom_man_pages)
    foreach(page bidloom bidloom-convert)
        add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
            COMMAND ${BIDLOOM_GZIP} -9nf -k ${CMAKE_BINARY_DIR}/packaging/${page}.1
            DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page}.1
            COMMENT "Compressing the manual page ${page}(1)")
        list(APPEND bidloom_man_pages ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
    endforeach()
    add_custom_target(bidloom_package_documents ALL DEPENDS ${bidloom_changelog} ${bidloom_man_pages})
    install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${bidloom_changelog}
        DESTINATION ${bidloom_doc_dir})
    install(FILES ${bidloom_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # Where lintian's view and the program's own differ, the reason is in the overrides file.
    install(FILES ${bidloom_packaging_dir}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME bidloom)
endif()

set(CPACK_PACKAGE_NAME bidloom)
set(CPACK_PACKAGE_VENDOR "Bidloom")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Item descriptions for internet auctions, as HTML")
set(CPACK_PACKAGE_DESCRIPTION
    "Bidloom turns an item description, typed as plain Japanese text, into\n\
HTML for an auction site's listing form: a line break tag on every line,\n\
then colour, bold and large-type marks into tags. It puts the HTML on the\n\
clipboard and writes the text and the HTML to two files. Three labels show\n\
today's date, the end date of an auction that starts today and its length.\n\
All texts are Shift-JIS (code page 932).")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME bidloom-${PROJECT_VERSION}-windows-x86_64)
    # The zip unpacks into a folder of its own, named like the zip.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BIDLOOM_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The libraries' packages (Qt, the C++ runtime) come from what the programs link.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The program starts xclip to keep the clipboard's text after it has ended.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "xclip")
    # Without a Japanese font the window shows empty boxes in place of its captions, and without a
    # colour emoji font the box and the preview show them in place of 😀 and ⌚.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, fonts-noto-color-emoji")
    # Qt's words in the edit box's menu in the desktop's language.
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-translations-l10n")
    # The programs' folder and the documents' are root's, as Debian wants, whatever the umask of
    # the build.
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

include(CPack)

# The package tests make the package of this build with CPack, check what it holds and start what it
# installs (scripts/package makes the packages that are kept, in build/packages/).
if(NOT BIDLOOM_SANITIZE AND NOT BIDLOOM_FUZZ)
    find_program(BIDLOOM_BASH bash REQUIRED)
    if(WIN32)
        set(bidloom_package_test ${bidloom_packaging_dir}/tests/zip_test.sh)
        set(bidloom_package_kind zip)
    else()
        set(bidloom_package_test ${bidloom_packaging_dir}/tests/deb_test.sh)
        set(bidloom_package_kind deb)
    endif()
    add_test(NAME package_${bidloom_package_kind}
        COMMAND ${BIDLOOM_BASH} ${bidloom_package_test} make ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
    add_test(NAME package_${bidloom_package_kind}_starts
        COMMAND ${BIDLOOM_BASH} ${bidloom_package_test} start ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
    set_tests_properties(package_${bidloom_package_kind} PROPERTIES
        LABELS package FIXTURES_SETUP bidloom_package)
    set_tests_properties(package_${bidloom_package_kind}_starts PROPERTIES
        LABELS package FIXTURES_REQUIRED bidloom_package SKIP_RETURN_CODE 77)
endif()
