#pragma once
// Managers of the layers above the options write their own sections after the options,
// into whichever store the options go to (the registry file or an INI file).

#include <functional>

namespace vel {

class TSettingsStorage;

void AddSettingsSaver(std::function<void(TSettingsStorage&)> saver);

} // namespace vel
