#pragma once

namespace zorvan::platform {

// What the game tells the system after handling a remote notification in the background.
enum class BackgroundFetchResult { newData, noData, failed };

}  // namespace zorvan::platform
