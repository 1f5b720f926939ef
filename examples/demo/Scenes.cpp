/*
 * Numbers the story's headings through one counter per DemoContext.
 */
#include "Scenes.h"

namespace demo {

// Increments before printing, so headings start at 1.
void DemoContext::step(const std::string& title) { say(std::to_string(++steps_) + ". " + title); }

}  // namespace demo
