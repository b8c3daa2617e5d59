// SPDX-License-Identifier: GPL-3.0-or-later
// The language the panel speaks: which locales install a translation, and the control's and the
// program layer's texts, whole or composed, as the panel shows them in each language. The texts
// composed here are those layers' own (EntryRejection, the program's checks, the runner), so
// that a change on either side shows.

#include "ui/Translation.h"
#include "control/Init.h"
#include "control/SetpointTable.h"
#include "program/ProgramCsv.h"
#include "program/ProgramRunner.h"
#include "program/ProgramStatus.h"
#include "program/Ramp.h"
#include "program/StepValidation.h"
#include "program/StopRule.h"
#include "tests/support/LocaleTestName.h"
#include "ui/PanelText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

namespace {

// Checks what a user reads with no translation, with English and with Chinese. A Translation
// object puts its language in force for as long as it lives, so the tests open one scope per
// language and call PanelText inside it. Small helpers drive the setpoint, CSV, ramp, runner and
// stop-rule code to obtain its texts, and the kTexts table pairs each source of a text with its
// three expected wordings. Some of the code under test reads the global ControlState, which the
// ControlTexts fixture resets before a row's text is made.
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
        // Lives only to the end of the inner block, so that the check after the block sees the
        // state its destructor leaves.
        const Translation translation{QLocale(QString::fromLatin1(GetParam().locale))};
        EXPECT_EQ(translation.Installed(), GetParam().installed);
        // Installed() alone does not show which language came in. "Not linked" is already English,
        // so en_US and en_GB install a translation and still leave it as it is; only the zh locale
        // may change it.
        EXPECT_EQ(PanelText("Not linked") != QStringLiteral("Not linked"),
                  GetParam().installed && GetParam().locale[0] == 'z');
    }
    // Nothing is left installed once it is gone: the original text again.
    EXPECT_EQ(PanelText("Not linked"), QStringLiteral("Not linked"));
}

// de_DE stands for a real language without a translation, C and POSIX for no language at all.
// en_GB is here beside en_US to show that the territory does not decide.
INSTANTIATE_TEST_SUITE_P(Locales, TranslationChoice,
                         ::testing::Values(LocaleCase{"C", false}, LocaleCase{"POSIX", false},
                                           LocaleCase{"de_DE", false}, LocaleCase{"en_US", true},
                                           LocaleCase{"en_GB", true}, LocaleCase{"zh_CN", true}),
                         LocaleTestName());

// A plain TEST beside the parametrised suite, which runs under the name Locales/TranslationChoice,
// so the two do not clash.
TEST(TranslationChoice, GoneTranslationLeavesTheOriginalTexts)
{
    {
        const Translation zh{QLocale(QStringLiteral("zh_CN"))};
        ASSERT_TRUE(zh.Installed());
        // Without this the last check would prove nothing: a text that never changed would also
        // read as the original afterwards.
        ASSERT_NE(PanelText("Not linked"), QStringLiteral("Not linked"));
    }
    EXPECT_EQ(PanelText("Not linked"), QStringLiteral("Not linked"));
}

// The control's text for a typed setpoint entry on channel 1's voltage.
std::string Rejection(const char *typed)
{
    // Receives the parsed number, which is of no interest here; only the returned text is used.
    double value = 0;
    // The row is dereferenced unchecked, so Edit5 must stay a field that has a setpoint row. The
    // limit in the text, 32 V for an entry of 99, depends on ControlState and so on the fixture's
    // reset.
    return EntryRejection(*SetpointRowFor(Field::Edit5), typed, value);
}

// Why the program layer refuses steps, as a program's first bad row gives it.
std::string BadRow(const ProgramStep &step, OutputMode mode)
{
    // The result is dereferenced without a check, so pass only a step that the given mode refuses.
    // With a single step in the list the text begins with "Row 1".
    return FirstBadRow({step}, mode)->Text();
}

// The channel counts from 0 here: StepWith(1, true, 5) sets the second voltage, which the text
// calls CH2. The other values keep the defaults of ProgramStep, so the one value set is what gets
// refused.
ProgramStep StepWith(int channel, bool voltage, double value)
{
    ProgramStep step;
    (voltage ? step.voltage : step.current)[channel] = value;
    return step;
}

