/*
 * Tests the database value helpers: a null value, typed or not, reads as an empty string or zero,
 * numbers and text convert both ways, and text that is no number throws Error rather than reading
 * as zero.
 */
#include <gtest/gtest.h>

#include "common/Errors.h"
#include "db/Variants.h"

using namespace kestrum;

TEST(Variants, NullBecomesEmptyOrZero)
{
    EXPECT_EQ(VariantToStr(QVariant()), QString());
    EXPECT_EQ(VariantAsInteger(QVariant()), 0);
    EXPECT_EQ(VariantAsFloat(QVariant()), 0.0);
    EXPECT_EQ(VariantAsInteger(QVariant(QMetaType::fromType<QString>())), 0); // a typed NULL
}

TEST(Variants, ValuesConvert)
{
    EXPECT_EQ(VariantToStr(QVariant(qlonglong(17))), QStringLiteral("17"));
    EXPECT_EQ(VariantToStr(QVariant(QStringLiteral("x"))), QStringLiteral("x"));
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet its text is expected to read 0.3.
    EXPECT_EQ(VariantToStr(QVariant(0.1 + 0.2)), QStringLiteral("0.3"));
    EXPECT_EQ(VariantAsInteger(QVariant(QStringLiteral("17"))), 17);
    EXPECT_EQ(VariantAsInteger(QVariant(QStringLiteral(" 18\r\n"))), 18);
    EXPECT_EQ(VariantAsInteger(QVariant(qlonglong(-5))), -5);
    // 2.6 is expected to round to 3, not to be cut to 2.
    EXPECT_EQ(VariantAsInteger(QVariant(2.6)), 3);
    EXPECT_DOUBLE_EQ(VariantAsFloat(QVariant(QStringLiteral("12.25"))), 12.25);
    EXPECT_DOUBLE_EQ(VariantAsFloat(QVariant(qlonglong(3))), 3.0);
}

TEST(Variants, TextThatIsNoNumberIsAnError)
{
    EXPECT_THROW(VariantAsInteger(QVariant(QStringLiteral("abc"))), Error);
    // An empty string is no number, unlike a null value, which reads as 0.
    EXPECT_THROW(VariantAsInteger(QVariant(QString())), Error);
    EXPECT_THROW(VariantAsFloat(QVariant(QStringLiteral("1,5x"))), Error);
}
