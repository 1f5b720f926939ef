#include "screens/dialogs/TrackingTransparencyModel.h"

namespace zorvan {

TrackingTransparencyModel::TrackingTransparencyModel() { resolveBundle(); }

}  // namespace zorvan