// Returns the reader's complaint and drops whatever steps were read. The mode is fixed to
// independent, so a refusal comes from the text and not from a tracking mode.
std::string CsvProblem(const std::string &text)
{
    std::vector<ProgramStep> steps;
    return ReadProgramCsv(text, OutputMode::Independent, steps);
}

// Each argument provokes a refusal of its own: channel 2 with 3 rows gives "No such channel",
// while channel 0 passes that check and 20000 rows then break the limit of 10000.
std::string RampProblem(int channel, int rows)
{
    Ramp ramp;
    ramp.channel = channel;
    ramp.to = 5;
    ramp.rows = rows;
    std::vector<ProgramStep> steps;
    return MakeRamp(ramp, steps);
}

// The runner's text after a refused start; linked, so that the program itself is checked.
std::string NotStarted(bool linked, const ProgramStep &step)
{
    // The flag is global and decides how far Start gets: unlinked, the refusal is about the link;
    // linked, it is about the step.
    ControlState.Linked = linked;
    ProgramRunner runner;
    Program program;
    program.steps = {step};
    runner.Start(program);
    // Put back before returning, so that the link does not outlast this call. The runner keeps the
    // text of its refusal, which is read afterwards.
    ControlState.Linked = false;
    return runner.Text();
}

// Step and pass count from 0 and are shown from 1. Running(2, 1, 5, 250000) gives step 3, pass 2
// of 5, and 250000 ms = 250 s = 00:04:10 left. With a repeat of 1 the text names no pass; with 0
// it says "until stopped" and gives no time left.
std::string Running(size_t step, int pass, int repeat, int64_t leftMs)
{
    ScheduleSpot spot;
    spot.step = step;
    spot.pass = pass;
    spot.programLeftMs = leftMs;
    // The 12 is the number of steps in the program, the same for all these rows, hence "of 12".
    return RunningText(spot, 12, repeat);
}

// The channel here is the number shown, so 2 reads as CH2, unlike the index that StepWith takes.
// What to do about a reading that fails to come keeps its default; a row that wants a warning sets
// onMissing itself.
TStopRule Rule(int channel, RuleKind kind, double limit, int samples)
{
    TStopRule rule;
    rule.channel = channel;
    rule.kind = kind;
    rule.limit = limit;
    rule.samples = samples;
    return rule;
}

// A trip at 14:03:22 local time today, the time the text shows.
std::string Trip(const TStopRule &rule, double reading, int missingFor = 0)
{
    // Today's date is only a carrier: the hour, minute and second are overwritten below, and the
    // text shows nothing else of the time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 14;
    local.tm_min = 3;
    local.tm_sec = 22;
    // Lets mktime work out whether summer time applies at 14:03:22. The flag from localtime_r
    // belongs to the present moment, and on a day when the clocks change it could move the shown
    // time by an hour.
    local.tm_isdst = -1;
    TTrip trip;
    trip.rule = rule;
    trip.reading = reading;
    // Above 0, the text says for how many samples no reading came and leaves the reading out; at 0
    // it quotes the reading.
    trip.missingFor = missingFor;
    trip.wall = std::chrono::system_clock::from_time_t(std::mktime(&local));
    return TripText(trip);
}

