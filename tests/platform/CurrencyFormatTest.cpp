#include <gtest/gtest.h>

#include "platform/device/Locale.h"
#include "platform/text/CurrencyFormat.h"

namespace zorvan::platform {
namespace {

// Texts with the separators ICU writes: no-break space, narrow no-break space, right single quote.
#define NBSP "\u00a0"
#define NNBSP "\u202f"

TEST(CurrencyFormatTest, APriceIsShownInItsOwnLocaleAndCurrencyWhateverTheProcessLocale) {
  const struct {
    const char* locale;
    const char* price;
    const char* shown;
  } cases[] = {
      {"en_US", "0.99", "$0.99"},
      {"en_US", "1234.5", "$1,234.50"},
      {"de_DE", "4.49", "4,49" NBSP "€"},
      {"de_DE", "1234.5", "1.234,50" NBSP "€"},
      {"fr_FR", "1234.56", "1" NNBSP "234,56" NBSP "€"},
      {"ru_RU", "2.00", "2,00" NBSP "₽"},
      {"ru_RU", "1500", "1" NBSP "500,00" NBSP "₽"},
      {"en_GB", "0.79", "£0.79"},
      {"de_CH", "1234.5", "CHF" NBSP "1’234.50"},
      {"en_IN", "123456.7", "₹1,23,456.70"},
      {"ja_JP", "120", "￥120"},
      // The currency's own digits: yen has none, and halves go to the even neighbour.
      {"ja_JP", "120.5", "￥120"},
      {"ja_JP", "121.5", "￥122"},
      // A currency keyword wins over the region's currency, in the region's writing.
      {"de_DE@currency=USD", "0.99", "0,99" NBSP "$"},
      {"en_US@currency=EUR", "0.99", "€0.99"},
      // Read as a decimal: no binary rounding (2.675 as a double is 2.67499...), no lost digits.
      {"en_US", "2.675", "$2.68"},
      {"en_US", "19999999999999999.99", "$19,999,999,999,999,999.99"},
      {"en_US", "0", "$0.00"},
      {"en_US", "007.10", "$7.10"},
  };
  for (const char* process : {"en_US", "ru_RU"}) {
    setLocaleOverride(process);
    for (const auto& c : cases) {
      EXPECT_EQ(formatCurrency(c.price, c.locale), c.shown) << c.locale << " " << c.price << " (process " << process << ")";
    }
  }
  setLocaleOverride(std::nullopt);
}

TEST(CurrencyFormatTest, OnlyAPlainDecimalTextIsFormatted) {
  for (const char* price : {"", "-1", "+1", "1,5", ".5", "1.", "1..5", "1e3", " 1", "1 ", "0x10", "NaN", "١٢"}) {
    EXPECT_EQ(formatCurrency(price, "en_US"), std::nullopt) << '"' << price << '"';
  }
  EXPECT_EQ(formatCurrency(std::string(65, '9'), "en_US"), std::nullopt);
  EXPECT_TRUE(formatCurrency(std::string(64, '9'), "en_US"));
}

TEST(CurrencyFormatTest, CurrencyCodeAndRevenueOfAPurchaseRecord) {
  EXPECT_EQ(currencyCode("de_DE"), "EUR");
  EXPECT_EQ(currencyCode("en_US"), "USD");
  EXPECT_EQ(currencyCode("ru_RU"), "RUB");
  EXPECT_EQ(currencyCode("de_DE@currency=USD"), "USD");
  EXPECT_EQ(currencyCode("en"), "");  // a language alone has no currency
  EXPECT_EQ(currencyCode(""), "");

  const struct {
    const char* text;
    const char* canonical;
  } decimals[] = {{"4.49", "4.49"}, {"2.00", "2"}, {"01.50", "1.5"}, {"0.990", "0.99"}, {"000", "0"}, {"0.0", "0"},
                  {"1234567890123456789.10", "1234567890123456789.1"}};
  for (const auto& d : decimals) EXPECT_EQ(canonicalDecimal(d.text), d.canonical) << d.text;
}

}  // namespace
}  // namespace zorvan::platform
