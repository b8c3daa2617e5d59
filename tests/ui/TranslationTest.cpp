// SPDX-License-Identifier: GPL-3.0-or-later
// The language the panel speaks: which locales install a translation, and the control's texts,
// whole or composed, as the panel shows them in each language. The texts composed here are the
// control's own (EntryRejection), so that a change on either side shows.

#include "ui/Translation.h"
#include "control/Init.h"
#include "control/SetpointTable.h"
#include "ui/PanelText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct LocaleCase
{
    const char *locale;
    bool installed;
};

class TranslationChoice : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(TranslationChoice, OnlyTheShippedLanguagesInstallOne)
{
    {
        const Translation translation{QLocale(QString::fromLatin1(GetParam().locale))};
        EXPECT_EQ(translation.Installed(), GetParam().installed);
        EXPECT_EQ(PanelText("Not linked") != QStringLiteral("Not linked"),
                  GetParam().installed && GetParam().locale[0] == 'z');
    }
    // Nothing is left installed once it is gone: the original text again.
    EXPECT_EQ(PanelText("Not linked"), QStringLiteral("Not linked"));
}

INSTANTIATE_TEST_SUITE_P(Locales, TranslationChoice,
                         ::testing::Values(LocaleCase{"C", false}, LocaleCase{"POSIX", false},
                                           LocaleCase{"de_DE", false}, LocaleCase{"en_US", true},
                                           LocaleCase{"en_GB", true}, LocaleCase{"zh_CN", true}),
                         [](const auto &info) {
                             std::string name = info.param.locale;
                             for (char &c : name)
                                 if (c == '_')
                                     c = 'x';
                             return name;
                         });

TEST(TranslationChoice, GoneTranslationLeavesTheOriginalTexts)
{
    {
        const Translation zh{QLocale(QStringLiteral("zh_CN"))};
        ASSERT_TRUE(zh.Installed());
        ASSERT_NE(PanelText("Not linked"), QStringLiteral("Not linked"));
    }
    EXPECT_EQ(PanelText("Not linked"), QStringLiteral("Not linked"));
}

// The control's text for a typed setpoint entry on channel 1's voltage.
std::string Rejection(const char *typed)
{
    double value = 0;
    return EntryRejection(*SetpointRowFor(Field::Edit5), typed, value);
}

struct TextCase
{
    const char *name;
    std::function<std::string()> text; // as the control hands it over
    const char *c;                     // shown without a translation
    const char *en;
    const char *zh;
};

void PrintTo(const TextCase &row, std::ostream *os)
{
    *os << row.name;
}

const TextCase kTexts[] = {
    {"SendFailed", [] { return std::string("发送失败 !"); }, "发送失败 !", "Send failed!",
     "发送失败 !"},
    {"TrackError", [] { return std::string("TRACK 出错重发!"); }, "TRACK 出错重发!",
     "TRACK resent!", "TRACK 出错重发!"},
    {"OutputError", [] { return std::string("输出 出错"); }, "输出 出错", "Output error",
     "输出 出错"},
    {"Whole", [] { return std::string(kOutputOffAtSupplyText); }, "Output off at the supply",
     "Output off at the supply", "电源端已关闭输出"},
    {"NoNumber", [] { return Rejection("  "); }, "No number entered", "No number entered",
     "未输入数值"},
    {"NotANumber", [] { return Rejection("12..5"); }, "12..5 is not a number",
     "12..5 is not a number", "12..5 不是数值"},
    {"Below", [] { return Rejection("-1"); }, "-1 V is below 0 V", "-1 V is below 0 V",
     "-1 V 低于 0 V"},
    {"Beyond", [] { return Rejection("99"); }, "99 V is beyond 32 V", "99 V is beyond 32 V",
     "99 V 超出 32 V"},
    {"DevicePart", [] { return std::string("Device lost: /dev/ttyUSB0 %2"); },
     "Device lost: /dev/ttyUSB0 %2", "Device lost: /dev/ttyUSB0 %2", "设备丢失: /dev/ttyUSB0 %2"},
    {"Countdown", [] { return std::string("Remaining 37 seconds!"); }, "Remaining 37 seconds!",
     "Remaining 37 seconds!", "剩余 37 秒!"},
    {"ConversionBox", [] { return ExceptionBoxText("'x' is not a valid integer value"); },
     "'x' is not a valid integer value.", "'x' is not a valid integer value.",
     "“x”不是有效的整数。"},
    {"Unknown", [] { return std::string("TesmoA1"); }, "TesmoA1", "TesmoA1", "TesmoA1"},
    {"NearlyAPattern", [] { return std::string("Device lost:"); },
     "Device lost:", "Device lost:", "Device lost:"},
    {"Empty", [] { return std::string(); }, "", "", ""},
};

class ControlTexts : public ::testing::TestWithParam<TextCase>
{
protected:
    // The limit of the model the rejections quote.
    void SetUp() override { ControlState.Reset(); }
};

TEST_P(ControlTexts, ShownInTheUsersLanguageWithTheirOwnPartsKept)
{
    const TextCase &row = GetParam();
    const std::string text = row.text();
    ASSERT_EQ(text, row.c) << "the control's text itself";
    EXPECT_EQ(PanelText(text), QString::fromUtf8(row.c));
    {
        const Translation en{QLocale(QStringLiteral("en_US"))};
        ASSERT_TRUE(en.Installed());
        EXPECT_EQ(PanelText(text), QString::fromUtf8(row.en));
    }
    {
        const Translation zh{QLocale(QStringLiteral("zh_CN"))};
        ASSERT_TRUE(zh.Installed());
        EXPECT_EQ(PanelText(text), QString::fromUtf8(row.zh));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ControlTexts, ::testing::ValuesIn(kTexts),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
