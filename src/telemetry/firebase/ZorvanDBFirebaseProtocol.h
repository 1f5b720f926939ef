#pragma once

#include <functional>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

namespace zorvan {

// The realtime database: writes, removals and observed reads below the database root.
class ZorvanDBFirebaseProtocol {
 public:
  using ReadCompletion = std::function<void(const std::optional<Value>& value, const std::optional<Error>& error)>;

  virtual ~ZorvanDBFirebaseProtocol() = default;
  virtual void writeString(const std::string& value, const std::string& table, const std::string& field) = 0;
  virtual void writeValue(const Value& value, const std::string& rootTable, const std::string& table,
                          const std::string& field) = 0;
  virtual void removeValue(const std::string& rootTable, const std::string& table, const std::string& field) = 0;
  // May complete more than once: now and after every later change, on the database's own thread.
  // The value is the observed one itself, valid during the call: copy what is kept.
  virtual void readValue(const std::string& table, const std::optional<std::string>& field,
                         ReadCompletion completion) = 0;
  // Logs an error and answers whether there was one.
  virtual bool isThereError(const std::optional<Error>& error) = 0;
};

}  // namespace zorvan
