#pragma once

#include <optional>
#include <string>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The geo-IP answer: the country code under "data".
class ZorvanModelLocale : public ZorvanModel {
 public:
  const std::optional<std::string>& geoip() const { return geoip_; }
  void setGeoip(std::optional<std::string> value) { geoip_ = std::move(value); }

  // A missing code is allowed (the caller has a default): always true.
  bool parse(const Value& dictionary) override;

 private:
  std::optional<std::string> geoip_;
};

}  // namespace zorvan
