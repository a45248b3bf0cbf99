// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the main window's logic that both front ends share: the input dropped and the
// close put off while an upload runs, the port shown after every change, and the light.
#include "core/main_window.h"

#include "tests/support/fakes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        for (const CategoryControlNames& names : CategoryControls) {
            const auto i = static_cast<std::size_t>(names.category);
            panels[i] = std::make_unique<FakePanel>(std::string(names.panel), log);
            labels[i] = std::make_unique<FakeLabel>(std::string(names.label), log);
            categories[i] = {panels[i].get(), labels[i].get()};
        }
        window = std::make_unique<MainWindow>(
            link, uploads, MainWindow::Controls{categories, toggle, light, timer, dialog}, view,
            messages, app);
    }

    // Loads a file for the panel, opens the port and starts the upload.
    void StartUpload() {
        dialog.answers.push_back(dir.Write("data.vhf", "AB$"));
        window->PanelClick(CategoryId::VHF);
        window->Toggle("ttyUSB0");
        window->PanelClick(CategoryId::VHF);
        ASSERT_TRUE(uploads.Running());
    }

    static UploadOutcome Failed(EComPort::Kind kind) {
        return {
            false, {1}, 4, true, EComPort(kind, "ttyUSB0", EComPort::Action::Write, "it failed")};
    }

    TempDir dir;
    EventLog log;
    std::array<std::unique_ptr<FakePanel>, CategoryCount> panels;
    std::array<std::unique_ptr<FakeLabel>, CategoryCount> labels;
    std::array<PanelCycle::Controls, CategoryCount> categories{};
    FakeCaption toggle;
    FakeLight light;
    FakeTimer timer;
    FakeOpenDialog dialog;
    FakeComPort port{log};
    FakeClock clock;
    CoderLink link{port, clock};
    ManualUploadRunner uploads;
    FakeView view;
    FakeMessageBox messages;
    FakeApplication app;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, EachPanelLoadsItsOwnCategoryIntoItsOwnLabel) {
    for (const CategoryControlNames& names : CategoryControls) {
        const DataCategory& category = CategoryOf(names.category);
        dialog.answers.push_back(dir.Write("data." + std::string(category.extension), "AB$"));
        window->PanelClick(names.category);
        EXPECT_EQ(dialog.filter, category.filter) << names.panel;
        // Its panel and label show it, and no other label.
        for (std::size_t i = 0; i < CategoryCount; ++i) {
            const bool own = i == static_cast<std::size_t>(names.category);
            EXPECT_EQ(labels[i]->visible, own) << names.panel << " label " << i;
            EXPECT_EQ(panels[i]->caption == " START ", own) << names.panel;
        }
        EXPECT_EQ(labels[static_cast<std::size_t>(names.category)]->caption, "2");
        EXPECT_EQ(window->Cycle().StateOf(names.category), PanelCycle::State::Ready);
        // Sent, so that the next panel is free to load.
        window->Toggle("ttyUSB0");
        window->PanelClick(names.category);
        uploads.Finish({true, {4}, 4, false, std::nullopt});
        window->Toggle("ttyUSB0");
    }
    EXPECT_EQ(CategoryOfPanel("Panel1"), CategoryId::DV);
    EXPECT_EQ(CategoryOfPanel("Panel3"), CategoryId::VHF);
    EXPECT_EQ(CategoryOfPanel("Label1"), std::nullopt);

    EXPECT_EQ(CategoryOfPanel("Panel5"), std::nullopt); // no such panel: no category
}

TEST_F(MainWindowTest, InputIsDroppedOnlyWhileAnUploadRuns) {
    EXPECT_FALSE(window->DropsInput());
    StartUpload();
    EXPECT_TRUE(window->DropsInput());
    uploads.Finish(Failed(EComPort::Kind::TimedOut));
    EXPECT_FALSE(window->DropsInput()); // a failed upload leaves the window usable

    window->PanelClick(CategoryId::VHF); // sends again
    EXPECT_TRUE(window->DropsInput());
    uploads.Finish({true, {4}, 4, false, std::nullopt});
    EXPECT_FALSE(window->DropsInput());
}

TEST_F(MainWindowTest, CloseDuringAnUploadIsPutOffUntilItHasEnded) {
    // Idle: the window may go at once, and nothing closes it again later.
    EXPECT_TRUE(window->CloseRequested());
    EXPECT_EQ(view.closes, 0);

    StartUpload();
    EXPECT_FALSE(window->CloseRequested());
    EXPECT_FALSE(window->CloseRequested()); // asked twice, closed once
    EXPECT_EQ(view.closes, 0);
    EXPECT_TRUE(uploads.Running());

    uploads.Finish({true, {4}, 4, false, std::nullopt});
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(window->CloseRequested()); // the close it causes goes through

    // An upload that ends with no close asked for closes nothing.
    dialog.answers.push_back(dir.Write("data.vhf", "AB$"));
    window->PanelClick(CategoryId::VHF);
    window->PanelClick(CategoryId::VHF);
    ASSERT_TRUE(uploads.Running());
    uploads.Finish({true, {4}, 4, false, std::nullopt});
    EXPECT_EQ(view.closes, 1);
}

