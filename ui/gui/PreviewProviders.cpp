/*
 * Keeps a single list of provider pointers, not owned, in the order added; null and repeated
 * pointers are ignored, and removing an unlisted one does nothing.
 */
#include "ui/gui/PreviewProviders.h"

#include <algorithm>

namespace vel {

void TPreviewProviderList::Add(TPreviewProvider* provider) {
    if (provider && std::find(items_.begin(), items_.end(), provider) == items_.end())
        items_.push_back(provider);
}

void TPreviewProviderList::Remove(TPreviewProvider* provider) {
    items_.erase(std::remove(items_.begin(), items_.end(), provider), items_.end());
}

TPreviewProviderList& PreviewProviders() {
    static TPreviewProviderList list;
    return list;
}

} // namespace vel
