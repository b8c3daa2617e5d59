// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in the user's language, the translation installed as the program installs it
// at start: the three error messages in English under en_US, the rest in Chinese under zh_CN,
// and every text as written under C. The errors come the way a user meets them, from psusim.

#include "tests/e2e/SessionFixture.h"
#include "tests/support/LocaleTestName.h"
#include "ui/Translation.h"

#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <ostream>

namespace {

struct Language
{
    const char *locale;
    bool translated;
    const char *trackError;    // status panel 2, a mode code the link cannot read
    const char *outputError;   // status panel 3, an output byte the recall cannot read
    const char *conversionBox; // the default error box the same byte shows
    const char *sendFailed;    // the error box of a line the port refused
    const char *errorTitle;
    const char *fileMenu;
    const char *saveButton;
    const char *outputOff;
    const char *configStatus; // status panel 1 before a port is chosen
};

void PrintTo(const Language &row, std::ostream *os)
{
    *os << row.locale;
}

const Language kLanguages[] = {
    {"C", false, "TRACK 出错重发!", "输出 出错", "'x' is not a valid integer value.", "发送失败 !",
     "Error", "&File", "Save", "OFF", "Please Config RS232 COM!"},
    {"en_US", true, "TRACK resent!", "Output error", "'x' is not a valid integer value.",
     "Send failed!", "Error", "&File", "Save", "OFF", "Please Config RS232 COM!"},
    {"zh_CN", true, "TRACK 出错重发!", "输出 出错", "“x”不是有效的整数。", "发送失败 !", "错误",
     "文件(&F)", "保存", "关", "请配置 RS232 串口!"},
};

class LanguageSession : public SessionFixture, public ::testing::WithParamInterface<Language>
{
protected:
    void SetUp() override
    {
        // Before any window takes its texts, as main installs it.
        translation =
            std::make_unique<Translation>(QLocale(QString::fromLatin1(GetParam().locale)));
        ASSERT_EQ(translation->Installed(), GetParam().translated);
        SessionFixture::SetUp();
    }
    void TearDown() override
    {
        SessionFixture::TearDown();
        translation.reset();
    }

    std::string Status(StatusPanel panel) const { return windows->Form1.StatusText(panel); }
    static QString Utf8(const char *text) { return QString::fromUtf8(text); }

    std::unique_ptr<Translation> translation;
};

TEST_P(LanguageSession, MenusButtonsAndStatusBeforeALink)
{
    const Language &row = GetParam();
    TForm1 &form = windows->Form1;
    EXPECT_EQ(Status(StatusPanel::Panel1), row.configStatus);
    EXPECT_EQ(Named<QMenu>(form, "File1").title(), Utf8(row.fileMenu));
    EXPECT_EQ(Named<QPushButton>(form, "BitBtn5").text(), Utf8(row.saveButton));
    EXPECT_EQ(Named<QPushButton>(form, "BitBtn4").text(), Utf8(row.outputOff));
}

TEST_P(LanguageSession, ModeCodeTheLinkCannotReadShowsInStatusPanel2)
{
    sim->EditFaults([](psusim::Faults &f) { f.badStatusMode = true; });
    ChoosePort(1);
    BoxAnswerer ok(QMessageBox::Ok);
    Click("ToolButton1");
    ASSERT_TRUE(WaitUntil([&] { return Status(StatusPanel::Panel2) == GetParam().trackError; }))
        << Status(StatusPanel::Panel2);
}

TEST_P(LanguageSession, OutputByteTheRecallCannotReadShowsInStatusPanel3)
{
    ChoosePort(1);
    LinkConfirmed();
    sim->EditFaults([](psusim::Faults &f) { f.badStatusOutput = true; });
    // The byte is also a conversion error, in the default error box.
    BoxAnswerer ok(QMessageBox::Ok);
    ChooseSlot("BitBtn6", windows->recall, QStringLiteral("2"));
    ASSERT_TRUE(WaitUntil([&] { return Status(StatusPanel::Panel3) == GetParam().outputError; }))
        << Status(StatusPanel::Panel3);
    ASSERT_TRUE(WaitUntil([&] { return !ok.Seen().empty(); }));
    EXPECT_EQ(ok.Seen().front().text, Utf8(GetParam().conversionBox));
}

TEST_P(LanguageSession, LineThePortRefusesShowsTheSendFailureBox)
{
    ChoosePort(1);
    LinkConfirmed();
    // The port is gone from under the panel: the output switch's line is refused.
    windows->Port.Close();
    BoxAnswerer yes(QMessageBox::Yes);
    Click("BitBtn4");
    ASSERT_TRUE(WaitUntil([&] { return !yes.Seen().empty(); }));
    EXPECT_EQ(yes.Seen().front().text, Utf8(GetParam().sendFailed));
    EXPECT_EQ(yes.Seen().front().title, Utf8(GetParam().errorTitle));
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageSession, ::testing::ValuesIn(kLanguages),
                         LocaleTestName());

} // namespace
