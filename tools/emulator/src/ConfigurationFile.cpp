/*
 * Applies a JSON configuration to an emulator: applyConfiguration() hands each top-level key to
 * the function for its section, and these set up the store, parameters, users and faults. Each
 * function returns a text describing the first problem, or nothing on success. Work stops at that
 * problem, and whatever was applied before it stays in place, so a failed call can leave the
 * emulator partly configured.
 */
#include "emulator/ConfigurationFile.h"

#include <chrono>

#include "JsonFields.h"
#include "emulator/Emulator.h"

namespace zorvan::emulator {

namespace {

using Problem = std::optional<std::string>;

Problem applyStore(StoreService& store, const Json& section) {
  if (!section.is_object()) return "\"store\" is not an object";
  // The products are loaded before the outcome is looked at, so they stay loaded even when the
  // outcome turns out to be wrong.
  if (!store.loadConfiguration(section)) {
    return "\"store\": each product needs \"product_id\", \"price\" (decimal text) and \"price_locale\"";
  }
  if (auto outcome = section.find("outcome"); outcome != section.end()) {
    static const std::pair<const char*, StoreService::Outcome> kOutcomes[] = {
        {"purchased", StoreService::Outcome::purchased},
        {"cancelled", StoreService::Outcome::cancelled},
        {"failed", StoreService::Outcome::failed},
        {"deferred", StoreService::Outcome::deferred}};
    // Stays false both for an unknown name and for a value that is not text, so one message serves
    // both.
    bool known = false;
    for (const auto& [name, value] : kOutcomes) {
      if (outcome->is_string() && outcome->get<std::string>() == name) {
        store.setOutcome(value);
        known = true;
      }
    }
    if (!known) return "\"store.outcome\" is none of purchased, cancelled, failed, deferred";
  }
  if (auto withheld = section.find("receipt_withheld"); withheld != section.end()) {
    if (!withheld->is_boolean()) return "\"store.receipt_withheld\" is not true or false";
    store.setReceiptWithheld(withheld->get<bool>());
  }
  return std::nullopt;
}

Problem applyParameters(ParameterService& parameters, const Json& section) {
  if (!section.is_object()) return "\"parameters\" is not an object of parameter sets by name";
  for (const auto& [name, set] : section.items()) {
    if (name.empty()) return "\"parameters\" names a set with an empty name";
    parameters.setParameterSet(name, set);
  }
  return std::nullopt;
}

Problem applyUsers(AccountService& accounts, const Json& section) {
  if (!section.is_array()) return "\"users\" is not an array";
  for (const auto& user : section) {
    if (!user.is_object()) return "each of \"users\" must be an object";
    auto deviceId = textField(user, "device_id");
    auto login = textField(user, "login");
    // Equal means both or neither are given; exactly one must be there to decide between a guest
    // and an own account.
    if (deviceId.has_value() == login.has_value()) return "each user needs one of \"device_id\" (a guest) or \"login\"";
    // The user is set up by signing in. The token from that is needed only to find the account ID
    // for the ban below.
    const std::string token = deviceId ? accounts.signInGuest(*deviceId)
                                       : accounts.signInOwnAccount(*login, "", false).accessToken;
    if (auto banned = user.find("banned"); banned != user.end()) {
      if (!banned->is_boolean()) return "\"banned\" is not true or false";
      if (auto id = accounts.accountOfToken(token)) accounts.setBanned(*id, banned->get<bool>());
    }
  }
  return std::nullopt;
}

// {"path", then either "status" with "code"/"message" (the services' error body) or "body"
// (as given, with "content_type"), or "drop_connection"; "delay_ms", "after_service", "times"}.
Problem parseFault(const Json& item, std::string& path, Fault& fault) {
  if (!item.is_object()) return "each of \"faults\" must be an object";
  auto where = textField(item, "path");
  if (!where || where->front() != '/') return "each fault needs a \"path\" starting with /";
  path = *where;
  // A missing key succeeds and leaves the default in place; only a value that is not an integer
  // fails.
  auto integer = [&](const char* key, std::int64_t& out) -> bool {
    auto it = item.find(key);
    if (it == item.end()) return true;
    if (!it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
  };
  // A status of 0 stands for "not given" and times of -1 for "every request".
  std::int64_t status = 0, code = 0, delay = 0, times = -1;
  if (!integer("status", status) || !integer("code", code) || !integer("delay_ms", delay) || !integer("times", times)) {
    return "fault " + path + ": \"status\", \"code\", \"delay_ms\" and \"times\" are integers";
  }
  // Tests for the key and not for a non-zero value, so that an explicit 0 is refused instead of
  // passing as "not given".
  if (item.contains("status") && (status < 100 || status > 599)) return "fault " + path + ": \"status\" is no HTTP status";
  if (delay < 0 || delay > 600000) return "fault " + path + ": \"delay_ms\" is outside 0..600000";
  if (times == 0 || times < -1) return "fault " + path + ": \"times\" is -1 (every request) or a positive count";
  if (item.contains("body")) {
    if (!item["body"].is_string()) return "fault " + path + ": \"body\" is not text";
    // A given body wins over "code" and "message", which are then ignored. Without a status it
    // goes out with 200.
    fault = Fault::answer(static_cast<int>(status ? status : 200), item["body"].get<std::string>(),
                          textField(item, "content_type").value_or("application/json"));
  } else if (status) {
    // {"status": 503} alone becomes HTTP 503 with code 503 and the message "fault"; a code of 0 is
    // likewise replaced by the status.
    fault = Fault::error(static_cast<int>(status), code ? code : status, textField(item, "message").value_or("fault"));
  }
  // The branches above replace the whole fault, so the remaining fields have to be set after them
  // or they would be lost. With neither body nor status the fault only delays, drops or repeats
  // work around the service's own answer.
  if (auto drop = item.find("drop_connection"); drop != item.end()) {
    if (!drop->is_boolean()) return "fault " + path + ": \"drop_connection\" is not true or false";
    fault.resetConnection = drop->get<bool>();
  }
  if (auto after = item.find("after_service"); after != item.end()) {
    if (!after->is_boolean()) return "fault " + path + ": \"after_service\" is not true or false";
    fault.serviceRunsFirst = after->get<bool>();
  }
  fault.delay = std::chrono::milliseconds(delay);
  fault.times = static_cast<int>(times);
  return std::nullopt;
}

Problem applyFaults(Emulator& emulator, const Json& section) {
  if (!section.is_array()) return "\"faults\" is not an array";
  for (const auto& item : section) {
    std::string path;
    Fault fault;
    if (auto problem = parseFault(item, path, fault)) return problem;
    // A later item for the same path replaces the earlier one. Faults set before a bad item
    // remain.
    emulator.setFault(path, fault);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> applyConfiguration(Emulator& emulator, const Json& configuration) {
  if (!configuration.is_object()) return "the configuration is not a JSON object";
  for (const auto& [key, value] : configuration.items()) {
    Problem problem;
    if (key == "store") {
      problem = applyStore(emulator.store(), value);
    } else if (key == "parameters") {
      problem = applyParameters(emulator.parameters(), value);
    } else if (key == "users") {
      problem = applyUsers(emulator.account(), value);
    } else if (key == "faults") {
      problem = applyFaults(emulator, value);
    } else {
      // Unknown keys are refused so that a misspelt section is reported and not silently skipped.
      problem = "unknown key \"" + key + "\" (store, parameters, users, faults)";
    }
    if (problem) return problem;
  }
  return std::nullopt;
}

}  // namespace zorvan::emulator
