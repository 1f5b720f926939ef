#include <zorvan/ZorvanModelSocialFriends.h>

namespace zorvan {

bool ZorvanModelSocialFriends::parse(const Value& dictionary) {
  friendsInfo_.reset();
  if (!dictionary.is_object()) return true;
  auto it = dictionary.find("data");
  if (it != dictionary.end() && it->is_array()) friendsInfo_ = it->get<std::vector<Value>>();
  return true;
}

}  // namespace zorvan
