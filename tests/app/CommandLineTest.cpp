// SPDX-License-Identifier: GPL-3.0-or-later
// The program started as a user starts it: a bad option is refused on stderr with exit status 2
// before any window (without a display, Qt could not have started), and a headless run under the
// offscreen platform opens the port and links psusim from its options alone.

#include "control/QuerySequences.h"
#include "sim/Simulator.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;

TEST(CommandLine, BadValueIsRefusedWithStatusTwoBeforeAnyWindow)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--port", "COM26"}, "psupanel: --port takes a port name COM1 to COM25, not \"COM26\"\n"},
        {{"--model=0"}, "psupanel: --model takes 1, 2 or 3, not \"0\"\n"},
        {{"--listen", "70000"}, "psupanel: --listen takes [ADDRESS:]PORT"},
        {{"--link"}, "psupanel: --link links the port --port opens: give --port too\n"},
    };
    for (const auto &[arguments, expected] : cases) {
        SCOPED_TRACE("expected: " + expected);
        ChildProcess program;
        ChildProcess::Options options;
        options.out = ChildProcess::Stream::Pipe;
        options.err = ChildProcess::Stream::Pipe;
        // No display to reach: a window, or the application object, would end it otherwise.
        options.environment = {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="};
        std::string error;
        ASSERT_TRUE(program.Start(PSUPANEL_PROGRAM, arguments, options, &error)) << error;
        EXPECT_TRUE(program.WaitForStderr(expected, kDeadline));
        EXPECT_EQ(program.WaitForExit(kDeadline), 2);
        EXPECT_EQ(program.ReadStdoutToEnd(kDeadline), "");
    }
}

TEST(CommandLine, HeadlessRunOpensThePortAndLinksFromItsOptions)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    psusim::SimulatorOptions simOptions;
    simOptions.linkPath = (config.path() + "/psupanel/ports/COM1").toStdString();
    psusim::Simulator sim(simOptions);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;

    ChildProcess program;
    ChildProcess::Options options;
    options.out = ChildProcess::Stream::Null;
    options.err = ChildProcess::Stream::Null;
    options.environment = {"QT_QPA_PLATFORM=offscreen",
                           "XDG_CONFIG_HOME=" + config.path().toStdString()};
    ASSERT_TRUE(program.Start(PSUPANEL_PROGRAM, {"--model", "2", "--port", "COM1", "--link"},
                              options, &error))
        << error;
    // The link's queries, all of them, with no one there to answer a box.
    std::vector<std::string> expected;
    for (const QueryStep &step : kLinkSequence)
        expected.push_back(step.query);
    ASSERT_TRUE(sim.WaitForLines(expected.size(), kDeadline));
    EXPECT_EQ(sim.ReceivedLines(), expected);
    program.Kill();
    sim.Stop();
}

} // namespace
