// Address books and CSV files the address-book editor imports: a book read, written and read
// again keeps its entries; a CSV file is read and every record turned into an address under
// the template the columns give.

#include "output/CsvImport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vel::TEnvAddressList book;
    vel::ParseAddressBookText(bytes, book);
    vel::TEnvAddressList again;
    vel::ParseAddressBookText(vel::FormatAddressBookText(book), again);
    if (again != book) __builtin_trap();
    vel::NormalizeAddressList(book);

    vel::TCsvTable table;
    if (vel::ReadCsv(bytes, table)) {
        vel::TCsvTemplate tmpl = vel::TickedCsvTemplate(table.Columns);
        vel::MakeCsvAddresses(table, tmpl);
        if (tmpl.Items.size() > 1) {
            vel::DropCsvTemplateItem(tmpl, size % tmpl.Items.size(), static_cast<int32_t>(size % 7),
                                     static_cast<int32_t>(size % 5));
            if (tmpl.Digits.empty() || tmpl.Digits[0] != '0') __builtin_trap();
            vel::MakeCsvAddresses(table, tmpl);
        }
    }
    return 0;
}
