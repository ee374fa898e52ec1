#pragma once
// Hooks the program must supply, made countable. Lower layers reach the parts above them
// through hooks: members of an environment or services struct, and process-wide hooks that a
// setter stores. A hook nobody supplies fails silently (its caller takes the answer of a
// program without that part), so every hook can be listed by name, and a test of the whole
// program's start-up names each one that is still empty.
//
// Structs: right after the struct, VEL_HOOK_SLOTS(TStruct, Member1, Member2, ...) names every
// member in order. It defines ForEachSlot(TStruct&, visit), which calls visit("Member1",
// object.Member1) and so on. The same names are bound to the struct's members in one
// structured binding, which compiles only when it has exactly as many names as the struct has
// members: a member added to the struct without its name in the list fails the build, and so
// does a name that is no member or appears twice. Plain data members (a flag, a count) are
// listed too; a visitor passes over what is not a hook.
//
// Services classes (virtual functions with a default that the program overrides):
// VEL_HOOK_SERVICES(TClass, Function1, Function2, ...) after the class names them. It defines
// ForEachService(const TClass&, visit), which calls visit("Function1", &TClass::Function1) and
// so on, so that a test can tell which of them the program's object overrides. A function
// added to the class is not caught by the compiler here: a class the program must implement
// in full makes its functions pure virtual instead.
//
// Process-wide hooks: a THookSlot<T> at namespace scope in the setter's source file, named as
// its setter. It registers itself while the program's static objects are made, so
// ForEachHookSlot sees every slot of the program, set or not.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// VEL_HOOK_FOR_EACH(macro, a, b, ...) is macro(a) macro(b) ...: one expansion step per
// level, four levels of four rescans for lists of up to 256 names.
#define VEL_HOOK_EXPAND(...)                                                                       \
    VEL_HOOK_EXPAND3(VEL_HOOK_EXPAND3(VEL_HOOK_EXPAND3(VEL_HOOK_EXPAND3(__VA_ARGS__))))
#define VEL_HOOK_EXPAND3(...)                                                                      \
    VEL_HOOK_EXPAND2(VEL_HOOK_EXPAND2(VEL_HOOK_EXPAND2(VEL_HOOK_EXPAND2(__VA_ARGS__))))
#define VEL_HOOK_EXPAND2(...)                                                                      \
    VEL_HOOK_EXPAND1(VEL_HOOK_EXPAND1(VEL_HOOK_EXPAND1(VEL_HOOK_EXPAND1(__VA_ARGS__))))
#define VEL_HOOK_EXPAND1(...) __VA_ARGS__
#define VEL_HOOK_PARENS ()
#define VEL_HOOK_FOR_EACH(macro, ...)                                                              \
    __VA_OPT__(VEL_HOOK_EXPAND(VEL_HOOK_FOR_EACH_ONE(macro, __VA_ARGS__)))
#define VEL_HOOK_FOR_EACH_ONE(macro, first, ...)                                                   \
    macro(first) __VA_OPT__(VEL_HOOK_FOR_EACH_AGAIN VEL_HOOK_PARENS(macro, __VA_ARGS__))
#define VEL_HOOK_FOR_EACH_AGAIN() VEL_HOOK_FOR_EACH_ONE

#define VEL_HOOK_VISIT_MEMBER(member) visit(#member, object.member);
#define VEL_HOOK_SLOTS(Struct, ...)                                                                \
    template <class Visit> void ForEachSlot(Struct& object, Visit&& visit) {                       \
        [[maybe_unused]] auto& [__VA_ARGS__] = object;                                             \
        VEL_HOOK_FOR_EACH(VEL_HOOK_VISIT_MEMBER, __VA_ARGS__)                                      \
    }

