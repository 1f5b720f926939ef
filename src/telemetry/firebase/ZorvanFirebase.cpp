#include "telemetry/firebase/ZorvanFirebase.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {

void ZorvanFirebase::configureDefaultApp() { StandInJournal::record("ZorvanFirebase", "configureDefaultApp"); }

}  // namespace zorvan
