#include "core/panel_cycle.h"

#include "tests/fakes/fakes.h"
#include "tests/fakes/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class PanelCycleTest : public ::testing::Test {
protected:
    PanelCycleTest() {
        for (const DataCategory& c : Categories) {
            panels.push_back(std::make_unique<FakePanel>(std::string(c.panel), log));
            panels.back()->caption = std::string(c.idleCaption);
            labels.push_back(std::make_unique<FakeLabel>(std::string(c.label), log));
        }
        std::array<PanelCycle::Controls, CategoryCount> controls{};
        for (std::size_t i = 0; i < CategoryCount; ++i) {
            controls[i] = {panels[i].get(), labels[i].get()};
        }
        cycle = std::make_unique<PanelCycle>(controls, dialog, port, messages);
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
    FakeMessageBox messages;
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
    // The panel shows the upload before the first byte blocks the window.
    EXPECT_LT(IndexOf("Panel3.repaint="), IndexOf("port.write=<"));
    // The count keeps the Ready number through the start mark, then names each byte sent.
    EXPECT_EQ(Label(CategoryId::VHF).shownCaptions,
              (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_LT(IndexOf("Label1.caption=0"), IndexOf("port.write=B"));
    EXPECT_GT(IndexOf("Label1.caption=0"), IndexOf("port.write=A"));

    EXPECT_EQ(cycle->StateOf(CategoryId::VHF), PanelCycle::State::Idle);
    EXPECT_EQ(Panel(CategoryId::VHF).color, 0x808080u);
    EXPECT_EQ(Panel(CategoryId::VHF).caption, " VHF \u00e1tj\u00e1tsz\u00f3k ");
    EXPECT_FALSE(Label(CategoryId::VHF).visible);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PanelCycleTest, EveryCategoryUsesItsOwnStartMarkPanelAndCaption) {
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
    };
    port.Open();
    for (const auto& c : cases) {
        port.written.clear();
        LoadFile(c.id, c.content);
        EXPECT_EQ(Enabled(), c.enabledWhileReady) << CategoryOf(c.id).name;
        EXPECT_EQ(Label(c.id).caption, std::to_string(c.wire.size() - 2));
        cycle->Click(c.id);
        EXPECT_EQ(port.Received("COM1"), c.wire) << CategoryOf(c.id).name;
        EXPECT_EQ(Panel(c.id).caption, CategoryOf(c.id).resetCaption);
    }
}

TEST_F(PanelCycleTest, FailedWriteKeepsTheUploadLookAndRetrySendsEverythingAgain) {
    LoadFile(CategoryId::UHF, "ABCDE$");
    port.Open();
    port.failWritesAfter = 3; // start mark, A, B go out; C fails

    EXPECT_THROW(cycle->Click(CategoryId::UHF), EComPort);

    EXPECT_EQ(port.Received("COM1"), ">AB");
    EXPECT_EQ(cycle->StateOf(CategoryId::UHF), PanelCycle::State::Uploading);
    EXPECT_EQ(Panel(CategoryId::UHF).color, 0x1152D2u);
    EXPECT_EQ(Panel(CategoryId::UHF).caption, " FELT\u00d6LT\u00c9S ");
    EXPECT_EQ(Label(CategoryId::UHF).caption, "1");
    EXPECT_TRUE(Label(CategoryId::UHF).visible);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, false, false}));

    port.failWritesAfter.reset();
    port.written.clear();
    cycle->Click(CategoryId::UHF);

    EXPECT_EQ(port.Received("COM1"), ">ABCDE$");
    EXPECT_EQ(cycle->StateOf(CategoryId::UHF), PanelCycle::State::Idle);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(PanelCycleTest, FailedUploadWithPortClosedAfterwardsShowsNotOpen) {
    LoadFile(CategoryId::DV, "XY$");
    port.Open();
    port.failWritesAfter = 0;
    EXPECT_THROW(cycle->Click(CategoryId::DV), EComPort);
    port.Close();

    cycle->Click(CategoryId::DV);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "ComPort hiba");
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

} // namespace
