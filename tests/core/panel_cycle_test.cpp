// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the panel cycle on recording stand-ins for the window's controls and the port:
// load, upload, a failure and its retry, as a panel and its label show them.

#include "core/panel_cycle.h"

#include "core/wire.h"
#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The window's panel and label of each category, in CategoryId order.
constexpr const char* PanelNames[] = {"Panel3", "Panel4", "Panel2", "Panel1"};
constexpr const char* LabelNames[] = {"Label1", "Label2", "Label3", "Label4"};

// The cycle with an upload runner that runs each upload on the spot through the engine,
// or, for the tests of what happens while an upload runs, one that the test drives.
class PanelCycleTest : public ::testing::Test {
protected:
    PanelCycleTest() {
        port.clock = &clock;
        Build(sync);
    }

    void Build(IUploadRunner& runner, PanelCycleHandlers handlers = {}) {
        panels.clear();
        labels.clear();
        for (const DataCategory& c : Categories) {
            const auto i = static_cast<std::size_t>(c.id);
            panels.push_back(std::make_unique<FakePanel>(PanelNames[i], log));
            panels.back()->caption = std::string(c.idleCaption);
            labels.push_back(std::make_unique<FakeLabel>(LabelNames[i], log));
        }
        std::array<PanelCycle::Controls, CategoryCount> controls{};
        for (std::size_t i = 0; i < CategoryCount; ++i) {
            controls[i] = {panels[i].get(), labels[i].get()};
        }
        cycle = std::make_unique<PanelCycle>(controls, dialog, link, runner, messages, app,
                                             std::move(handlers));
    }

    FakePanel& Panel(CategoryId id) { return *panels[static_cast<std::size_t>(id)]; }
    FakeLabel& Label(CategoryId id) { return *labels[static_cast<std::size_t>(id)]; }

    void LoadFile(CategoryId id, const std::string& content) {
        dialog.answers.push_back(
            dir.Write("data." + std::string(CategoryOf(id).extension), content));
        cycle->Click(id);
    }

    std::vector<bool> Enabled() const {
        std::vector<bool> result;
        for (const auto& p : panels) {
            result.push_back(p->enabled);
        }
        return result;
    }

    std::size_t IndexOf(const std::string& event) const {
        return static_cast<std::size_t>(std::find(log.begin(), log.end(), event) - log.begin());
    }

    TempDir dir;
    EventLog log;
    std::vector<std::unique_ptr<FakePanel>> panels;
    std::vector<std::unique_ptr<FakeLabel>> labels;
    FakeOpenDialog dialog;
    FakeComPort port{log};
    FakeClock clock;
    CoderLink link{port, clock};
    SyncUploadRunner sync{link};
    FakeMessageBox messages;
    FakeApplication app;
    std::unique_ptr<PanelCycle> cycle;
};

TEST_F(PanelCycleTest, LoadShowsReadyAndLocksTheOtherPanels) {
    LoadFile(CategoryId::VHF, "AB\r\nCD$XYZ");

    EXPECT_EQ(cycle->StateOf(CategoryId::VHF), PanelCycle::State::Ready);
    EXPECT_EQ(Panel(CategoryId::VHF).color, 0xA06F41u);
    EXPECT_EQ(Panel(CategoryId::VHF).caption, " START ");
    EXPECT_EQ(Label(CategoryId::VHF).caption, "4");
    EXPECT_TRUE(Label(CategoryId::VHF).visible);
    EXPECT_EQ(Label(CategoryId::VHF).shownCaptions, std::vector<std::string>{"4"});
    // Panels in table order: VHF, UHF, RH, DV.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(port.writeCalls, 0);
}

TEST_F(PanelCycleTest, CancelledDialogChangesNothing) {
    dialog.answers = {std::nullopt};
    cycle->Click(CategoryId::UHF);

    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(cycle->StateOf(CategoryId::UHF), PanelCycle::State::Idle);
}

TEST_F(PanelCycleTest, RefusedFileIsReportedAndStaysIdle) {
    LoadFile(CategoryId::RH, "no terminator here\r\n");

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Bet\u00f6lt\u00e9si hiba");
    EXPECT_NE(messages.shown[0].text.find("data.rhx"), std::string::npos);
    EXPECT_EQ(cycle->StateOf(CategoryId::RH), PanelCycle::State::Idle);
    EXPECT_TRUE(log.empty());
}

