#include "platform/name_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::text::ComposedForm;
using platform::text::NameMatchKey;

TEST(NameFormsTest, ComposedFormComposesWhatIsDecomposedAndLeavesTheRest) {
    const struct {
        const char* text;
        const char* composed;
    } cases[] = {
        {"", ""},
        {"Plain ASCII.mp3", "Plain ASCII.mp3"},
        {"Cafe\xCC\x81", "Caf\xC3\xA9"}, // e + U+0301
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},  // already composed
        {"A\xCC\x8A"
         "ngstro\xCC\x88m",
         "\xC3\x85ngstr\xC3\xB6m"},                               // Å, ö
        {"\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C"}, // Hangul jamo to 한
        {"\xE5\xA4\x9C", "\xE5\xA4\x9C"},                         // 夜 has no other form
        {"Cafe\xCC\x81 \xff", "Cafe\xCC\x81 \xff"},               // not UTF-8: as it is
        {"e\xCC\x81\xCC\xA3", "\xE1\xBA\xB9\xCC\x81"},            // marks put in canonical order
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposedForm(c.text), c.composed) << c.text;
}

TEST(NameFormsTest, NamesMatchAcrossCaseAndNormalisationFormOnly) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Caf\xC3\xA9.mp3", "Cafe\xCC\x81.mp3", true},
        {"CAF\xC3\x89.MP3", "cafe\xCC\x81.mp3", true},
        {"G\xC3\xA9n\xC3\xA9rique", "GE\xCC\x81NE\xCC\x81RIQUE", true},
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", true}, // full case folding
        {"Cafe.mp3", "Caf\xC3\xA9.mp3", false},
        {"Cafe\xCC\x81.mp3", "Cafe\xCC\x80.mp3", false}, // acute and grave
        {"\xEF\xAC\x81le", "file", true},                // the fi ligature folds to "fi"
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameMatchKey(c.a) == NameMatchKey(c.b), c.same) << c.a << " / " << c.b;
}

} // namespace
