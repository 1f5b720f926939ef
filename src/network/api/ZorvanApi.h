/*
 * Groups four shared service clients and hands them out by const reference. It builds and sends
 * nothing itself, and it has no setters, so the clients are given at construction.
 */
#pragma once

#include <memory>

#include "network/api/ZorvanApiAnalytics.h"
#include "network/api/ZorvanApiAuth.h"
#include "network/api/ZorvanApiBilling.h"
#include "network/api/ZorvanApiData.h"

namespace zorvan {

// The four service clients together. Nothing in the library makes one: every service takes its
// client from the container.
class ZorvanApi {
 public:
  ZorvanApi(std::shared_ptr<ZorvanApiAuth> auth, std::shared_ptr<ZorvanApiData> data,
            std::shared_ptr<ZorvanApiBilling> billing, std::shared_ptr<ZorvanApiAnalytics> analytics)
      : auth_(std::move(auth)), data_(std::move(data)), billing_(std::move(billing)), analytics_(std::move(analytics)) {}

  // The accessors return references into this object, so a caller that may outlive it has to copy
  // the pointer. A null given to the constructor comes back as null.
  const std::shared_ptr<ZorvanApiAuth>& auth() const { return auth_; }
  const std::shared_ptr<ZorvanApiData>& data() const { return data_; }
  const std::shared_ptr<ZorvanApiBilling>& billing() const { return billing_; }
  const std::shared_ptr<ZorvanApiAnalytics>& analytics() const { return analytics_; }

 private:
  std::shared_ptr<ZorvanApiAuth> auth_;
  std::shared_ptr<ZorvanApiData> data_;
  std::shared_ptr<ZorvanApiBilling> billing_;
  std::shared_ptr<ZorvanApiAnalytics> analytics_;
};

}  // namespace zorvan