TEST_F(PanelCycleTest, SecondClickWithPortClosedOnlyShowsTheMessage) {
    LoadFile(CategoryId::VHF, "AB$");
    log.clear();

    cycle->Click(CategoryId::VHF);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "   A ComPort nincs megnyitva  ");
    EXPECT_EQ(messages.shown[0].caption, "ComPort hiba");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(cycle->StateOf(CategoryId::VHF), PanelCycle::State::Ready);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(PanelCycleTest, UploadSendsStartMarkDataAndTerminatorThenResets) {
    LoadFile(CategoryId::VHF, "AB\r\nCD$XYZ");
    port.Open();
    log.clear();
    Label(CategoryId::VHF).shownCaptions.clear();

    cycle->Click(CategoryId::VHF);

    EXPECT_EQ(port.Received("COM1"), "<ABCD$");
    EXPECT_EQ(port.writeCalls, 6); // one write per byte, start mark included
    // The panel shows the upload before the first byte goes out.
    EXPECT_LT(IndexOf("Panel3.repaint="), IndexOf("port.write=<"));
    // The count follows the line, not the writes (the table of drivers checks that it never
    // runs ahead of it); it ends on the last data byte.
    ASSERT_FALSE(Label(CategoryId::VHF).shownCaptions.empty());
    EXPECT_EQ(Label(CategoryId::VHF).shownCaptions.back(), "4");
    EXPECT_GT(IndexOf("Label1.caption=4"), IndexOf("port.write=$"));

    EXPECT_EQ(cycle->StateOf(CategoryId::VHF), PanelCycle::State::Idle);
    EXPECT_EQ(Panel(CategoryId::VHF).color, 0x808080u);
    EXPECT_EQ(Panel(CategoryId::VHF).caption, " VHF \u00e1tj\u00e1tsz\u00f3k ");
    EXPECT_FALSE(Label(CategoryId::VHF).visible);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(app.errors.empty());
}

TEST_F(PanelCycleTest, EveryCategoryUsesItsOwnStartMarkPanelAndCaption) {
    // The last row fills the buffer: 1899 data bytes and the "$".
    const std::string full(DataBufferSize - 1, 'F');
    const struct {
        CategoryId id;
        std::string content;
        std::string wire;
        std::vector<bool> enabledWhileReady;
    } cases[] = {
        {CategoryId::VHF, "AB$", "<AB$", {true, false, false, false}},
        {CategoryId::UHF, "1\n2$", ">12$", {false, true, false, false}},
        {CategoryId::RH, "#<$", "[#<$", {false, false, true, false}},
        {CategoryId::DV, "$", "]$", {false, false, false, true}},
        {CategoryId::DV, full + "$", "]" + full + "$", {false, false, false, true}},
    };
    port.Open();
    for (const auto& c : cases) {
        port.written.clear();
        LoadFile(c.id, c.content);
        EXPECT_EQ(Enabled(), c.enabledWhileReady) << CategoryOf(c.id).name;
        EXPECT_EQ(Label(c.id).caption, std::to_string(c.wire.size() - 2));
        cycle->Click(c.id);
        EXPECT_EQ(port.Received("COM1"), c.wire) << CategoryOf(c.id).name;
        EXPECT_EQ(Label(c.id).caption, std::to_string(c.wire.size() - 2)); // the last count
        EXPECT_EQ(Panel(c.id).caption, CategoryOf(c.id).resetCaption);
        EXPECT_EQ(cycle->StateOf(c.id), PanelCycle::State::Idle);
    }
}

TEST_F(PanelCycleTest, FailedWriteKeepsTheUploadLookAndRetryEndsTheCutRecordFirst) {
    LoadFile(CategoryId::UHF, "ABCDE$");
    port.Open();
    port.failWritesAfter = 3; // start mark, A, B go out; C fails

    cycle->Click(CategoryId::UHF);

    EXPECT_EQ(port.Received("COM1"), ">AB");
    ASSERT_EQ(app.errors.size(), 1u); // the standard error display
    EXPECT_NE(app.errors[0].find("COM1"), std::string::npos) << app.errors[0];
    EXPECT_FALSE(cycle->Busy());
    EXPECT_EQ(cycle->StateOf(CategoryId::UHF), PanelCycle::State::Uploading);
    EXPECT_EQ(Panel(CategoryId::UHF).color, 0x1152D2u);
    EXPECT_EQ(Panel(CategoryId::UHF).caption, " FELT\u00d6LT\u00c9S ");
    EXPECT_EQ(Label(CategoryId::UHF).caption, "1");
    EXPECT_TRUE(Label(CategoryId::UHF).visible);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, false, false}));

    // A retry that sends nothing: not even the "$" of the cut record goes out. The count
    // starts over from the file's own count, not the last attempt's, and ends on what left:
    // not the loaded count, the figure a finished upload ends on.
    port.failWritesAfter = 0;
    cycle->Click(CategoryId::UHF);
    EXPECT_EQ(port.Received("COM1"), ">AB");
    EXPECT_EQ(app.errors.size(), 2u);
    EXPECT_LT(IndexOf("Label2.caption=5"), log.size()) << "the count did not start over";
    EXPECT_EQ(Label(CategoryId::UHF).caption, "0");
    EXPECT_EQ(cycle->StateOf(CategoryId::UHF), PanelCycle::State::Uploading);

    port.failWritesAfter.reset();
    port.written.clear();
    cycle->Click(CategoryId::UHF);

    // The coder was left inside the cut record: "$" ends it before the new start mark.
    EXPECT_EQ(port.Received("COM1"), "$>ABCDE$");
    EXPECT_EQ(cycle->StateOf(CategoryId::UHF), PanelCycle::State::Idle);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(PanelCycleTest, FailedUploadWithPortClosedAfterwardsShowsNotOpen) {
    LoadFile(CategoryId::DV, "XY$");
    port.Open();
    port.failWritesAfter = 0;
    cycle->Click(CategoryId::DV);
    ASSERT_EQ(app.errors.size(), 1u);
    port.Close();

    cycle->Click(CategoryId::DV);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "ComPort hiba");
}

