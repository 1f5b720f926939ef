/*
 * Keeps payment and transaction records as two objects in one JSON file. Writers pass an edit to
 * change(), which runs it inside the file's update and prunes afterwards; readers take a fresh
 * copy through content(). A payment starts with savePayment; its transaction then goes through
 * recordConfirmed and recordReported, the latter also dropping the payment. File errors are logged
 * here and reach callers of the value-returning methods as false or none.
 */
#include "commerce/billing/PurchaseRecords.h"

#include <algorithm>
#include <vector>

#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"

namespace zorvan {

namespace {

constexpr std::size_t kMaxFileBytes = 4 << 20;
constexpr std::size_t kMaxPaymentBytes = 64 << 10;
// The newest 500 reported transactions are kept to know them again. A payment's record stays until
// its purchase is settled (reported, failed or refused), however long that takes and whatever the
// clock says: a confirmation may wait for weeks, and a clock moved forward must not cost it the
// server it was bought for.
constexpr std::size_t kReportedKept = 500;
constexpr std::chrono::seconds kLockWait{5};

constexpr const char* kPayments = "payments";
constexpr const char* kTransactions = "transactions";

double now() { return platform::clock()->secondsSince1970(); }

// Puts an empty object in place of a missing or wrongly typed section, so callers can index the
// result without checking it.
Value& objectAt(Value& content, const char* key) {
  auto it = content.find(key);
  if (it == content.end() || !it->is_object()) content[key] = Value::object();
  return content[key];
}

// A record without a numeric time counts as 0, which makes it the oldest and the first to be
// pruned.
double timeOf(const Value& record) {
  auto it = record.find("time");
  return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

// Drops what is no longer needed, so the file stays small whatever happens.
void prune(Value& content) {
  Value& payments = objectAt(content, kPayments);
  for (auto it = payments.begin(); it != payments.end();) {
    if (!it->is_object()) {
      it = payments.erase(it);
    } else {
      ++it;
    }
  }
  Value& transactions = objectAt(content, kTransactions);
  std::vector<std::pair<double, std::string>> reported;
  for (auto it = transactions.begin(); it != transactions.end(); ++it) {
    if (it->is_object() && it->value("stage", "") == "reported") reported.emplace_back(timeOf(*it), it.key());
  }
  if (reported.size() <= kReportedKept) return;
  std::sort(reported.begin(), reported.end());
  // Sorted oldest first, with equal times ordered by id: of 503 reported records, i runs from 0 to
  // 2 and the newest 500 stay.
  for (std::size_t i = 0; i + kReportedKept < reported.size(); ++i) transactions.erase(reported[i].second);
}

}  // namespace

PurchaseRecords::PurchaseRecords(const std::string& dataDirectory)
    : file_(dataDirectory + "/Purchases/records.json", kMaxFileBytes, kLockWait) {}

bool PurchaseRecords::change(const std::function<bool(Value& content)>& edit) {
  std::string error;
  const auto outcome = file_.update(
      [&](Value& content) {
        if (!edit(content)) return false;
        prune(content);
        return true;
      },
      &error);
  if (!error.empty()) platform::logSink()->write(platform::LogLevel::error, "Zorvan error: purchase records: " + error);
  // An unchanged file counts as success, so an edit with nothing to write, such as recordConfirmed
  // on a transaction already reported, is not taken for a failure.
  return outcome == platform::LockedJsonFile::Outcome::written || outcome == platform::LockedJsonFile::Outcome::unchanged;
}

std::optional<Value> PurchaseRecords::content() {
  std::string error;
  auto content = file_.read(&error);
  if (!error.empty()) platform::logSink()->write(platform::LogLevel::error, "Zorvan error: purchase records: " + error);
  return content;
}

bool PurchaseRecords::savePayment(const std::string& paymentId, const Value& properties) {
  Value record{{"properties", properties}, {"time", now()}};
  try {
    // The dump both measures the record and proves that it can be written: text that is not valid
    // UTF-8 throws, and the payment is turned down before the file is touched.
    if (record.dump().size() > kMaxPaymentBytes) return false;
  } catch (const Value::exception&) {
    return false;
  }
  return change([&](Value& content) {
    objectAt(content, kPayments)[paymentId] = record;
    return true;
  });
}

std::optional<std::optional<Value>> PurchaseRecords::paymentProperties(const std::string& paymentId) {
  auto all = content();
  if (!all) return std::nullopt;
  // This works on a private copy, so an empty section added by objectAt never reaches the file.
  const Value& payments = objectAt(*all, kPayments);
  auto it = payments.find(paymentId);
  if (it == payments.end() || !it->is_object()) return std::optional<Value>();
  auto properties = it->find("properties");
  if (properties == it->end() || !properties->is_object()) return std::optional<Value>();
  return std::optional<Value>(*properties);
}

void PurchaseRecords::forgetPayment(const std::string& paymentId) {
  // An id without a record makes the edit answer false, so there is nothing to write.
  change([&](Value& content) { return objectAt(content, kPayments).erase(paymentId) > 0; });
}

std::optional<PurchaseRecords::Transaction> PurchaseRecords::transaction(const std::string& storeTransactionId) {
  Transaction result;
  auto all = content();
  if (!all) return std::nullopt;
  const Value& transactions = objectAt(*all, kTransactions);
  auto it = transactions.find(storeTransactionId);
  // No record, or one without an integer service id, reads as unknown with id 0; none is kept for
  // records that cannot be read.
  if (it == transactions.end() || !it->is_object()) return result;
  auto id = it->find("service_id");
  if (id == it->end() || !id->is_number_integer()) return result;
  result.serviceTransactionId = id->get<std::int64_t>();
  const std::string stage = it->value("stage", "");
  result.stage = stage == "reported" ? Stage::reported : stage == "confirmed" ? Stage::confirmed : Stage::unknown;
  return result;
}

bool PurchaseRecords::recordConfirmed(const std::string& storeTransactionId, std::int64_t serviceTransactionId) {
  return change([&](Value& content) {
    Value& record = objectAt(content, kTransactions)[storeTransactionId];
    // A reported transaction must not fall back to confirmed, or ZorvanBilling::handlePurchased
    // would report it to the game again.
    if (record.is_object() && record.value("stage", "") == "reported") return false;  // told already
    record = Value{{"service_id", serviceTransactionId}, {"stage", "confirmed"}, {"time", now()}};
    return true;
  });
}

bool PurchaseRecords::recordReported(const std::string& storeTransactionId, const std::string& paymentId) {
  return change([&](Value& content) {
    Value& record = objectAt(content, kTransactions)[storeTransactionId];
    // No service id is added here, so recordConfirmed has to come first: without that id,
    // transaction() answers unknown despite this mark.
    if (!record.is_object()) record = Value::object();
    record["stage"] = "reported";
    record["time"] = now();
    // Dropped in the same edit as the mark, so both changes go to the file together.
    objectAt(content, kPayments).erase(paymentId);
    return true;
  });
}

}  // namespace zorvan
