#pragma once
// Data plugins: files of named, typed byte blocks after a 32-bit magic number that says
// what they carry (the sound schemes use 0xAFE54C04). Integers are little-endian.
//   element: L (uint32, length from the kind byte to the end of the payload), kind (byte),
//            n (byte), name (n bytes), payload (L - 2 - n bytes)
// A payload may itself be a sequence of elements. Opening reads only the element headers;
// payloads are read when asked for.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDataPlugin;

// An element list that does not fit its range.
class EDataPluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDPElement {
    std::string Name;
    uint8_t Kind = 0;
    int32_t PayloadStart = 0; // file position
    int32_t ElementEnd = 0;   // file position after the payload; >= PayloadStart
    TDataPlugin* Container = nullptr;

    int32_t GetSize() const { return ElementEnd - PayloadStart; }
    // Positions the container's file at the payload.
    void Seek() const;
    // Reads the whole payload into a buffer of at least GetSize() bytes; the byte count read.
    int32_t Read(void* buffer) const;
    std::string ReadString() const;
};

class TDPElementList {
public:
    // Reads the headers of the elements that fill [start, end) of the container's file;
    // throws EDataPluginError when an element does not fit.
    TDPElementList(int32_t start, int32_t end, TDataPlugin* container);

    // The first element so named (case-sensitive), or null.
    const TDPElement* Find(std::string_view name) const;
    // The payload of the element so named, or the default.
    std::string ReadString(std::string_view name, std::string_view defaultValue) const;

    std::vector<TDPElement> Elements; // in file order
    TDataPlugin* Container;
};

class TDataPlugin {
public:
    TDataPlugin() = default;
    TDataPlugin(const TDataPlugin&) = delete;
    TDataPlugin& operator=(const TDataPlugin&) = delete;
    ~TDataPlugin();

    // True when the file is open, its magic matches and its top level is read. Otherwise
    // LastError holds the user's message: "Cannot open file "%s"." (offered again while
    // AskRetry answers true) or "File "%s" is not a valid data plugin".
    bool Open(const std::string& fileName, uint32_t magic);

    std::string FileName;
    std::unique_ptr<TDPElementList> Elements; // the top level
    std::string LastError;
    // Asked with the message when the file cannot be opened: true to try again (Retry),
    // false to give up (Cancel). Unset: give up.
    std::function<bool(const std::string& message)> AskRetry;

private:
    friend struct TDPElement;
    friend class TDPElementList;
    bool ReadAt(int64_t position, void* buffer, size_t length);

    std::FILE* Stream = nullptr; // open while the object lives
    int64_t FileSize = 0;
};

// The name unchanged when that file exists or when the user data folder holds no file of
// that name; otherwise the file of that name in the user data folder.
std::string ResolveDataFileName(const std::string& fileName, const std::string& userDataFolder);
// The same with the program's user data folder.
std::string ResolveDataFileName(const std::string& fileName);

} // namespace vel
