#include "shell/UpdateCheck.h"

namespace vel {

// The key the build carries (the VELMORAN_UPDATE_PUBLIC_KEY option); empty by default.
const char* const BuiltUpdatePublicKey = VELMORAN_UPDATE_PUBLIC_KEY;

} // namespace vel
