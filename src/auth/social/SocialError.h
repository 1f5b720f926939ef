#pragma once

#include <zorvan/Error.h>

#include "platform/signin/OAuthError.h"

namespace zorvan {

// A sign-in client's failure as the library's error value: its domain and code kept, its
// description under the localised-description key.
Error socialError(const platform::OAuthError& error);

}  // namespace zorvan
