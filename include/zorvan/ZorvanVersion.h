#pragma once

namespace zorvan {

// The library version: the HTTP header, analytics properties, error reports, logs and screen headers use it.
inline constexpr const char* kZorvanSdkVersion = "1.54.5";

}  // namespace zorvan
