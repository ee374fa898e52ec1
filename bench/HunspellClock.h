#pragma once
// The time Hunspell itself spends inside our checks: the benchmark defines Hunspell's spell
// and suggest calls, so that the checker's calls come here, are timed and go on to the
// library's own functions. What a check takes beyond this time is our code's; measured in
// the same call, the waits of a busy machine inside Hunspell do not count as ours.
//
// Include it in exactly one source file of a benchmark.

#include <chrono>
#include <cstdint>
#include <dlfcn.h>

struct Hunhandle;

namespace vel::hunspellclock {

inline std::chrono::steady_clock::duration inside{};
inline int64_t calls = 0;
// The part of `inside` spent in the suggest call alone (the spell calls are lookups that
// our own suggestion rules make).
inline std::chrono::steady_clock::duration suggestInside{};

// The library's own function of that name.
template <class F> F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Milliseconds spent in Hunspell since the last Reset.
inline double Milliseconds() {
    return std::chrono::duration<double, std::milli>(inside).count();
}

inline double SuggestMilliseconds() {
    return std::chrono::duration<double, std::milli>(suggestInside).count();
}

inline void Reset() {
    inside = {};
    suggestInside = {};
    calls = 0;
}

template <class F> auto Timed(F&& f) {
    const auto begin = std::chrono::steady_clock::now();
    auto result = f();
    inside += std::chrono::steady_clock::now() - begin;
    ++calls;
    return result;
}

} // namespace vel::hunspellclock

extern "C" int Hunspell_spell(Hunhandle* handle, const char* word) {
    using F = int (*)(Hunhandle*, const char*);
    static const F real = vel::hunspellclock::Real<F>("Hunspell_spell");
    return vel::hunspellclock::Timed([&] { return real(handle, word); });
}

extern "C" int Hunspell_suggest(Hunhandle* handle, char*** list, const char* word) {
    using F = int (*)(Hunhandle*, char***, const char*);
    static const F real = vel::hunspellclock::Real<F>("Hunspell_suggest");
    const auto before = vel::hunspellclock::inside;
    const int result = vel::hunspellclock::Timed([&] { return real(handle, list, word); });
    vel::hunspellclock::suggestInside += vel::hunspellclock::inside - before;
    return result;
}