TEST_F(MainWindowTest, AFailedUploadIsShownBeforeThePutOffCloseGoesThrough) {
    std::size_t errorsAtClose = 0;
    view.onClose = [&] { errorsAtClose = app.errors.size(); };
    StartUpload();
    EXPECT_FALSE(window->CloseRequested());
    uploads.Finish(Failed(EComPort::Kind::TimedOut));
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(errorsAtClose, 1u);
}

TEST_F(MainWindowTest, ThePortIsShownAfterEveryChange) {
    // At start: closed, the list offered, the light dark.
    EXPECT_TRUE(view.portListEnabled);
    EXPECT_TRUE(light.changes.empty());

    window->Toggle("ttyUSB0");
    EXPECT_FALSE(view.portListEnabled);
    EXPECT_EQ(light.changes, std::vector<bool>{true}); // at once
    EXPECT_EQ(toggle.caption, "Bez\u00e1r\u00e1s");

    window->Toggle("ttyUSB0");
    EXPECT_TRUE(view.portListEnabled);
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    EXPECT_TRUE(light.Lit()); // dark only when the delay is over
    ASSERT_TRUE(timer.Pending());
    timer.Fire();
    EXPECT_EQ(light.changes, (std::vector<bool>{true, false}));

    // A failing open leaves it all closed.
    port.openFails = [](const std::string&) { return true; };
    EXPECT_THROW(window->Toggle("ttyUSB9"), EComPort);
    EXPECT_TRUE(view.portListEnabled);
    EXPECT_EQ(light.changes.size(), 2u);
    port.openFails = nullptr;

    // A failing "#" at the exit leaves the port open, and shown open.
    window->Toggle("ttyUSB0");
    port.failWritesAfter = 0;
    EXPECT_THROW(window->Exit(), EComPort);
    EXPECT_TRUE(port.Connected());
    EXPECT_FALSE(view.portListEnabled);
    EXPECT_EQ(app.terminated, 0);
}

TEST_F(MainWindowTest, APortLostDuringAnUploadIsShownClosed) {
    StartUpload();
    EXPECT_FALSE(view.portListEnabled);

    uploads.Finish(Failed(EComPort::Kind::DeviceGone));
    EXPECT_FALSE(port.Connected());
    EXPECT_TRUE(view.portListEnabled);
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");
    ASSERT_TRUE(timer.Pending());
    timer.Fire();
    EXPECT_FALSE(light.Lit());
    EXPECT_EQ(app.errors.size(), 1u);
}

class PortLightTest : public ::testing::Test {
protected:
    EventLog log;
    FakeComPort port{log};
    FakeLight led;
    FakeTimer timer;
    PortLight light{led, timer, port};

    void Open() {
        port.Open();
        light.Follow(true);
    }
    void Close() {
        port.Close();
        light.Follow(false);
    }
};

TEST_F(PortLightTest, LightsAtOnceAndGoesDarkAMomentAfterTheClose) {
    light.Follow(false); // dark and closed: nothing to wait for
    EXPECT_EQ(timer.starts, 0);

    Open();
    EXPECT_EQ(led.changes, std::vector<bool>{true});
    Close();
    EXPECT_EQ(led.changes, std::vector<bool>{true});
    EXPECT_EQ(timer.delay, PortLight::DarkenDelay);
    timer.Fire();
    EXPECT_EQ(led.changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(light.Lit());
}

TEST_F(PortLightTest, AShortReopenDoesNotFlicker) {
    Open();
    // The close mark's close, reopen and close: one darkening, from the first close.
    Close();
    Open();
    Close();
    EXPECT_EQ(timer.starts, 1);
    timer.Fire();
    EXPECT_EQ(led.changes, (std::vector<bool>{true, false}));

    // Reopened before the delay is over: it stays lit, with no change at all.
    Open();
    led.changes.clear();
    Close();
    Open();
    timer.Fire();
    EXPECT_TRUE(led.changes.empty());
    EXPECT_TRUE(light.Lit());
}

} // namespace

TEST_F(MainWindowTest, AnAdapterWithoutAPortIsNotOpenedButExplained) {
    DeviceRecord device;
    device.id = "USB\\VID_067B&PID_2303\\5&1";
    device.vendor = 0x067B;
    device.product = 0x2303;
    device.state = DeviceRecord::State::Problem;
    device.problem = 10;
    device.portName = "COM5";
    const PortInfo chosen{"COM5", "", AdapterFault{device}};
    try {
        window->Toggle(chosen);
        ADD_FAILURE() << "the adapter's entry was opened";
    } catch (const EUnusableAdapter& e) {
        EXPECT_EQ(e.fault().device, device);
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_TRUE(view.portListEnabled);
    EXPECT_EQ(toggle.caption, "Megnyit\u00e1s");

    // An open port closes whatever entry is chosen now.
    window->Toggle(PortInfo{"ttyUSB0", ""});
    ASSERT_TRUE(port.Connected());
    window->Toggle(chosen);
    EXPECT_FALSE(port.Connected());
}
