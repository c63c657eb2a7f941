# The iPod's artwork files: the database, the thumbnails' pixels, JPEG files of them.
quillmere_test(ithmb_pixels_test SOURCES ithmb_pixels_test.cpp LIBS quillmere_core)
quillmere_test(artwork_db_reader_test SOURCES artwork_db_reader_test.cpp
    LIBS quillmere_core quillmere_dbwriter)
quillmere_test(jpeg_writer_test SOURCES jpeg_writer_test.cpp LIBS quillmere_core)
quillmere_test(artwork_files_test SOURCES artwork_files_test.cpp
    LIBS quillmere_core quillmere_dbwriter)
quillmere_test(embedded_cover_test SOURCES embedded_cover_test.cpp
    LIBS quillmere_core quillmere_dbwriter PkgConfig::TAGLIB)
quillmere_test(album_covers_test SOURCES album_covers_test.cpp
    LIBS quillmere_core quillmere_dbwriter)
quillmere_test(cover_writer_test SOURCES cover_writer_test.cpp LIBS quillmere_core THREADS)
