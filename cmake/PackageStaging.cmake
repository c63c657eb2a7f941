# Run by CPack between installing into its staging folder and making the package: what Debian
# asks of a package beyond a plain install. Manual pages and the changelog are compressed with
# gzip at its best, without the name and time that would make each build's bytes differ.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${doc}")
    message(FATAL_ERROR "No documentation folder in the package's staging folder: ${doc}")
endif()

function(quillmere_gzip file)
    execute_process(COMMAND gzip --best --no-name --force "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB manual_pages "${root}/share/man/man*/*.[1-9]")
foreach(page IN LISTS manual_pages)
    quillmere_gzip("${page}")
endforeach()

# A package without an upstream release of its own names its changelog changelog.gz.
configure_file("${CPACK_QUILLMERE_CHANGELOG}" "${doc}/changelog" COPYONLY)
quillmere_gzip("${doc}/changelog")
