// SPDX-License-Identifier: GPL-3.0-or-later
// What the panel knows the supply holds, against psusim through the real serial component: a
// typed value is compared with the supply's value, not with an old text; a link and a model
// selection keep the setpoints the supply reported; an entry the panel cannot take leaves the
// supply alone and the field showing the supply's value.

#include "tests/faults/FaultFixture.h"
#include "tests/support/WindowHandlers.h"

#include <algorithm>
#include <ostream>

namespace {

const char *const kCaptions[] = {"1mV,1mA,0~30Vx2,0~3Ax2", "100mV,10mA,0~30Vx2,0~3Ax2",
                                 "100mV,10mA,0~30Vx2,0~5Ax2"};

class HeldSetpoint : public FaultFixture
{
protected:
    void SetUp() override { StartRig(); }

    // Linked to a supply of 12.345 V / 1.500 A and 6.000 V / 0.250 A, its output as given.
    void LinkTo(bool outputOn)
    {
        SupplyForLink(outputOn);
        Link();
        ASSERT_TRUE(SupplyRig::WaitUntil([&] {
            return panel.FieldText(Field::Edit5) == "12.345" &&
                   panel.FieldText(Field::Edit8) == "0.250";
        }));
    }

    // The user types text into field and presses Enter.
    static void Enter(Field field, const std::string &text)
    {
        SetField(field, text);
        SupplyRig::Handle([field] { PressEnter(field); });
    }

    static void Click(int spinner, bool up)
    {
        SupplyRig::Handle([=] { StepSetpoint(SpinnerField(spinner), up); });
    }

    // The supply's own panel sets channel 1 to 12.345 V.
    void SetAtTheSupply()
    {
        auto state = rig->sim.State();
        state.channels[0].millivolts = 12345;
        rig->sim.SetState(state);
    }

    int Millivolts(int channel) const { return rig->sim.State().channels[channel].millivolts; }
    int Milliamps(int channel) const { return rig->sim.State().channels[channel].milliamps; }

    // The setpoint lines psusim received from line index from on.
    std::vector<std::string> SetpointLinesFrom(size_t from) const
    {
        std::vector<std::string> setpoints;
        for (const std::string &line : LinesFrom(from)) {
            const bool setpoint = line.rfind("VSET", 0) == 0 || line.rfind("ISET", 0) == 0;
            if (setpoint && line.find(':') != std::string::npos)
                setpoints.push_back(line);
        }
        return setpoints;
    }

    bool refuse_ = false; // the port refuses every byte
};

// ---- A typed value is sent whenever the supply holds another ---------------------------------

enum class Between { Recall, FrontPanelThenLink, FrontPanelThenPoll };

struct RetypeCase
{
    const char *name;
    Between between; // makes the supply hold another value on channel 1, and the panel show it
    const char *shown;
};

void PrintTo(const RetypeCase &row, std::ostream *os)
{
    *os << row.name;
}

class RetypedValue : public HeldSetpoint, public ::testing::WithParamInterface<RetypeCase>
{
};

TEST_P(RetypedValue, IsSentAgainOnceTheSupplyShowedAnother)
{
    const RetypeCase &row = GetParam();
    LinkTo(false);
    Enter(Field::Edit5, "3.3");
    ASSERT_TRUE(rig->WaitForLine("VSET1:3.3"));
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Millivolts(0) == 3300; }));

    switch (row.between) {
    case Between::Recall: Recall("2"); break;
    case Between::FrontPanelThenLink:
        SetAtTheSupply();
        Link();
        break;
    case Between::FrontPanelThenPoll:
        SetAtTheSupply();
        SwitchOnAndPoll();
        break;
    }
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.FieldText(Field::Edit5) == row.shown; }));
    ASSERT_NE(Millivolts(0), 3300);

    // The same text again: the supply holds another value, so it goes out (from the flush
    // while the output is on).
    Enter(Field::Edit5, "3.3");
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return rig->CountLines("VSET1:3.3") == 2; }))
        << "the second 3.3 was not sent";
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Millivolts(0) == 3300; }));
    EXPECT_EQ(panel.FieldText(Field::Edit5), "3.300");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RetypedValue,
    ::testing::Values(RetypeCase{"Recall", Between::Recall, "2.000"},
                      RetypeCase{"FrontPanelChangeThenLink", Between::FrontPanelThenLink, "12.345"},
                      RetypeCase{"FrontPanelChangeThenPollReadback", Between::FrontPanelThenPoll,
                                 "12.345"}),
    [](const ::testing::TestParamInfo<RetypeCase> &info) { return info.param.name; });

