/*
 * Appends text and 8-byte control records to one buffer, in call order, and turns such bytes back
 * into readable text. The record methods all pass through Rec, so the engine's own
 * AppendControlRecord decides the layout. Nothing is checked or normalized, which lets tests build
 * faulty runs too.
 */
#pragma once
// Builds run buffers in tests: RunBuilder().Text("ab").Attr(cfBold, 1).Special(2).

#include "core/Memory.h"
#include "engine/model/RunBuffer.h"

#include <span>
#include <string>
#include <string_view>

namespace vel::test {

class RunBuilder {
public:
    RunBuilder& Text(std::string_view text) {
        buffer_.AppendString(text);
        return *this;
    }
    RunBuilder& Rec(uint8_t code, int32_t value) {
        AppendControlRecord(buffer_, code, value);
        return *this;
    }
    // The attribute's number is itself the record code.
    RunBuilder& Attr(int word, int32_t value) { return Rec(static_cast<uint8_t>(word), value); }
    RunBuilder& Special(uint8_t number) { return Rec(ccSpecialChar, number); }
    RunBuilder& ParMark() { return Special(scParagraphMark); }
    RunBuilder& Start(THandle field) { return Rec(ccMarkStart, static_cast<int32_t>(field)); }
    RunBuilder& End(THandle field) { return Rec(ccMarkEnd, static_cast<int32_t>(field)); }

    const TMemory& Memory() const { return buffer_; }
    std::string Bytes() const { return std::string(buffer_.View()); }
    // Points into the builder's buffer: use it only while the builder lives and nothing more is
    // appended.
    std::span<const uint8_t> Span() const {
        return {buffer_.Bytes(), static_cast<size_t>(buffer_.Size)};
    }

private:
    TMemory buffer_;
};

// A readable dump for failure messages: text as is, records as <code:value>.
inline std::string DumpRun(std::string_view bytes) {
    std::string out;
    size_t o = 0;
    while (o < bytes.size()) {
        // A zero byte can only begin a record, as text holds none.
        if (bytes[o] != 0) {
            out += bytes[o++];
            continue;
        }
        // Too few bytes remain to read a record.
        if (bytes.size() - o < RECORD_SIZE) return out + "<cut>";
        auto* r = reinterpret_cast<const uint8_t*>(bytes.data() + o);
        out += "<" + std::to_string(RecordCode(r)) + ":" + std::to_string(RecordValue(r)) + ">";
        o += RECORD_SIZE;
    }
    return out;
}

} // namespace vel::test
