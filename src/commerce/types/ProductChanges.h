#pragma once

#include <cstdint>

namespace zorvan {

// How often the game replaced the store product of any ZorvanProduct so far. An index of products
// by identifier built earlier still holds while this count has not moved.
std::uint64_t productChangeCount();

}  // namespace zorvan
