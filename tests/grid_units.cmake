quillmere_test(grid_units_test
    SOURCES cell_classifier_test.cpp grid_row_sort_test.cpp grid_text_store_test.cpp
    LIBS quillmere_core)