TEST_F(HeldSetpoint, RefusedLineIsNotTakenForSentAndTheSameTextGoesOutNextTime)
{
    LinkTo(false);
    SetPortWriter([this](const uint8_t *data, size_t length) {
        return !refuse_ && rig->comm.WriteCommData(reinterpret_cast<const char *>(data),
                                                   static_cast<int>(length));
    });
    refuse_ = true;
    Enter(Field::Edit5, "3.3");
    EXPECT_EQ(panel.errorBoxes, std::vector<std::string>{"发送失败 !"});
    EXPECT_EQ(panel.FieldText(Field::Edit5), "12.345") << "the field shows what the supply holds";
    refuse_ = false;
    Enter(Field::Edit5, "3.3");
    ASSERT_TRUE(rig->WaitForLine("VSET1:3.3")) << "the text refused once was taken for sent";
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Millivolts(0) == 3300; }));
}

TEST_F(HeldSetpoint, TypedValueTheSupplyReportedIsNotSent)
{
    LinkTo(false);
    const size_t before = Lines().size();
    Enter(Field::Edit5, "12.345");
    Enter(Field::Edit6, "1.5");
    SupplyRig::Serve(500);
    EXPECT_EQ(SetpointLinesFrom(before), std::vector<std::string>{});
    EXPECT_EQ(panel.FieldText(Field::Edit6), "1.500");
}

// ---- A link and a model selection keep the supply's setpoints --------------------------------

struct ModelCase
{
    int model;
    std::vector<std::string> shownAfterSelecting; // Edit5..Edit8 once the model is selected
    const char *downLine;                         // UpDown1 down from 12.345 on that model
};

void PrintTo(const ModelCase &row, std::ostream *os)
{
    *os << "model " << row.model;
}

class ModelKept : public HeldSetpoint, public ::testing::WithParamInterface<ModelCase>
{
protected:
    std::vector<std::string> Setpoints() const
    {
        return {panel.FieldText(Field::Edit5), panel.FieldText(Field::Edit6),
                panel.FieldText(Field::Edit7), panel.FieldText(Field::Edit8)};
    }
};

TEST_P(ModelKept, LinkKeepsTheChosenModelAndTheSupplysSetpoints)
{
    const ModelCase &row = GetParam();
    SupplyRig::Handle([&] { SelectModel(row.model); });
    LinkTo(false);
    ASSERT_TRUE(rig->WaitForLine("OUT0"));
    SupplyRig::Serve(500);
    EXPECT_EQ(ControlState.ModelIndex, row.model);
    EXPECT_EQ(panel.modelCaptions[row.model], std::string("->") + kCaptions[row.model - 1]);
    EXPECT_EQ(panel.windowCaption, kCaptions[row.model - 1]);
    EXPECT_EQ(Setpoints(), (std::vector<std::string>{"12.345", "1.500", "6.000", "0.250"}));

    // The first click steps from the supply's value, not from zero.
    Click(1, false);
    ASSERT_TRUE(rig->WaitForLine(row.downLine));
    EXPECT_EQ(rig->CountLines("VSET1:0."), 0u);
}

TEST_P(ModelKept, SelectingAModelShowsTheSetpointsAtItsResolutionAndSendsNothing)
{
    const ModelCase &row = GetParam();
    LinkTo(false);
    ASSERT_TRUE(rig->WaitForLine("OUT0"));
    const size_t before = Lines().size();
    SupplyRig::Handle([&] { SelectModel(row.model); });
    EXPECT_EQ(Setpoints(), row.shownAfterSelecting);
    SupplyRig::Serve(500);
    EXPECT_EQ(LinesFrom(before), std::vector<std::string>{});
    EXPECT_EQ(Millivolts(0), 12345);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ModelKept,
    ::testing::Values(ModelCase{1, {"12.345", "1.500", "6.000", "0.250"}, "VSET1:12.344"},
                      ModelCase{2, {"12.35", "1.50", "6.00", "0.25"}, "VSET1:12.34"},
                      ModelCase{3, {"12.35", "1.50", "6.00", "0.25"}, "VSET1:12.34"}),
    [](const ::testing::TestParamInfo<ModelCase> &info) {
        return "Model" + std::to_string(info.param.model);
    });

TEST_F(HeldSetpoint, ClickDownFromACurrentBeyondTheModelBringsItToTheLimit)
{
    // A supply holding 4 A, linked as model 3, then model 1 (3.2 A) selected.
    SupplyRig::Handle([] { SelectModel(3); });
    psusim::SupplyState state;
    state.channels[0] = {12345, 4000};
    state.channels[1] = {6000, 250};
    rig->sim.SetState(state);
    Link();
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return panel.FieldText(Field::Edit6) == "4.000"; }));
    SupplyRig::Handle([] { SelectModel(1); });
    ASSERT_EQ(panel.FieldText(Field::Edit6), "4.000");

    // Up from beyond the limit: nothing goes out, and the status bar says why.
    const size_t before = Lines().size();
    Click(2, true);
    SupplyRig::Serve(500);
    EXPECT_EQ(SetpointLinesFrom(before), std::vector<std::string>{});
    EXPECT_EQ(panel.StatusText(StatusPanel::Panel3), "4.000 A is beyond 3.2 A");
    EXPECT_EQ(panel.FieldText(Field::Edit6), "4.000");
    EXPECT_EQ(Milliamps(0), 4000);

    // Down: to the limit.
    Click(2, false);
    ASSERT_TRUE(rig->WaitForLine("ISET1:3.2"));
    EXPECT_EQ(panel.FieldText(Field::Edit6), "3.200");
    EXPECT_EQ(SetpointLinesFrom(before), std::vector<std::string>{"ISET1:3.2"});
    ASSERT_TRUE(SupplyRig::WaitUntil([&] { return Milliamps(0) == 3200; }));
}

