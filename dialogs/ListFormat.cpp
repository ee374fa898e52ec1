/*
 * Keeps the TListDialogs hook slot and hands out its content by reference.
 */
#include "dialogs/ListFormat.h"

namespace vel {

namespace {

THookSlot<TListDialogs> listDialogs("ListDialogs");

} // namespace

TListDialogs& ListDialogs() {
    return listDialogs.Get();
}

} // namespace vel
