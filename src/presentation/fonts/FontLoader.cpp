#include "presentation/fonts/FontLoader.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {

void registerFont(const std::string& fontName, ZorvanBundleProtocol&, ZorvanLoggerProtocol&) {
  StandInJournal::record("FontLoader", "registerFont", fontName);
}

}  // namespace zorvan
