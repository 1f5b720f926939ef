#include "screens/account/AttentionAuthViewModel.h"

namespace zorvan {

AttentionAuthViewModel::AttentionAuthViewModel(ZorvanInterCodeError error, std::function<void()> callback)
    : error(error), callback(std::move(callback)) {}

}  // namespace zorvan
