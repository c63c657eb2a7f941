# The Debian package: made by cpack from the build folder into a temporary folder, its files,
# dependencies and lintian's verdict checked, and its programs run from where it unpacks with
# the build folder hidden. Made from plain builds only: a sanitizer build's programs are no
# package's.
if(QUILLMERE_SANITIZE)
    return()
endif()
quillmere_test(package_test SOURCES package_test.cpp LIBS quillmere_core)
add_dependencies(package_test quillmere-cli quillmere_manual quillmere_guide)
if(QUILLMERE_GUI)
    add_dependencies(package_test quillmere)
    set(with_windows true)
else()
    set(with_windows false)
endif()
target_compile_definitions(package_test PRIVATE
    QUILLMERE_CPACK="${CMAKE_CPACK_COMMAND}"
    QUILLMERE_BUILD_FOLDER="${PROJECT_BINARY_DIR}"
    QUILLMERE_SOURCE_FOLDER="${PROJECT_SOURCE_DIR}"
    QUILLMERE_APP_ID="${QUILLMERE_APP_ID}"
    QUILLMERE_VERSION="${PROJECT_VERSION}"
    QUILLMERE_WITH_WINDOWS=${with_windows})