#define VEL_HOOK_VISIT_SERVICE(function) visit(#function, &TService::function);
#define VEL_HOOK_SERVICES(Class, ...)                                                              \
    template <class Visit> void ForEachService(const Class&, Visit&& visit) {                      \
        using TService = Class;                                                                    \
        VEL_HOOK_FOR_EACH(VEL_HOOK_VISIT_SERVICE, __VA_ARGS__)                                     \
    }

namespace vel {

// Members that hold hooks: std::function, function pointers and pointers to interfaces. Other
// members of a listed struct are plain data.
template <class T> struct TIsHook : std::is_pointer<T> {};
template <class F> struct TIsHook<std::function<F>> : std::true_type {};

template <class T>
concept THookList = requires(T& object) {
    ForEachSlot(object, [](const char*, auto&) {});
};

using THookVisit = std::function<void(const std::string& name, bool supplied)>;

// Calls visit(name, supplied) for every hook of a listed struct, named prefix + member; the
// hooks of a listed struct inside it are named prefix + "Outer.Inner".
template <THookList T>
void ForEachHook(T& object, const std::string& prefix, const THookVisit& visit) {
    ForEachSlot(object, [&](const char* name, auto& member) {
        using TMember = std::remove_cvref_t<decltype(member)>;
        if constexpr (TIsHook<TMember>::value)
            visit(prefix + name, static_cast<bool>(member));
        else if constexpr (THookList<TMember>)
            ForEachHook(member, prefix + name + ".", visit);
    });
}

// What every registered hook slot tells of itself.
class THookSlotBase {
public:
    explicit THookSlotBase(const char* name);
    virtual ~THookSlotBase();
    THookSlotBase(const THookSlotBase&) = delete;
    THookSlotBase& operator=(const THookSlotBase&) = delete;

    const char* Name() const { return name_; }
    // visit(name, supplied) for the slot, or for each hook of a listed struct it holds.
    virtual void Report(const THookVisit& visit) const = 0;
    // Empties the slot; the function returned puts its value back.
    virtual std::function<void()> Empty() = 0;

private:
    const char* name_;
};

// Calls visit(name, supplied) for every hook slot of the program, in no particular order.
void ForEachHookSlot(const THookVisit& visit);

// Every hook slot empty for the object's lifetime, each given its value back at its end: a
// test of start-up sees only what start-up supplies, whatever ran before it.
class THookSlotsEmptied {
public:
    THookSlotsEmptied();
    ~THookSlotsEmptied();
    THookSlotsEmptied(const THookSlotsEmptied&) = delete;
    THookSlotsEmptied& operator=(const THookSlotsEmptied&) = delete;

private:
    std::vector<std::function<void()>> restore_;
};

// One process-wide hook: a std::function, a function pointer, a pointer to an interface, or a
// listed struct of hooks (each of its hooks is reported as "Slot.Member").
template <class T> class THookSlot final : public THookSlotBase {
public:
    explicit THookSlot(const char* name) : THookSlotBase(name) {}

    THookSlot& operator=(T value) {
        value_ = std::move(value);
        return *this;
    }
    const T& Get() const { return value_; }
    T& Get() { return value_; }
    explicit operator bool() const requires TIsHook<T>::value { return static_cast<bool>(value_); }
    template <class... Args> decltype(auto) operator()(Args&&... args) const {
        return value_(std::forward<Args>(args)...);
    }
    // An interface slot reads as the pointer it holds.
    auto& operator*() const requires std::is_pointer_v<T> { return *value_; }
    T operator->() const requires std::is_pointer_v<T> { return value_; }
    void Report(const THookVisit& visit) const override {
        if constexpr (TIsHook<T>::value)
            visit(Name(), static_cast<bool>(value_));
        else
            ForEachHook(const_cast<T&>(value_), std::string(Name()) + ".", visit);
    }
    std::function<void()> Empty() override {
        auto saved = std::make_shared<T>(std::move(value_));
        value_ = T{};
        return [this, saved] { value_ = std::move(*saved); };
    }

private:
    T value_{};
};

} // namespace vel
