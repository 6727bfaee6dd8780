# The Debian package (cpack -G DEB, `make package`). Its dependencies are what dpkg-shlibdeps
# finds in the installed programs, plus the fonts the wizard's layout is measured in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvx-importer)
set(CPACK_PACKAGE_VENDOR "The kvx_importer developers")
set(CPACK_PACKAGE_CONTACT "The kvx_importer developers <maintainers@kvx-importer.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy Outlook contacts to the Velmora contacts file of a PSP")
set(CPACK_PACKAGE_DESCRIPTION
    "A wizard that reads the contact folders of Outlook data files (.pst, .ost),
vCard files (.vcf) and CSV files exported from Outlook, and writes their
contacts into CONTACTS.XML, the contacts file of Velmora,
the e-mail client for the PSP. It can add to an existing contacts file and
asks before overwriting a contact that is already there. The command
kvx-import does the same import from a script.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KVX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# A test build makes its own package while it builds (see tests/package), and cpack first
# builds the "preinstall" target: that must not wait for "all", which contains the package.
if(KVX_BUILD_TESTS)
    set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
endif()
