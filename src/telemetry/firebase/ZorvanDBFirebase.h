#pragma once

#include "core/standin/StandInJournal.h"
#include "telemetry/firebase/ZorvanDBFirebaseProtocol.h"

namespace zorvan {

// Stand-in until the database client exists: as while Firebase is not configured, writes do
// nothing and a read answers once with no value. Every call is recorded in the stand-in journal.
class ZorvanDBFirebase : public ZorvanDBFirebaseProtocol {
 public:
  void writeString(const std::string&, const std::string& table, const std::string& field) override {
    record("writeString", table + "/" + field);
  }
  void writeValue(const Value&, const std::string& rootTable, const std::string& table,
                  const std::string& field) override {
    record("writeValue", rootTable + "/" + table + "/" + field);
  }
  void removeValue(const std::string& rootTable, const std::string& table, const std::string& field) override {
    record("removeValue", rootTable + "/" + table + "/" + field);
  }
  void readValue(const std::string& table, const std::optional<std::string>&, ReadCompletion completion) override {
    record("readValue", table);
    if (completion) completion(std::nullopt, std::nullopt);
  }
  bool isThereError(const std::optional<Error>& error) override { return error.has_value(); }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanDBFirebase", operation, detail);
  }
};

}  // namespace zorvan
