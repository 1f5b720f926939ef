/*
 * Writes a journal entry for each sign-in call it overrides, then runs the real implementation
 * with the same arguments and passes on its result. The entry therefore stands before anything the
 * call itself causes. Entries go to the process-wide journal, so the object needs no timeline of
 * its own and is built without arguments.
 */
#pragma once

#include <string>

#include "auth/service/ZorvanAuthorizeService.h"
#include "core/standin/StandInJournal.h"

namespace zorvan::testing {

// The real sign-in service, with the calls a road makes into it written into the journal as
// "ZorvanAuthorizeService.<operation> <detail>" (the timeline shows them as "standin ...").
class RecordingAuthorizeService : public ZorvanAuthorizeService {
 public:
  void setClientId(const std::string& clientId) override {
    record("setClientId", clientId);
    ZorvanAuthorizeService::setClientId(clientId);
  }
  void initialized(const std::shared_ptr<ZorvanAuthorizeProtokol>& delegate) override {
    record("initialized");
    ZorvanAuthorizeService::initialized(delegate);
  }
  void startAuth() override {
    record("startAuth");
    ZorvanAuthorizeService::startAuth();
  }
  void startBinding(bool isBinding) override {
    record("startBinding", isBinding ? "true" : "false");
    ZorvanAuthorizeService::startBinding(isBinding);
  }
  void auth(ZorvanSNType snType) override {
    // The network appears as the number of its enumerator, so renumbering the enum changes the
    // expected entries.
    record("auth", std::to_string(static_cast<int>(snType)));
    ZorvanAuthorizeService::auth(snType);
  }
  bool logout() override {
    record("logout");
    return ZorvanAuthorizeService::logout();
  }
  void checkToken(ErrorCompletion completion) override {
    // Records only that a check began; its outcome goes to the completion.
    record("checkToken");
    ZorvanAuthorizeService::checkToken(std::move(completion));
  }
  void deleteAccount(const ZorvanToken& token, ErrorCompletion result) override {
    // The token stays out of the entry, here and in deleteProgresses, so the journal cannot tell
    // accounts apart.
    record("deleteAccount");
    ZorvanAuthorizeService::deleteAccount(token, std::move(result));
  }
  void deleteProgresses(const ZorvanToken& token, ErrorCompletion result) override {
    record("deleteProgresses");
    ZorvanAuthorizeService::deleteProgresses(token, std::move(result));
  }

 protected:
  // Keeps the service name the same in each entry; startBinding(true), for one, gives the
  // operation "startBinding" with the detail "true".
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanAuthorizeService", operation, detail);
  }
};

}  // namespace zorvan::testing
