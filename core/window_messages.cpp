// SPDX-License-Identifier: GPL-3.0-or-later
// The window system's failure (see window_messages.h).
#include "core/window_messages.h"

#include "core/texts_en.h"

#include <utility>

namespace {

// A designed title may carry spaces around it (" Info"); the window's name is what is
// between.
std::string NameOf(EWindowSystem::Subject subject, std::string name) {
    if (subject != EWindowSystem::Subject::Window) {
        return name;
    }
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

} // namespace

EWindowSystem::EWindowSystem(Subject subject, std::string name, std::string systemReason)
    : std::runtime_error(WindowSystemEnglishText(subject, NameOf(subject, name), systemReason)),
      m_subject(subject), m_name(NameOf(subject, std::move(name))),
      m_systemReason(std::move(systemReason)) {}
