/*
 * Links each thread's scopes into a stack through outer_, so they must end in reverse order on
 * their own thread or currentScope would dangle.
 */
#include "platform/observation/ObservableObject.h"

namespace zorvan::platform {

namespace {
thread_local ObservationScope* currentScope = nullptr;
}

void ObservableObject::noteRead() const {
  if (currentScope && currentScope->onRead_) currentScope->onRead_(*this);
}

ObservationScope::ObservationScope(std::function<void(const ObservableObject&)> onRead)
    : onRead_(std::move(onRead)), outer_(currentScope) {
  currentScope = this;
}

ObservationScope::~ObservationScope() { currentScope = outer_; }

}  // namespace zorvan::platform
