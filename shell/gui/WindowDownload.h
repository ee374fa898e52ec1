#pragma once
// A download on a worker while the window's events go on (typing, painting, timers): the
// caller waits in an event loop of its own. Esc stops the download after its current block.

#include "platform/net/Download.h"

#include <cstdint>
#include <functional>

namespace vel {

// `progress` (optional) gets the percentage received, every 20 ms while it is known.
TDownloadResult DownloadWhileWindowGoesOn(const TDownloadRequest& request,
                                          const std::function<void(int32_t)>& progress = {});

} // namespace vel
