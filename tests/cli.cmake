# Runs the built quillmere-cli as a user would.
quillmere_test(cli_test SOURCES cli_test.cpp LIBS quillmere_dbwriter)
add_dependencies(cli_test quillmere-cli)
target_compile_definitions(cli_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>"
    QUILLMERE_VERSION="${PROJECT_VERSION}")
# ipods in-process on a machine of temporary folders, and as a user runs it.
quillmere_test(cli_ipods_test SOURCES cli_ipods_test.cpp LIBS quillmere_cli quillmere_dbwriter)
add_dependencies(cli_ipods_test quillmere-cli)
target_compile_definitions(cli_ipods_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")
# list and copy with --scan, and compressed databases, as a user runs them.
quillmere_test(cli_scan_test SOURCES cli_scan_test.cpp LIBS quillmere_dbwriter)
add_dependencies(cli_scan_test quillmere-cli)
target_compile_definitions(cli_scan_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")

# Name templates and playlists, as a user runs them.
quillmere_test(cli_library_test SOURCES cli_library_test.cpp LIBS quillmere_dbwriter)
add_dependencies(cli_library_test quillmere-cli)
target_compile_definitions(cli_library_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")

quillmere_test(cli_progress_test SOURCES cli_progress_test.cpp LIBS quillmere_cli)

# Shuffles filled by other tools and the iPod touch, with list, playlists, --scan and ipods.
quillmere_test(cli_every_ipod_test SOURCES cli_every_ipod_test.cpp LIBS quillmere_cli quillmere_dbwriter)
add_dependencies(cli_every_ipod_test quillmere-cli)
target_compile_definitions(cli_every_ipod_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")

# Every command on an iPod mounted read-only from an image, whose bytes must come out unchanged.
quillmere_test(cli_read_only_test SOURCES cli_read_only_test.cpp LIBS quillmere_dbwriter)
add_dependencies(cli_read_only_test quillmere-cli)
target_compile_definitions(cli_read_only_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")

# copy --update: copying again only what is new, as a user runs it.
quillmere_test(cli_update_test SOURCES cli_update_test.cpp LIBS quillmere_dbwriter)
add_dependencies(cli_update_test quillmere-cli)
target_compile_definitions(cli_update_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")

# copy --tags: the database's details written into the copies, as a user runs it.
quillmere_test(cli_tags_test SOURCES cli_tags_test.cpp LIBS quillmere_core quillmere_dbwriter)
add_dependencies(cli_tags_test quillmere-cli)
target_compile_definitions(cli_tags_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")

# Album covers from the iPod's artwork and the song files, as a user takes them off.
quillmere_test(cli_covers_test SOURCES cli_covers_test.cpp
    LIBS quillmere_core quillmere_dbwriter PkgConfig::TAGLIB)
add_dependencies(cli_covers_test quillmere-cli)
target_compile_definitions(cli_covers_test PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")
