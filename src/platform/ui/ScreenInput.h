#pragma once

#include <string>

#include "platform/ui/Node.h"

namespace zorvan::platform::ui {

// The player's input to a laid-out screen tree, as the phone's touches and keyboard deliver it.
// Actions run on the calling thread, the main one; the screen renders their effect on the main
// queue's next turn.

// An element's identifier: its `.id(...)`, else the localisation key its text was made from.
std::string identifierOf(const Node& node);

// A tap at a point in window points: the top-most button or tap gesture under it runs, unless it
// is disabled. False when nothing ran.
bool tapAt(const Node& root, double x, double y);
// A tap on the element with this identifier: the button or tap gesture that holds it runs, unless
// it is disabled. False when nothing ran.
bool tapIdentifier(const Node& root, const std::string& identifier);
// Types into the screen's first text input, a character (UTF-8 sequence) at a time, each one an
// edit its model hears of. False when the screen has no text input.
bool typeInto(const Node& root, const std::string& text);

}  // namespace zorvan::platform::ui
