/*
 * Answers the development-mode switch from the configuration lookup on each call, keeping no copy.
 */
#include "core/config/ZorvanConfig.h"

namespace zorvan {

ZorvanConfig::ZorvanConfig(std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig) : jsonConfig_(std::move(jsonConfig)) {}

bool ZorvanConfig::isDevMode() { return jsonConfig_ && jsonConfig_->getBool("ZorvanDevMode", false); }

}  // namespace zorvan
