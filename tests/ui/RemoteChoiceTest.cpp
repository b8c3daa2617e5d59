// SPDX-License-Identifier: GPL-3.0-or-later
// The remote control choice kept in $XDG_CONFIG_HOME/psupanel/psupanel.conf: what is written
// there, what is read back, and the defaults for a file that is missing or holds nonsense.
#include "ui/RemoteChoice.h"
#include "ui/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Points XDG_CONFIG_HOME at a temporary folder for each test, so that the settings of whoever runs
// the tests are neither read nor changed, and puts the variable back afterwards.
class RemoteChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        // Kept apart from the value, because qgetenv gives an empty array both for a variable that
        // is unset and for one set to nothing.
        hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (hadConfigHome_)
            qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString File() const { return config_.filePath(QStringLiteral("psupanel/psupanel.conf")); }
    // Makes the folder first, as a fresh configuration folder has none, and truncates, so nothing
    // of an earlier case is left in the file.
    void Write(const std::string &text)
    {
        ASSERT_TRUE(QDir(config_.path()).mkpath(QStringLiteral("psupanel")));
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    // A file that cannot be opened reads as empty text, so a search in it fails the test by
    // itself.
    std::string Read() const
    {
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir config_;
    bool hadConfigHome_ = false;
    QByteArray savedConfigHome_;
};

void ExpectChoice(const RemoteChoice &choice, bool enabled, quint16 port, bool network)
{
    EXPECT_EQ(choice.enabled, enabled);
    EXPECT_EQ(choice.port, port);
    EXPECT_EQ(choice.network, network);
}

TEST_F(RemoteChoiceTest, LivesInThePanelsFileUnderTheConfigurationFolder)
{
    EXPECT_EQ(SettingsFilePath(), File());
}

TEST_F(RemoteChoiceTest, NothingSavedIsOffOnTheDefaultPortForThisComputer)
{
    ExpectChoice(LoadRemoteChoice(), false, 5025, false);
    // Loading only reads: it must not leave a file behind.
    EXPECT_FALSE(QFile::exists(File()));
}

TEST_F(RemoteChoiceTest, SavedIsWrittenInTheRemoteGroupAndReadBack)
{
    // Ports 1 and 65535 are the ends of the valid range. Each case is saved over the one before,
    // so a key that was not rewritten would show.
    const std::vector<RemoteChoice> cases = {
        {true, 5025, false}, {true, 6001, true}, {false, 1, true}, {false, 65535, false}};
    for (const RemoteChoice &saved : cases) {
        SCOPED_TRACE("port " + std::to_string(saved.port));
        SaveRemoteChoice(saved);
        ExpectChoice(LoadRemoteChoice(), saved.enabled, saved.port, saved.network);
        // The text is checked as well as the loaded choice, since a mistake made alike in saving
        // and loading would cancel out.
        const std::string text = Read();
        EXPECT_NE(text.find("[remote]"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("enabled=") + (saved.enabled ? "true" : "false")),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("port=" + std::to_string(saved.port)), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("scope=") + (saved.network ? "network" : "loopback")),
                  std::string::npos)
            << text;
    }
}

TEST_F(RemoteChoiceTest, OtherGroupsOfTheFileStay)
{
    Write("[other]\nkept=yes\n");
    SaveRemoteChoice({true, 7000, false});
    EXPECT_NE(Read().find("kept=yes"), std::string::npos) << Read();
    ExpectChoice(LoadRemoteChoice(), true, 7000, false);
}

TEST_F(RemoteChoiceTest, NonsenseReadsAsTheDefaults)
{
    // Each file has one thing wrong. 65536 is one more than a quint16 holds and must not wrap
    // round, and the last file has a valid key in a group that is not the panel's.
    const std::vector<std::string> cases = {
        "[remote]\nport=0\n",          "[remote]\nport=65536\n",  "[remote]\nport=http\n",
        "[remote]\nport=-5\n",         "[remote]\nscope=world\n", "[remote]\nenabled=maybe\n",
        "[elsewhere]\nenabled=true\n",
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(text);
        Write(text);
        ExpectChoice(LoadRemoteChoice(), false, 5025, false);
    }
}

TEST(RemoteChoice, ScopeGivesTheAddressToListenAt)
{
    // The address depends on the scope: loopback for this computer alone, otherwise every
    // interface.
    EXPECT_EQ((RemoteChoice{true, 5025, false}.Address()), QHostAddress(QHostAddress::LocalHost));
    const QHostAddress network = RemoteChoice{true, 5025, true}.Address();
    EXPECT_EQ(network, QHostAddress(QHostAddress::Any));
    EXPECT_FALSE(network.isLoopback());
}

} // namespace
