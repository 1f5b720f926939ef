#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The portal's list of the player's social friends.
class ZorvanModelSocialFriends : public ZorvanModel {
 public:
  const std::optional<std::int64_t>& id() const { return id_; }
  void setId(std::optional<std::int64_t> value) { id_ = value; }
  const std::optional<std::vector<Value>>& friendsInfo() const { return friendsInfo_; }
  void setFriendsInfo(std::optional<std::vector<Value>> value) { friendsInfo_ = std::move(value); }

  // The list is optional: always true. The id is never read from the answer.
  bool parse(const Value& dictionary) override;

 private:
  std::optional<std::int64_t> id_;
  std::optional<std::vector<Value>> friendsInfo_;
};

}  // namespace zorvan
