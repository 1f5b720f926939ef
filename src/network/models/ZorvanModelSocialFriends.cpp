#include <zorvan/ZorvanModelSocialFriends.h>

#include "platform/json/BoundedJson.h"

namespace zorvan {

bool ZorvanModelSocialFriends::parse(const Value& dictionary) {
  friendsInfo_.reset();
  if (!dictionary.is_object()) return true;
  auto it = dictionary.find("data");
  // A list nested past the limit is not copied (the copy recurses per level).
  if (it != dictionary.end() && it->is_array() && platform::withinNestingLimit(*it)) {
    friendsInfo_ = it->get<std::vector<Value>>();
  }
  return true;
}

}  // namespace zorvan
