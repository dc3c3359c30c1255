/*
 * Checks MinDate and the euro rate. InitializeTextUtilities reads the rate from the settings file,
 * and FinalizeTextUtilities resets it to the built-in 166.386. The fixture deletes the settings
 * file before and after each test, so every run starts with no stored key.
 */
#include "framework/core/UtilityValues.h"

#include "framework/core/Settings.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Works on the test binary's own settings file, removed again afterwards.
class EuroRateSetting : public testing::Test {
protected:
    void SetUp() override { QFile::remove(path_); }
    void TearDown() override
    {
        // Finalizing before deleting the file resets the rate even if a test stopped between
        // initialize and finalize.
        FinalizeTextUtilities();
        QFile::remove(path_);
    }

    const QString path_ = ProfilePath(SettingsFileName(), true);
};

TEST(UtilityValues, MinDateIsTheFirstOfJanuaryOfYearOne)
{
    EXPECT_EQ(MinDate(), EncodeDate(1, 1, 1));
    EXPECT_EQ(ToQDate(MinDate()), QDate(1, 1, 1));
}

TEST_F(EuroRateSetting, IsReadFromTheSettingsFileAtStartUp)
{
    EXPECT_EQ(EuroRate(), 166.386) << "built-in value before start-up";
    const struct {
        const char* name;
        const char* stored;
        double rate;
    } cases[] = {
        {"a number with decimal comma", "200,5", 200.5},
        {"a whole number", "170", 170},
        {"not a number keeps the built-in value", "mucho", 166.386},
        {"a point is no decimal mark here", "200.5", 166.386},
        {"missing key keeps the built-in value", "", 166.386},
    };
    for (const auto& c : cases) {
        // Each case rewrites UnEuro in section Moneda and reruns start-up. The value is read with
        // the comma decimal mark, so 200.5, text and an empty value all keep 166.386.
        ASSERT_TRUE(WriteIniString(true, "Moneda", "UnEuro", c.stored)) << c.name;
        InitializeTextUtilities();
        EXPECT_EQ(EuroRate(), c.rate) << c.name;
        FinalizeTextUtilities();
        EXPECT_EQ(EuroRate(), 166.386) << "finalize restores the built-in value";
    }
}

TEST_F(EuroRateSetting, MissingFileKeepsTheBuiltInValue)
{
    ASSERT_FALSE(QFile::exists(path_));
    InitializeTextUtilities();
    EXPECT_EQ(EuroRate(), 166.386);
}

} // namespace
