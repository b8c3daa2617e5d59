// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as the program reads it before any window: what each run option sets, what
// the information options answer, and the one line a bad value is refused with.
#include "app/StartOptions.h"
#include "psu/Version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// Expected result for a row without --listen. The listen members keep their defaults, so such a
// row also checks that parsing left them alone. An empty port and model 0 stand for options not
// given, as in the row where "--port COM1" expects model 0.
StartOptions Options(QString port, int model, bool link)
{
    StartOptions options;
    options.port = std::move(port);
    options.model = model;
    options.link = link;
    return options;
}

// Expected result for a --listen row, with port, model and link left at their defaults. The
// address has to be a numeric literal, because QHostAddress parses text and does not look up host
// names.
StartOptions Listening(const char *address, quint16 port)
{
    StartOptions options;
    options.listen = true;
    options.listenAddress = QHostAddress(QString::fromLatin1(address));
    options.listenPort = port;
    return options;
}

// Puts each argument in brackets so that blanks and boundaries show in a failure message:
// "--model" and " 2" become "[--model][ 2]". An empty list gives an empty string.
std::string Joined(const Arguments &arguments)
{
    std::string text;
    for (const std::string &argument : arguments)
        text += "[" + argument + "]";
    return text;
}

// Both spellings, "--port COM1" and "--port=COM25", have to give the same kind of result, in any
// order of options. A repeated option takes its last value: "--model 1 --model 3" expects 3.
TEST(StartOptions, RunOptionsSetWhatTheyName)
{
    struct Case
    {
        Arguments arguments;
        StartOptions expected;
    };
    // The first row is the baseline: no arguments must still mean a run, with default options. A
    // bare port such as "5025" expects the loopback address 127.0.0.1.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"--port", "COM1"}, Options("COM1", 0, false)},
        {{"--port=COM25"}, Options("COM25", 0, false)},
        {{"--port", "COM9", "--link"}, Options("COM9", 0, true)},
        {{"--link", "--port=COM2"}, Options("COM2", 0, true)},
        {{"--model", "1"}, Options("", 1, false)},
        {{"--model=2"}, Options("", 2, false)},
        {{"--model", "3", "--port", "COM4", "--link"}, Options("COM4", 3, true)},
        {{"--model", "1", "--model", "3"}, Options("", 3, false)},
        {{"--listen", "5025"}, Listening("127.0.0.1", 5025)},
        {{"--listen=0.0.0.0:6000"}, Listening("0.0.0.0", 6000)},
        {{"--listen", "[::1]:5025"}, Listening("::1", 5025)},
        // Qt's own options, and anything unknown, are left to Qt as before
        {{"-platform", "offscreen", "--port", "COM2"}, Options("COM2", 0, false)},
        {{"--frobnicate", "-style", "fusion"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("arguments: " + Joined(c.arguments));
        const CommandLine line = ReadCommandLine(c.arguments);
        // A failed assertion leaves the whole test, so later rows are not tried. The text printed
        // with it is what the parser answered instead of running.
        ASSERT_EQ(line.outcome, CommandLine::Outcome::Run) << line.text;
        // Members are compared one at a time, so a failure names the one that differs.
        EXPECT_EQ(line.options.port, c.expected.port);
        EXPECT_EQ(line.options.model, c.expected.model);
        EXPECT_EQ(line.options.link, c.expected.link);
        EXPECT_EQ(line.options.listen, c.expected.listen);
        EXPECT_EQ(line.options.listenAddress, c.expected.listenAddress);
        EXPECT_EQ(line.options.listenPort, c.expected.listenPort);
    }
}

// The rows pair --help or --version with input that is refused on its own: COM99, model 7, and
// --link without --port. The information option must win even when the bad value comes first.
TEST(StartOptions, InformationOptionsAnswerWhateverElseIsGiven)
{
    const std::string version = std::string("psupanel ") + PSU_VERSION + "\n";
    const std::vector<std::pair<Arguments, bool>> cases = {
        {{"--version"}, true},
        {{"--port", "COM99", "--version"}, true},
        {{"--help"}, false},
        {{"-h"}, false},
        {{"--model", "7", "--help"}, false},
        {{"--link", "--help"}, false},
    };
    for (const auto &[arguments, isVersion] : cases) {
        SCOPED_TRACE("arguments: " + Joined(arguments));
        const CommandLine line = ReadCommandLine(arguments);
        ASSERT_EQ(line.outcome, CommandLine::Outcome::Answer);
        // The version answer is compared whole, including its newline. Help is checked only by its
        // beginning, since rfind with position 0 can match nowhere else.
        if (isVersion)
            EXPECT_EQ(line.text, version);
        else
            EXPECT_EQ(line.text.rfind("usage: psupanel", 0), 0u) << line.text;
    }
}

TEST(StartOptions, HelpListsEveryRunOptionAndTheHeadlessRun)
{
    const std::string help = ReadCommandLine({"--help"}).text;
    // Each text may stand anywhere in the help, and the loop goes on after a miss, so one run
    // reports all that are absent.
    for (const char *text :
         {"--port COMn", "--model 1|2|3", "--link", "Do you Reset?", "--listen [ADDRESS:]PORT",
          "127.0.0.1", "[::1]:5025", "--version", "--help", "psupanel/ports/COMn",
          "QT_QPA_PLATFORM=offscreen psupanel --port COM1 --link"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

// An option with no value at all gets the rule alone, while a value that was given is quoted after
// it. So "--port" ends at the rule, but "--port=" adds an empty pair of quotes.
TEST(StartOptions, BadValueIsRefusedInOneLineNamingIt)
{
    struct Case
    {
        Arguments arguments;
        std::string expected; // the whole line
    };
    const std::string port = "psupanel: --port takes a port name COM1 to COM25";
    const std::string model = "psupanel: --model takes 1, 2 or 3";
    const std::string listen =
        "psupanel: --listen takes [ADDRESS:]PORT with a port from 1 to 65535";
    // An option that needs a value takes the next argument even if it looks like an option, so
    // "--port --link" is refused naming "--link". A good value does not excuse a later bad one:
    // "--model 2 --model 5" names 5.
    const std::vector<Case> cases = {
        {{"--port"}, port},
        {{"--port="}, port + ", not \"\""},
        {{"--port", "COM0"}, port + ", not \"COM0\""},
        {{"--port", "COM26"}, port + ", not \"COM26\""},
        {{"--port", "COM01"}, port + ", not \"COM01\""},
        {{"--port", "com1"}, port + ", not \"com1\""},
        {{"--port", "COM"}, port + ", not \"COM\""},
        {{"--port", "COM1x"}, port + ", not \"COM1x\""},
        {{"--port", "/dev/ttyUSB0"}, port + ", not \"/dev/ttyUSB0\""},
        {{"--port", "--link"}, port + ", not \"--link\""},
        {{"--model"}, model},
        {{"--model", "0"}, model + ", not \"0\""},
        {{"--model", "4"}, model + ", not \"4\""},
        {{"--model", "2.0"}, model + ", not \"2.0\""},
        {{"--model", " 2"}, model + ", not \" 2\""},
        {{"--model=two"}, model + ", not \"two\""},
        {{"--model", "2", "--model", "5"}, model + ", not \"5\""},
        {{"--listen"}, listen},
        {{"--listen", "0"}, listen + ", not \"0\""},
        {{"--listen", "65536"}, listen + ", not \"65536\""},
        {{"--listen", "::1"}, listen + ", not \"::1\""},
        {{"--listen=example.org:5025"}, listen + ", not \"example.org:5025\""},
        {{"--link"}, "psupanel: --link links the port --port opens: give --port too"},
        {{"--model", "2", "--link"},
         "psupanel: --link links the port --port opens: give --port too"},
        {{"--port", "COM1", "--link=yes"}, "psupanel: --link takes no value"},
        // the first bad value is the one named
        {{"--model", "9", "--port", "COM99"}, model + ", not \"9\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("arguments: " + Joined(c.arguments));
        const CommandLine line = ReadCommandLine(c.arguments);
        EXPECT_EQ(line.outcome, CommandLine::Outcome::Refuse);
        // The whole line is compared, and unlike the version answer it carries no newline at its
        // end.
        EXPECT_EQ(line.text, c.expected);
    }
}

} // namespace
