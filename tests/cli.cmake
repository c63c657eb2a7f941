# A test that starts the built quillmere-cli: built after it, and told where it is.
function(quillmere_runs_cli test)
    add_dependencies(${test} quillmere-cli)
    target_compile_definitions(${test} PRIVATE QUILLMERE_CLI_PATH="$<TARGET_FILE:quillmere-cli>")
endfunction()

# Runs the built quillmere-cli as a user would.
quillmere_test(cli_test SOURCES cli_test.cpp LIBS quillmere_dbwriter)
quillmere_runs_cli(cli_test)
target_compile_definitions(cli_test PRIVATE QUILLMERE_VERSION="${PROJECT_VERSION}")
# ipods in-process on a machine of temporary folders, and as a user runs it.
quillmere_test(cli_ipods_test SOURCES cli_ipods_test.cpp LIBS quillmere_cli quillmere_dbwriter)
quillmere_runs_cli(cli_ipods_test)
# list and copy with --scan, and compressed databases, as a user runs them.
quillmere_test(cli_scan_test SOURCES cli_scan_test.cpp LIBS quillmere_dbwriter)
quillmere_runs_cli(cli_scan_test)

# Name templates and playlists, as a user runs them.
quillmere_test(cli_library_test SOURCES cli_library_test.cpp LIBS quillmere_dbwriter)
quillmere_runs_cli(cli_library_test)

quillmere_test(cli_progress_test SOURCES cli_progress_test.cpp LIBS quillmere_cli)
# A field of a listed line, converted and escaped.
quillmere_test(list_lines_test SOURCES list_lines_test.cpp LIBS quillmere_cli)
# list's lines put together as the database is walked, against the catalogue's.
quillmere_test(streamed_song_list_test THREADS
    SOURCES streamed_song_list_test.cpp support/allocation_limit.cpp
    LIBS quillmere_cli quillmere_dbwriter)

# Shuffles filled by other tools and the iPod touch, with list, playlists, --scan and ipods.
quillmere_test(cli_every_ipod_test SOURCES cli_every_ipod_test.cpp LIBS quillmere_cli quillmere_dbwriter)
quillmere_runs_cli(cli_every_ipod_test)

# Every command on an iPod mounted read-only from an image, whose bytes must come out unchanged.
quillmere_test(cli_read_only_test SOURCES cli_read_only_test.cpp LIBS quillmere_dbwriter)
quillmere_runs_cli(cli_read_only_test)

# copy --update: copying again only what is new, as a user runs it.
quillmere_test(cli_update_test SOURCES cli_update_test.cpp LIBS quillmere_dbwriter)
quillmere_runs_cli(cli_update_test)

# copy --tags: the database's details written into the copies, as a user runs it.
quillmere_test(cli_tags_test SOURCES cli_tags_test.cpp LIBS quillmere_core quillmere_dbwriter)
quillmere_runs_cli(cli_tags_test)

# Album covers from the iPod's artwork and the song files, as a user takes them off.
quillmere_test(cli_covers_test SOURCES cli_covers_test.cpp
    LIBS quillmere_core quillmere_dbwriter PkgConfig::TAGLIB)
quillmere_runs_cli(cli_covers_test)
