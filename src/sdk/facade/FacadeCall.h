#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "sdk/facade/SharedFacade.h"

namespace zorvan {

// Logs an operation's failure that was caught before it could reach the game.
void logFacadeFailure(const char* operation, const std::string& what);

// Runs a class operation on the shared facade; nothing thrown inside reaches the game, and an
// operation that failed answers its result type's default.
template <class F>
auto onFacade(const char* operation, F&& body) {
  using R = std::invoke_result_t<F, ZorvanSDKInstance&>;
  try {
    return body(*sharedFacade());
  } catch (const std::exception& e) {
    logFacadeFailure(operation, e.what());
  } catch (...) {
    logFacadeFailure(operation, "unknown exception");
  }
  if constexpr (!std::is_void_v<R>) return R();
}

}  // namespace zorvan
