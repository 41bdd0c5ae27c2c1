// SPDX-License-Identifier: MIT
// The toolkit as the command-line tool uses it: fonts and a paint engine for
// drawing pages, never a screen.
#pragma once

#include <memory>

#include <QGuiApplication>

namespace wyn {

// The one QGuiApplication of a run, on the offscreen platform unless
// QT_QPA_PLATFORM names another. What the toolkit says while it starts
// (a runtime folder not set, and the like) is not the user's business and
// does not reach the terminal; its later warnings do.
std::unique_ptr<QGuiApplication> StartOffscreenQt();

} // namespace wyn