struct TextCase
{
    const char *name;
    // A function and not a finished string, because the table is built before any test runs, while
    // several texts depend on ControlState as SetUp leaves it.
    std::function<std::string()> text; // as the control hands it over
    const char *c;                     // shown without a translation
    // Differs from c where the control's own text is Chinese: "发送失败 !" becomes "Send failed!".
    // English originals must come through unchanged.
    const char *en;
    const char *zh;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of the bytes of the struct.
void PrintTo(const TextCase &row, std::ostream *os)
{
    *os << row.name;
}

// Names become parts of test names, so they must be unique and hold only letters and digits. Some
// rows guard the matching of patterns: the "%2" in DevicePart belongs to the device's name and
// must survive the filling in of placeholders, while NearlyAPattern has the prefix but no device
// and so must stay untranslated.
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
    // The program layer's, whole and composed; a part that is a text of its own is shown in the
    // user's language too, a cell the user wrote as it is.
    {"RampWhole", [] { return RampProblem(2, 3); }, "No such channel", "No such channel",
     "没有该通道"},
    {"RampCount", [] { return RampProblem(0, 20000); }, "A ramp has at most 10000 steps",
     "A ramp has at most 10000 steps", "斜坡最多 10000 步"},
    {"NoSteps", [] { return FirstBadRow({}, OutputMode::Independent)->Text(); },
     "The program has no steps", "The program has no steps", "程序没有步骤"},
    {"RowBeyond", [] { return BadRow(StepWith(0, true, 99), OutputMode::Independent); },
     "Row 1: CH1 99 V is beyond 32 V", "Row 1: CH1 99 V is beyond 32 V",
     "第 1 行: CH1 99 V 超出 32 V"},
    {"RowMode", [] { return BadRow(StepWith(1, true, 5), OutputMode::Parallel); },
     "Row 1: CH2 voltage is not set in parallel mode",
     "Row 1: CH2 voltage is not set in parallel mode", "第 1 行: 并联模式下不设置 CH2 电压"},
    {"CsvCell", [] { return CsvProblem("duration_s,vset1_V\n1,abc\n"); },
     "Row 1: CH1 voltage \"abc\" is not a number", "Row 1: CH1 voltage \"abc\" is not a number",
     "第 1 行: CH1 电压“abc”不是数值"},
    {"CsvCellKept", [] { return CsvProblem("duration_s,output\n1,series\n"); },
     "Row 1: output \"series\" is not on, off or blank",
     "Row 1: output \"series\" is not on, off or blank",
     "第 1 行: 输出“series”不是 on、off 或空白"},
    {"CsvColumn", [] { return CsvProblem("duration_s,volts\n"); },
     "Not a program: no column is called \"volts\"", "Not a program: no column is called \"volts\"",
     "不是程序: 没有名为“volts”的列"},
    {"CsvEmpty", [] { return CsvProblem("\n"); }, "Not a program: the file is empty",
     "Not a program: the file is empty", "不是程序: 文件为空"},
    {"CsvTooLarge", [] { return CsvProblem(std::string(kMaxProgramFileBytes + 1, '\n')); },
     "Not a program: the file is larger than 1 MiB", "Not a program: the file is larger than 1 MiB",
     "不是程序: 文件大于 1 MiB"},
    {"CsvTooManyRows",
     [] {
         // The loop runs up to and including kMaxProgramRows, one row too many. At two bytes a row
         // the text is about 20 kB, far below 1 MiB, so the row limit is what refuses it and not
         // the file size.
         std::string text = "duration_s\n";
         for (size_t k = 0; k <= kMaxProgramRows; ++k)
             text += "1\n";
         return CsvProblem(text);
     },
     "Not a program: more than 10000 rows", "Not a program: more than 10000 rows",
     "不是程序: 超过 10000 行"},
    {"CsvCellCut",
     [] { return CsvProblem("duration_s,vset1_V\n1," + std::string(41, 'a') + "\n"); },
     "Row 1: CH1 voltage \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\u2026\" is not a number",
     "Row 1: CH1 voltage \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\u2026\" is not a number",
     "第 1 行: CH1 电压“aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\u2026”不是数值"},
    {"RowAboveAWeek",
     [] {
         ProgramStep step;
         // One millisecond past the longest step allowed, the smallest duration this check
         // refuses.
         step.durationMs = kMaxStepMs + 1;
         return BadRow(step, OutputMode::Independent);
     },
     "Row 1: Duration above 7 days", "Row 1: Duration above 7 days", "第 1 行: 持续时间超过 7 天"},
    {"RampDwellAboveAWeek",
     [] {
         Ramp ramp;
         ramp.rows = 2;
         // 1e300 seconds fits no 64-bit count of milliseconds. The conversion must still give a
         // value above the limit; one that wrapped round could pass as a valid dwell.
         ramp.dwellMs = StepMsFromSeconds(1e300);
         std::vector<ProgramStep> steps;
         return MakeRamp(ramp, steps);
     },
     "Dwell above 7 days", "Dwell above 7 days", "停留时间超过 7 天"},
    {"NotStartedBusy",
     [] {
         // Spelled out here, not obtained from a runner, so this row checks the display alone: if
         // the runner's wording changes, change it here as well. The same goes for the other rows
         // that return a literal.
         return std::string("Program not started: the panel is busy; try again once it is done");
     },
     "Program not started: the panel is busy; try again once it is done",
     "Program not started: the panel is busy; try again once it is done",
     "程序未启动: 面板正忙; 请在完成后重试"},
    {"NotResumedBusy",
     [] {
         return std::string("Program not resumed: the panel is busy; try again once it is done");
     },
     "Program not resumed: the panel is busy; try again once it is done",
     "Program not resumed: the panel is busy; try again once it is done",
     "程序未继续: 面板正忙; 请在完成后重试"},
    {"NotStartedUnlinked", [] { return NotStarted(false, ProgramStep{}); },
     "Program not started: not linked, nothing more is sent",
     "Program not started: not linked, nothing more is sent", "程序未启动: 未连接, 不再发送"},
    {"NotStartedRow",
     [] {
         ProgramStep step;
         // Half a second is under the minimum of 1 s. The text nests three parts, the runner's
         // prefix, the row and the reason, and each has to be translated in its place.
         step.durationMs = 500;
         return NotStarted(true, step);
     },
     "Program not started: Row 1: Duration below 1 s",
     "Program not started: Row 1: Duration below 1 s", "程序未启动: 第 1 行: 持续时间小于 1 s"},
    {"Running", [] { return Running(2, 0, 1, 250000); }, "Program: step 3 of 12, 00:04:10 left",
     "Program: step 3 of 12, 00:04:10 left", "程序: 第 3/12 步, 剩余 00:04:10"},
    {"RunningPasses", [] { return Running(2, 1, 5, 250000); },
     "Program: step 3 of 12, pass 2 of 5, 00:04:10 left",
     "Program: step 3 of 12, pass 2 of 5, 00:04:10 left",
     "程序: 第 3/12 步, 第 2/5 遍, 剩余 00:04:10"},
    {"RunningUntilStopped", [] { return Running(2, 1, 0, 0); },
     "Program: step 3 of 12, pass 2, until stopped", "Program: step 3 of 12, pass 2, until stopped",
     "程序: 第 3/12 步, 第 2 遍, 直到停止"},
    {"PausedByHand", [] { return std::string("Program paused: manual change, step 3 of 12"); },
     "Program paused: manual change, step 3 of 12", "Program paused: manual change, step 3 of 12",
     "程序已暂停: 手动更改, 第 3/12 步"},
    {"EndNotOff", [] { return std::string("Program ended; output not switched off: Not linked"); },
     "Program ended; output not switched off: Not linked",
     "Program ended; output not switched off: Not linked", "程序已结束; 输出未关闭: 未连接"},
    {"Rule", [] { return RuleText(Rule(2, RuleKind::TimeOn, 60, 1)); }, "CH2 time on reached 60 s",
     "CH2 time on reached 60 s", "CH2 输出时间达到 60 s"},
    {"RuleCurrent", [] { return RuleText(Rule(1, RuleKind::CurrentBelow, 0.5, 1)); },
     "CH1 current below 0.500 A", "CH1 current below 0.500 A", "CH1 电流低于 0.500 A"},
    {"Trip", [] { return Trip(Rule(1, RuleKind::CurrentBelow, 0.1, 3), 0.098); },
     "Stopped: CH1 current 0.098 A below 0.100 A for 3 samples, 14:03:22",
     "Stopped: CH1 current 0.098 A below 0.100 A for 3 samples, 14:03:22",
     "已停止: CH1 电流 0.098 A 低于 0.100 A, 连续 3 个样本, 14:03:22"},
    {"TripOneSample", [] { return Trip(Rule(2, RuleKind::EnergyReached, 1.5, 1), 1.5); },
     "Stopped: CH2 energy 1.500 Wh reached 1.500 Wh for 1 sample, 14:03:22",
     "Stopped: CH2 energy 1.500 Wh reached 1.500 Wh for 1 sample, 14:03:22",
     "已停止: CH2 能量 1.500 Wh 达到 1.500 Wh, 连续 1 个样本, 14:03:22"},
    {"TripMissing", [] { return Trip(Rule(1, RuleKind::CurrentAbove, 1, 3), 0, 4); },
     "Stopped: CH1 current above 1.000 A: no reading for 4 samples, 14:03:22",
     "Stopped: CH1 current above 1.000 A: no reading for 4 samples, 14:03:22",
     "已停止: CH1 电流高于 1.000 A: 连续 4 个样本无读数, 14:03:22"},
    {"WarningMissing",
     [] {
         TStopRule rule = Rule(2, RuleKind::VoltageBelow, 3.3, 1);
         // Turns the opening word from "Stopped" into "Warning"; TripMissing shows the same kind
         // of text with the default.
         rule.onMissing = MissingReading::Warn;
         return Trip(rule, 0, 2);
     },
     "Warning: CH2 voltage below 3.300 V: no reading for 2 samples, 14:03:22",
     "Warning: CH2 voltage below 3.300 V: no reading for 2 samples, 14:03:22",
     "警告: CH2 电压低于 3.300 V: 连续 2 个样本无读数, 14:03:22"},
    {"ProgramTripped",
     [] {
         return std::string(
             "Program stopped: CH1 time on 61 s reached 60 s for 1 sample, 14:03:22");
     },
     "Program stopped: CH1 time on 61 s reached 60 s for 1 sample, 14:03:22",
     "Program stopped: CH1 time on 61 s reached 60 s for 1 sample, 14:03:22",
     "程序已停止: CH1 输出时间 61 s 达到 60 s, 连续 1 个样本, 14:03:22"},
};

