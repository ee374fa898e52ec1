#include "core/HookSlots.h"

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Made by the first slot, so it outlives every slot of the program's static objects.
std::vector<THookSlotBase*>& HookSlotRegistry() {
    static std::vector<THookSlotBase*> slots;
    return slots;
}

} // namespace

THookSlotBase::THookSlotBase(const char* name) : name_(name) {
    HookSlotRegistry().push_back(this);
}

THookSlotBase::~THookSlotBase() {
    std::vector<THookSlotBase*>& slots = HookSlotRegistry();
    slots.erase(std::remove(slots.begin(), slots.end(), this), slots.end());
}

THookSlotsEmptied::THookSlotsEmptied() {
    for (THookSlotBase* slot : HookSlotRegistry())
        restore_.push_back(slot->Empty());
}

THookSlotsEmptied::~THookSlotsEmptied() {
    for (const std::function<void()>& restore : restore_)
        restore();
}

void ForEachHookSlot(const THookVisit& visit) {
    for (const THookSlotBase* slot : HookSlotRegistry())
        slot->Report(visit);
}

} // namespace vel