// ---- An entry the panel cannot take changes nothing on the supply -----------------------------

enum class Path { Enter, SpinUp, SpinDown, Flush };

struct RejectCase
{
    const char *name;
    Field field;
    const char *text;
    Path path;
    const char *status;
    const char *shown;              // the field afterwards
    std::vector<std::string> lines; // setpoint lines that go out
};

void PrintTo(const RejectCase &row, std::ostream *os)
{
    *os << row.name;
}

class RejectedEntry : public HeldSetpoint, public ::testing::WithParamInterface<RejectCase>
{
};

int SpinnerOf(Field field)
{
    switch (field) {
    case Field::Edit5: return 1;
    case Field::Edit6: return 2;
    case Field::Edit7: return 3;
    default: return 4;
    }
}

TEST_P(RejectedEntry, LeavesTheSupplyAloneAndShowsItsValueAndWhy)
{
    const RejectCase &row = GetParam();
    const bool flush = row.path == Path::Flush;
    LinkTo(flush);
    if (flush) {
        // Polling: a click waits for the flush, and the user types over it and leaves.
        ASSERT_TRUE(SupplyRig::WaitUntil([&] { return PollLines().size() >= 9; }));
        Click(SpinnerOf(row.field), true);
        SetField(row.field, row.text);
    }
    const auto start = rig->sim.State().channels;
    const size_t before = Lines().size();
    switch (row.path) {
    case Path::Enter: Enter(row.field, row.text); break;
    case Path::SpinUp:
    case Path::SpinDown:
        SetField(row.field, row.text);
        Click(SpinnerOf(row.field), row.path == Path::SpinUp);
        break;
    case Path::Flush: break;
    }
    ASSERT_TRUE(SupplyRig::WaitUntil([&] {
        return panel.StatusText(StatusPanel::Panel3) == row.status;
    })) << panel.StatusText(StatusPanel::Panel3);
    EXPECT_EQ(panel.FieldText(row.field), row.shown);
    for (const std::string &line : row.lines)
        ASSERT_TRUE(rig->WaitForLine(line));
    // Long enough for a flush or a line to arrive.
    SupplyRig::Serve(flush ? 3500 : 500);
    EXPECT_EQ(SetpointLinesFrom(before), row.lines);
    if (row.lines.empty()) {
        EXPECT_EQ(rig->sim.State().channels, start);
    }
    EXPECT_EQ(panel.FieldText(row.field), row.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Entries, RejectedEntry,
    ::testing::Values(
        RejectCase{"EnterVoltageBeyond", Field::Edit7, "33", Path::Enter, "33 V is beyond 32 V",
                   "6.000", {}},
        RejectCase{"EnterNoNumber", Field::Edit5, "12..5", Path::Enter, "12..5 is not a number",
                   "12.345", {}},
        RejectCase{"EnterCurrentBeyond", Field::Edit6, "3.5", Path::Enter,
                   "3.5 A is beyond 3.2 A", "1.500", {}},
        RejectCase{"EnterEmpty", Field::Edit8, "", Path::Enter, "No number entered", "0.250", {}},
        RejectCase{"SpinUpOnVoltageBeyondStepsFromTheSupply", Field::Edit7, "33", Path::SpinUp,
                   "33 V is beyond 32 V", "6.001", {"VSET2:6.001"}},
        RejectCase{"SpinDownOnNoNumberStepsFromTheSupply", Field::Edit5, "12..5", Path::SpinDown,
                   "12..5 is not a number", "12.344", {"VSET1:12.344"}},
        RejectCase{"SpinDownOnCurrentBeyondStepsFromTheSupply", Field::Edit6, "3.5",
                   Path::SpinDown, "3.5 A is beyond 3.2 A", "1.499", {"ISET1:1.499"}},
        RejectCase{"FlushOfVoltageBeyond", Field::Edit7, "33", Path::Flush,
                   "33 V is beyond 32 V", "6.000", {}},
        RejectCase{"FlushOfNoNumber", Field::Edit5, "12..5", Path::Flush,
                   "12..5 is not a number", "12.345", {}}),
    [](const ::testing::TestParamInfo<RejectCase> &info) { return info.param.name; });
// clang-format on

} // namespace
