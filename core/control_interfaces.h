// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the program's logic needs of the window's controls. Each front end implements these
// on its own toolkit; the tests implement them with recording fakes.
// All texts are UTF-8.

#include "colors.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

class IPanel {
public:
    virtual ~IPanel() = default;
    virtual void SetColor(TColor color) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Paints the panel now, even while the caller keeps the event loop busy.
    virtual void Repaint() = 0;
};

class ILabel {
public:
    virtual ~ILabel() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void Repaint() = 0;
};

// A control that only shows a caption (the port toggle button).
class ICaption {
public:
    virtual ~ICaption() = default;
    virtual void SetCaption(const std::string& caption) = 0;
};

// The port's light: lit or dark.
class ILight {
public:
    virtual ~ILight() = default;
    virtual void SetLit(bool lit) = 0;
};

// A one-shot timer of the window's event loop.
class ITimer {
public:
    virtual ~ITimer() = default;
    // Calls `then` on the window's thread once `delay` has passed. A timer that is started
    // again before then forgets the earlier call.
    virtual void Start(std::chrono::milliseconds delay, std::function<void()> then) = 0;
};

class IOpenDialog {
public:
    virtual ~IOpenDialog() = default;
    // "description|pattern", as in the category table.
    virtual void SetFilter(const std::string& filter) = 0;
    virtual void SetFileName(const std::filesystem::path& name) = 0;
    // Runs the dialog; true when the user confirmed a file name.
    virtual bool Execute() = 0;
    virtual std::filesystem::path FileName() const = 0;
};

// Application->MessageBox(text, caption, MB_OK): an OK button and no icon.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
    // A question with a yes and a no button and the question icon: true for yes. Closing
    // the box without an answer is no.
    virtual bool Ask(const std::string& text, const std::string& caption) = 0;
};

class IApplication {
public:
    virtual ~IApplication() = default;
    // Ends the message loop; the program then leaves.
    virtual void Terminate() = 0;
    // The standard error display: a box with the stop icon and the application's title,
    // the exception's message as its text (see ErrorDisplayText).
    virtual void ShowException(const std::exception& error) = 0;
};

// Shows an exception that escaped a handler in `app`'s standard error display, one that is no
// std::exception as an unknown failure. Never throws: whatever fails in showing it is
// swallowed, so that nothing reaches the toolkit's or the system's code that called the
// handler.
void ShowEscaped(IApplication& app, std::exception_ptr error) noexcept;

// The text the standard error display shows for an exception's message: the message with a
// full stop added, unless it is empty or its last character is "." or sorts before it.
std::string ErrorDisplayText(const std::string& message);
