// The launcher takes its locale from the environment; the tests run under
// a UTF-8 one, as a user's terminal would, whatever the machine's is.
#include <gtest/gtest.h>

#include <clocale>

namespace {

class Utf8Locale : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
};

const auto* const kLocale = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

} // namespace
