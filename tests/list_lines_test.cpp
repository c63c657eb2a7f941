#include "cli/list_lines.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// What a field becomes, made the long way: converted whole, then escaped.
std::string Expected(const std::string& line, const std::u16string& field) {
    std::string converted;
    platform::text::AppendAnsi(converted, field);
    return line + cli::EscapeField(converted);
}

} // namespace

// Fields are narrowed four units at a time while they are plain: each unit that is not, at each
// place in a field of each length around those four, comes out as if the field were converted
// whole and then escaped, after what the line already held. The plain units differ, so that each
// has to land in its own place.
TEST(ListLinesTest, AFieldIsConvertedAndEscapedWhereverItsUnitsFall) {
    const std::u16string units[] = {u"\\",     u"\t",     u"\n",        u"\r",     u"\u0001",
                                    u"\u001f", u" ",      u"~",         u"\u007f", u"\u0080",
                                    u"é",      u"\u4e2d", u"\U0001F3B5"};
    for (const std::u16string& unit : units) {
        for (std::size_t length = 1; length <= 9; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::u16string field = std::u16string(u"abcdefghi").substr(0, length);
                field.replace(at, 1, unit);
                for (const std::string& line : {std::string(), std::string("Title\t")}) {
                    std::string appended = line;
                    cli::AppendEscaped(appended, field);
                    ASSERT_EQ(appended, Expected(line, field))
                        << "unit " << static_cast<int>(unit[0]) << ", length " << length << ", at "
                        << at;
                }
            }
        }
    }
    std::string empty = "x";
    cli::AppendEscaped(empty, u"");
    EXPECT_EQ(empty, "x");
}
