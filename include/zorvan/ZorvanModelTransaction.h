#pragma once

#include <cstdint>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The billing service's answer to a purchase or restore: its own transaction id.
class ZorvanModelTransaction : public ZorvanModel {
 public:
  std::int64_t modelTransactionId() const { return modelTransactionId_; }
  void setModelTransactionId(std::int64_t value) { modelTransactionId_ = value; }

  // Requires "transaction_id" as an integer; without it the id stays as it was and the answer is false.
  bool parse(const Value& dictionary) override;

 private:
  std::int64_t modelTransactionId_ = 0;
};

}  // namespace zorvan