TEST_F(PanelCycleTest, VanishedDeviceHandsThePortBackToTheWindow) {
    int lost = 0;
    Build(sync, {.portLost = [&] { ++lost; }});
    LoadFile(CategoryId::VHF, "ABC$");
    port.Open();
    port.queueGone = true; // the first look at the queue finds the device gone

    cycle->Click(CategoryId::VHF);

    EXPECT_EQ(lost, 1);
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(cycle->StateOf(CategoryId::VHF), PanelCycle::State::Uploading);
}

TEST_F(PanelCycleTest, EachUploadNeedsItsOwnLoad) {
    port.Open();
    LoadFile(CategoryId::VHF, "A$");
    cycle->Click(CategoryId::VHF);
    const int runsAfterFirstCycle = dialog.runs;

    dialog.answers = {std::nullopt};
    cycle->Click(CategoryId::VHF);

    EXPECT_EQ(dialog.runs, runsAfterFirstCycle + 1);
    EXPECT_EQ(port.Received("COM1"), "<A$");
}

TEST_F(PanelCycleTest, WhileAnUploadRunsNoClickActsThenOrAfterwards) {
    ManualUploadRunner manual;
    int ended = 0;
    Build(manual, {.uploadEnded = [&] { ++ended; }});
    port.Open();
    LoadFile(CategoryId::RH, "ABC$");
    const int runs = dialog.runs;

    cycle->Click(CategoryId::RH);
    ASSERT_TRUE(cycle->Busy());
    EXPECT_EQ(manual.started, "[ABC$");
    EXPECT_EQ(cycle->StateOf(CategoryId::RH), PanelCycle::State::Uploading);

    // Clicks on the uploading panel and on the others while the bytes go out.
    for (const DataCategory& c : Categories) {
        cycle->Click(c.id);
    }
    EXPECT_EQ(manual.starts, 1);
    EXPECT_EQ(dialog.runs, runs);
    EXPECT_TRUE(messages.shown.empty());

    manual.Finish({true, {5}, 5, false, std::nullopt});
    EXPECT_FALSE(cycle->Busy());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(dialog.runs, runs); // nothing was queued for later
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(PanelCycleTest, CountFollowsTheBytesThatLeftThePort) {
    ManualUploadRunner manual;
    Build(manual);
    port.Open();
    LoadFile(CategoryId::VHF, "ABCD$");
    Label(CategoryId::VHF).shownCaptions.clear();
    cycle->Click(CategoryId::VHF);

    manual.Progress(1); // the start mark alone: still the loaded count
    manual.Progress(2); // "A" left: it is data byte 0
    manual.Progress(4);
    EXPECT_EQ(Label(CategoryId::VHF).shownCaptions, (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(cycle->StateOf(CategoryId::VHF), PanelCycle::State::Uploading);
    EXPECT_EQ(Panel(CategoryId::VHF).caption, " FELT\u00d6LT\u00c9S ");

    // The end brings the last count, then the idle look.
    manual.Finish({true, {6}, 6, false, std::nullopt});
    EXPECT_EQ(Label(CategoryId::VHF).shownCaptions, (std::vector<std::string>{"0", "2", "4"}));
    EXPECT_FALSE(Label(CategoryId::VHF).visible);
    EXPECT_EQ(Panel(CategoryId::VHF).color, 0x808080u);
}

} // namespace
