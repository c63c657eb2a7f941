quillmere_test(skin_controls_test GUI SOURCES skin_controls_test.cpp LIBS quillmere_components)
quillmere_test(options_window_test GUI SOURCES options_window_test.cpp
    LIBS quillmere_gui quillmere_main_window_fixture)
quillmere_test(main_window_skin_test GUI SOURCES main_window_skin_test.cpp
    LIBS quillmere_main_window_fixture)
target_compile_definitions(main_window_skin_test PRIVATE
    QUILLMERE_ICON_FOLDER="${QUILLMERE_ICON_FOLDER}" QUILLMERE_APP_ID="${QUILLMERE_APP_ID}")
# The windows on scaled screens. Qt takes the scale only as the application starts, so the same
# test runs once per scale: plain, then through the global factor and the per-screen factors.
quillmere_test(scaled_screens_test GUI SOURCES scaled_screens_test.cpp
    LIBS quillmere_gui quillmere_main_window_fixture)
foreach(run IN ITEMS "QT_SCALE_FACTOR|1.25" "QT_SCALE_FACTOR|1.5" "QT_SCALE_FACTOR|2"
                     "QT_SCREEN_SCALE_FACTORS|1.5")
    string(REPLACE "|" ";" run "${run}")
    list(GET run 0 variable)
    list(GET run 1 scale)
    set(name scaled_screens_test_${scale})
    if(variable STREQUAL "QT_SCREEN_SCALE_FACTORS")
        set(name scaled_screens_test_screen_${scale})
    endif()
    add_test(NAME ${name} COMMAND scaled_screens_test)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${variable}=${scale};QUILLMERE_SCREEN_SCALE=${scale};${QUILLMERE_SANITIZER_ENVIRONMENT}"
        TIMEOUT 300)
endforeach()
# A plain and a doubled screen side by side, for a window moved from one to the other.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/two_screens.json [=[
{ "screens": [
    { "name": "plain", "x": 0, "y": 0, "width": 1200, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
    { "name": "doubled", "x": 1200, "y": 0, "width": 2400, "height": 1800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 }
] }
]=])
add_test(NAME scaled_screens_test_two_screens
    COMMAND scaled_screens_test --gtest_filter=*MovedToAScreenOfAnotherScale*)
set_tests_properties(scaled_screens_test_two_screens PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_BINARY_DIR}/two_screens.json;QT_SCREEN_SCALE_FACTORS=plain=1\\;doubled=2;${QUILLMERE_SANITIZER_ENVIRONMENT}"
    TIMEOUT 300)
