/*
 * Tests that ShortenStatusText keeps texts of up to 46 characters and cuts longer ones to 46
 * characters plus "...", counting UTF-8 characters, not bytes.
 */
#include "app/browse/status_text.h"

#include <gtest/gtest.h>

TEST(StatusTextTest, CutsAfterFortySixCharacters) {
    const std::string fortySix(46, 'a');
    EXPECT_EQ(ShortenStatusText(fortySix), fortySix);
    EXPECT_EQ(ShortenStatusText(fortySix + "b"), fortySix + "...");
    EXPECT_EQ(ShortenStatusText(""), "");
}

TEST(StatusTextTest, CountsCharactersNotBytes) {
    std::string japanese;
    for (int i = 0; i < 47; ++i)
        japanese += "\xE9\x9F\xB3"; // 音
    const std::string cut = ShortenStatusText(japanese);
    // 47 three-byte characters are cut after 46 of them, at byte 138.
    EXPECT_EQ(cut, japanese.substr(0, 46 * 3) + "...");
}
