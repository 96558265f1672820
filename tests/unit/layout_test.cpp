// The details' rows of a long value, laid out in one pass, are the rows of
// the plain way that takes the value apart row by row: each fits its width
// and breaks after a blank where one fits, else where a character ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "details.h"
#include "text.h"

namespace {

// The plain way, row after row off the front of the value: slow on a long
// value, plain to read.
std::vector<std::string> PlainLayout(const std::string& label, const std::string& shown, int columns)
{
    const int indent = static_cast<int>(label.size()) + 2;
    std::string head = label + ":";
    head.resize(static_cast<std::size_t>(indent), ' ');
    std::string value = text::Visible(shown);
    const int room = std::max(1, columns - indent);
    std::vector<std::string> out;
    do {
        std::size_t fits = text::FitColumns(value, room);
        if (fits == 0 && !value.empty())
            fits = text::Next(value).length;
        std::size_t next = fits;
        if (fits < value.size()) {
            const std::size_t blank = value.rfind(' ', fits);
            if (blank != std::string::npos && blank > 0) {
                fits = blank;
                next = blank + 1;
            }
        }
        out.push_back(head + value.substr(0, fits));
        value.erase(0, next);
        head.assign(static_cast<std::size_t>(indent), ' ');
    } while (!value.empty());
    return out;
}

} // namespace

TEST(DetailsLayout, LongValuesAsThePlainWayLaysThemOut)
{
    std::string mixed;
    for (int i = 0; mixed.size() < 20000; ++i)
        mixed += (i % 7 == 0 ? "東京" : "") + std::string(static_cast<std::size_t>(i % 13), char('a' + i % 26)) +
                 (i % 5 == 0 ? "" : i % 11 == 0 ? "  " : " ") + (i % 17 == 0 ? "\t\x01" : "");
    const std::string values[] = {mixed, std::string(30000, 'x'), std::string(50, ' ') + "end", "", "東"};
    for (const std::string& value : values) {
        for (const int columns : {1, 5, 6, 7, 9, 10, 11, 40, 76, 200}) {
            const std::vector<std::string> rows = details::Layout({{"Cmd", value}}, columns);
            const std::vector<std::string> plain = PlainLayout("Cmd", value, columns);
            ASSERT_EQ(rows.size(), plain.size()) << columns << " columns, a value of " << value.size();
            for (std::size_t i = 0; i < rows.size(); ++i)
                ASSERT_EQ(rows[i], plain[i]) << columns << " columns, row " << i;
        }
    }
}
