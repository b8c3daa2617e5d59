// SPDX-License-Identifier: GPL-3.0-or-later
// Queries answered from what the link and the poll read: identity, setpoints and limits, the
// client's own status; several on a line in one reply.

#include "psu/Version.h"
#include "tests/remote/dispatch/DispatchRig.h"

namespace {

const std::string kVersion = PSU_VERSION;

TEST_F(DispatchRig, IdentityBeforeAndAfterALink)
{
    TestClient &client = Connect();
    // With no supply linked, the model and the supply's identity both read 0; only the name and
    // the version are known.
    EXPECT_EQ(Ask(client, "*IDN?"), "psupanel,0,0," + kVersion);
    Link(false);
    EXPECT_EQ(Ask(client, "*IDN?"),
              "psupanel,1mV 1mA 0~30Vx2 0~3Ax2,PSUSIM DUAL-30V V1.0," + kVersion);
    // Losing the port clears the supply's identity but not the model, so only the third field
    // falls back to 0.
    SupplyRig::Handle([] { LoseDevice("COM1"); });
    EXPECT_EQ(Ask(client, "*IDN?"), "psupanel,1mV 1mA 0~30Vx2 0~3Ax2,0," + kVersion)
        << "the identity is forgotten with the supply";
    EXPECT_EQ(rig.CountLines("*IDN?"), 1u) << "no query of its own for a client";
}

struct AnswerRow
{
    const char *name;
    const char *line;
    // May contain 9.9.9, which the test replaces with the real version, so the rows need no change
    // when that does.
    const char *reply;
};

// After a link with the output off: 12.345 V 1.500 A on channel 1, 6.000 V 0.250 A on 2.
const AnswerRow kAnswerRows[] = {
    {"Compound", "*IDN?;VOLT?;OUTP?;INST:NSEL?",
     "psupanel,1mV 1mA 0~30Vx2 0~3Ax2,PSUSIM DUAL-30V V1.0,9.9.9;12.345;0;1"},
    {"Setpoints", "VOLT?;CURR?;SOUR2:VOLT?;:SOUR2:CURR?", "12.345;1.500;6.000;0.250"},
    {"SelectedChannel", "INST CH2;VOLT?;INST?;INST:NSEL?", "6.000;CH2;2"},
    {"Limits", "VOLT? MAX;VOLT? MIN;CURR? MAX", "32.000;0.000;3.200"},
    {"SupplyForms", "VSET1?;ISET2?;STATUS?", "12.345;0.250;TRK:0,1 OUT=0"},
    {"Mode", "OUTP:MODE?", "IND"},
    {"CommonQueries", "*TST?;SYST:VERS?;*ESE 32;*ESE?;*SRE 16;*SRE?;*STB?", "0;1999.0;32;16;0"},
    {"EmptyErrorQueue", "SYST:ERR?", "0,\"No error\""},
    {"ParseErrorCutsTheLine", "VOLT?;BOGUS;OUTP?", "12.345"},
};

class Answers : public DispatchRig, public ::testing::WithParamInterface<AnswerRow>
{
};

TEST_P(Answers, ComeInOneLineFromWhatThePanelKnows)
{
    Link(false);
    TestClient &client = Connect();
    std::string expected = GetParam().reply;
    const size_t stub = expected.find("9.9.9");
    if (stub != std::string::npos)
        expected.replace(stub, 5, kVersion);
    EXPECT_EQ(Ask(client, GetParam().line), expected);
    // Gives a second reply, or a query on its way to the supply, time to appear before the two
    // checks below.
    SupplyRig::Serve(50);
    EXPECT_EQ(client.replies.size(), 1u) << Joined(client.replies);
    for (const std::string &line : Tapped())
        EXPECT_EQ(line.find('?'), std::string::npos) << "a query went out: " << line;
}

INSTANTIATE_TEST_SUITE_P(Dispatch, Answers, ::testing::ValuesIn(kAnswerRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DispatchRig, AQueryThatCannotBeAnsweredGivesNotANumberAndItsError)
{
    // Selects a model without linking, so no setpoint or status has been read from a supply.
    ControlState.ModelIndex = 1;
    TestClient &client = Connect();
    // 9.91E+37 is the number SCPI uses for "not a number". The output state is still answered with
    // 0, so the four queries leave three errors, one for each number that could not be given.
    EXPECT_EQ(Ask(client, "VOLT?;OUTP?;VSET2?;STATUS?"), "9.91E+37;0;9.91E+37;9.91E+37");
    EXPECT_EQ(Errors(client), std::vector<std::string>(3, "-230,\"Data corrupt or stale\""));
}

TEST_F(DispatchRig, ALineTheSocketRejectedQueuesItsErrorInTurn)
{
    TestClient &client = Connect();
    // Handed to the dispatcher directly, in the form the socket gives a rejected line: no text,
    // only the error. Both must be kept, in order of arrival.
    dispatcher->Received(client.id, remote::ReceivedLine{"", remote::ScpiError::TooMuchData});
    dispatcher->Received(client.id, remote::ReceivedLine{"", remote::ScpiError::InvalidCharacter});
    EXPECT_EQ(Errors(client),
              (std::vector<std::string>{"-223,\"Too much data\"", "-101,\"Invalid character\""}));
}

} // namespace
