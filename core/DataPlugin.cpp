/*
 * Opens a data plugin, checks its magic number and indexes its top-level elements, leaving
 * payloads on disk until they are read. Elements keep file positions and a plain pointer to their
 * plugin, and read through its one shared stream, so a payload read seeks first. They are usable
 * only while that plugin lives and stays open; calling Open again discards the old list.
 */
#include "core/DataPlugin.h"

#include "core/ProgramData.h"

#include <climits>
#include <filesystem>
#include <sys/stat.h>

namespace vel {

namespace {

std::string WithFileName(std::string_view pattern, const std::string& fileName) {
    std::string text(pattern);
    // The pattern must contain "%s"; otherwise find returns npos and replace throws.
    text.replace(text.find("%s"), 2, fileName);
    return text;
}

uint32_t LittleEndian32(const uint8_t* p) {
    // Built byte by byte so the result does not depend on the host's byte order; widening first
    // keeps the shift by 24 out of the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

bool TDataPlugin::ReadAt(int64_t position, void* buffer, size_t length) {
    return Stream != nullptr && fseeko(Stream, position, SEEK_SET) == 0 &&
           std::fread(buffer, 1, length, Stream) == length;
}

TDPElementList::TDPElementList(int32_t start, int32_t end, TDataPlugin* container)
    : Container(container) {
    // Positions are 64-bit here so that no length from the file can overflow them.
    int64_t position = start;
    // Elements must fill the range exactly. At position 4, a name of 2 bytes and a payload of 3
    // give a length of 2 + 2 + 3 = 7, so the payload starts at 4 + 6 + 2 = 12 and the element ends
    // at 4 + 4 + 7 = 15.
    while (position < end) {
        uint8_t head[6];
        if (position + 6 > end || !container->ReadAt(position, head, sizeof head))
            throw EDataPluginError("element header past its range");
        const int64_t length = LittleEndian32(head);
        const int64_t elementEnd = position + 4 + length;
        const uint8_t nameLength = head[5];
        // The lower bound keeps PayloadStart from passing ElementEnd and makes the loop advance.
        if (length < 2 + nameLength || elementEnd > end)
            throw EDataPluginError("element past its range");
        TDPElement element;
        element.Kind = head[4];
        element.Name.resize(nameLength);
        if (nameLength > 0 && !container->ReadAt(position + 6, element.Name.data(), nameLength))
            throw EDataPluginError("element name unreadable");
        element.PayloadStart = static_cast<int32_t>(position + 6 + nameLength);
        element.ElementEnd = static_cast<int32_t>(elementEnd);
        element.Container = container;
        Elements.push_back(std::move(element));
        position = elementEnd;
    }
}

const TDPElement* TDPElementList::Find(std::string_view name) const {
    for (const TDPElement& element : Elements) {
        if (element.Name == name) return &element;
    }
    return nullptr;
}

std::string TDPElementList::ReadString(std::string_view name, std::string_view defaultValue) const {
    const TDPElement* element = Find(name);
    return element != nullptr ? element->ReadString() : std::string(defaultValue);
}

void TDPElement::Seek() const {
    fseeko(Container->Stream, PayloadStart, SEEK_SET);
}

int32_t TDPElement::Read(void* buffer) const {
    Seek();
    return static_cast<int32_t>(
        std::fread(buffer, 1, static_cast<size_t>(GetSize()), Container->Stream));
}

std::string TDPElement::ReadString() const {
    std::string text(static_cast<size_t>(GetSize()), '\0');
    // Trims the text to the bytes really read when the file ends early.
    text.resize(static_cast<size_t>(Read(text.data())));
    return text;
}

TDataPlugin::~TDataPlugin() {
    Elements.reset();
    if (Stream != nullptr) std::fclose(Stream);
}

bool TDataPlugin::Open(const std::string& fileName, uint32_t magic) {
    if (Stream != nullptr) {
        std::fclose(Stream);
        Stream = nullptr;
    }
    Elements.reset();
    FileName = fileName;
    for (;;) {
        // The "e" asks the C library for close-on-exec, so started programs do not inherit the
        // file.
        Stream = std::fopen(fileName.c_str(), "rbe");
        if (Stream != nullptr) break;
        LastError = WithFileName("Cannot open file \"%s\".", fileName);
        if (!AskRetry || !AskRetry(LastError)) return false;
    }
    struct stat info {};
    uint8_t head[4];
    // The size limit lets positions fit in int32_t. A file shorter than four bytes fails in
    // ReadAt.
    bool valid = fstat(fileno(Stream), &info) == 0 && info.st_size <= INT32_MAX &&
                 ReadAt(0, head, sizeof head) && LittleEndian32(head) == magic;
    if (valid) {
        FileSize = info.st_size;
        try {
            // Starts after the magic number; a file of exactly four bytes is valid and has no
            // elements.
            Elements = std::make_unique<TDPElementList>(4, static_cast<int32_t>(FileSize), this);
        } catch (const EDataPluginError&) {
            valid = false;
        }
    }
    if (!valid) {
        LastError = WithFileName("File \"%s\" is not a valid data plugin", fileName);
        std::fclose(Stream);
        Stream = nullptr;
        return false;
    }
    LastError.clear();
    return true;
}

std::string ResolveDataFileName(const std::string& fileName, const std::string& userDataFolder) {
    namespace fs = std::filesystem;
    // With an error code, exists does not throw on file system errors; a failed check counts as
    // not found.
    std::error_code error;
    if (fs::exists(fileName, error)) return fileName;
    const fs::path candidate = fs::path(userDataFolder) / fs::path(fileName).filename();
    return fs::exists(candidate, error) ? candidate.string() : fileName;
}

std::string ResolveDataFileName(const std::string& fileName) {
    return ResolveDataFileName(fileName, GetDataFolder(4));
}

} // namespace vel