class ControlTexts : public ::testing::TestWithParam<TextCase>
{
protected:
    // The limit of the model the rejections quote.
    void SetUp() override { ControlState.Reset(); }
};

// The text is made once, with no translation alive, and that same string is then shown three
// times. The English scope closes before the Chinese one opens, so the two are never installed
// together.
TEST_P(ControlTexts, ShownInTheUsersLanguageWithTheirOwnPartsKept)
{
    const TextCase &row = GetParam();
    const std::string text = row.text();
    // Stops the row here if the source's wording has changed, since the translations below are
    // looked up from that wording.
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

// A NUL in a file's cell: the message is shown whole, to its end, in either language.
TEST(PanelTexts, ANulInACellDoesNotCutTheMessageShort)
{
    // Built by count, because a string made from the literal "\0" would end at the NUL and be
    // empty.
    const std::string nul(1, '\0');
    const std::string text = CsvProblem("duration_s\n1" + nul + "2\n");
    // Compares std::string objects by length, so the part after the NUL counts too. This shows
    // that the CSV reader kept the cell whole before the display is tested.
    ASSERT_EQ(text, "Row 1: duration \"1" + nul + "2\" is not a number of seconds");
    // The cell as a QString, which counts its characters and so can hold the NUL between the
    // digits.
    const QString cell = QStringLiteral("1") + QChar(0) + QStringLiteral("2");
    {
        const Translation en{QLocale(QStringLiteral("en_US"))};
        ASSERT_TRUE(en.Installed());
        EXPECT_EQ(PanelText(text),
                  QStringLiteral("Row 1: duration \"%1\" is not a number of seconds").arg(cell));
    }
    {
        const Translation zh{QLocale(QStringLiteral("zh_CN"))};
        ASSERT_TRUE(zh.Installed());
        // The cell goes in by arg after the conversion, since fromUtf8 on a plain char pointer
        // would stop at a NUL.
        EXPECT_EQ(PanelText(text), QString::fromUtf8("第 1 行: 持续时间“%1”不是秒数").arg(cell));
    }
}

} // namespace
