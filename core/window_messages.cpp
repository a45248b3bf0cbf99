// SPDX-License-Identifier: GPL-3.0-or-later
// The window system's failure (see window_messages.h).
#include "core/window_messages.h"

#include "core/texts_en.h"

#include <utility>

EWindowSystem::EWindowSystem(Subject subject, std::string name, std::string systemReason)
    : std::runtime_error(WindowSystemEnglishText(subject, name, systemReason)), m_subject(subject),
      m_name(std::move(name)), m_systemReason(std::move(systemReason)) {}
