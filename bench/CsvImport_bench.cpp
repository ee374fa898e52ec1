// Importing a CSV file of one million contacts into an address book, step by step as the
// import does it: the file read into a table, the addresses made under the template, and the
// book's list normalised. Every step reports its progress through the step function, which
// is where Esc is answered: the longest time between two calls is printed beside the goal.
//
// Goal: Esc answered within 100 ms (no gap between step calls longer than that).

#include "output/CsvImport.h"
#include "platform/text/Locale.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace vel;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ImportMillionRows(benchmark::State& state) {
    SetUserDefaultLangId(0x0409);
    std::string csv =
        "Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region\r\n";
    for (int i = 0; i < 1000000; ++i)
        csv += "Person " + std::to_string(i) + "," + std::to_string(i % 997) +
               " High Street,Springfield,AB" + std::to_string(i % 89) + ",,\r\n";
    const TCsvTemplate tmpl =
        DefaultCsvTemplate({"Name", "Home Street", "Home City", "Home Postal Code", "Home State",
                            "Home Country/Region"});
    double gap = 0, read = 0, made = 0, normalised = 0;
    double gaps[3] = {0, 0, 0};
    int phase = 0;
    size_t entries = 0;
    for (auto _ : state) {
        Clock::time_point last = Clock::now();
        const TAddressStep step = [&](double) {
            const Clock::time_point now = Clock::now();
            gap = std::max(gap, Ms(now - last));
            gaps[phase] = std::max(gaps[phase], Ms(now - last));
            last = now;
            return true;
        };
        Clock::time_point begin = Clock::now();
        TCsvTable table;
        ReadCsv(csv, table, step);
        read = Ms(Clock::now() - begin);
        phase = 1;
        last = begin = Clock::now();
        TEnvAddressList list = MakeCsvAddresses(table, tmpl, nullptr, step);
        made = Ms(Clock::now() - begin);
        phase = 2;
        last = begin = Clock::now();
        NormalizeAddressList(list, step);
        normalised = Ms(Clock::now() - begin);
        entries = list.size();
    }
    state.counters["rows"] = 1000000;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["read_ms"] = read;
    state.counters["addresses_ms"] = made;
    state.counters["normalise_ms"] = normalised;
    state.counters["longest_gap_ms"] = gap;
    state.counters["gap_read_ms"] = gaps[0];
    state.counters["gap_addresses_ms"] = gaps[1];
    state.counters["gap_normalise_ms"] = gaps[2];
    state.counters["goal_gap_ms"] = 100;
}
BENCHMARK(BM_ImportMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
