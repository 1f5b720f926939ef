#pragma once

#include <string>
#include <vector>

#include <zorvan/Value.h>

namespace zorvan {

// The game's format text filled from its argument values by a formatter of our own, so that no
// format ever meets an argument list it does not describe. Each placeholder ("%@", "%d", "%5.2f",
// "%-10s", "%x", "%c", "%2$@", "%*d", ...) takes the next argument (or the numbered one) when the
// value fits it: "%@" any value, "%s" a text, integer conversions an integer or a boolean,
// floating conversions any number, "%c" an integer. A placeholder without its argument, with an
// argument that does not fit, or that the formatter does not know ("%n", "%p", an unfinished one)
// stays in the line as it was written. "%%" is one "%".
std::string formatCrashLog(const std::string& format, const std::vector<Value>& arguments);

}  // namespace zorvan
