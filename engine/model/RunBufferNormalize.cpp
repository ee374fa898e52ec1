// Normalising a run buffer and finding its symbol characters: both depend on what the
// field and object records of the buffer name (a mark's kind orders the marks, a SYMBOL
// field and a horizontal line set the paragraph's flags).

#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/RunBuffer.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

bool IsSymbolFont(int32_t font) {
    return FontCharset(font) == SYMBOL_CHARSET;
}

TField* FieldOf(const uint8_t* record) {
    return TField::FromHandle(RecordValue(record));
}

// The ordering rules of marks: true when mark m is to move before record p directly
// before it.
bool MarkPassesBefore(const uint8_t* m, const uint8_t* p) {
    uint8_t pc = RecordCode(p);
    if (IsAttributeCode(pc)) return true;
    if (!IsMarkCode(pc)) return false;
    const TField* mf = FieldOf(m);
    const TField* pf = FieldOf(p);
    if (!mf || !pf) return false;
    bool mStart = RecordCode(m) == ccMarkStart, pStart = pc == ccMarkStart;
    if (mStart && mf->IsNoteKind() && pStart && !pf->IsNoteKind()) return true;
    if (mStart && mf->Kind == fkNote && !pStart && (pf->Kind == fkBookmark || pf->IsXE()))
        return true;
    if (!mStart && !mf->IsNoteKind() && !pStart && pf->IsNoteKind()) return true;
    // An XE end mark comes to rest right after its own start mark.
    if (!mStart && mf->IsXE() && pf != mf) return true;
    return false;
}

void OrderMarks(uint8_t* b, int32_t size) {
    int32_t o = 0;
    while (o < size) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, size - o);
            continue;
        }
        if (IsMarkCode(RecordCode(b + o))) {
            int32_t m = o;
            while (m >= RECORD_SIZE && b[m - 1] == 1 &&
                   MarkPassesBefore(b + m, b + m - RECORD_SIZE)) {
                uint8_t tmp[RECORD_SIZE];
                std::memcpy(tmp, b + m - RECORD_SIZE, RECORD_SIZE);
                std::memmove(b + m - RECORD_SIZE, b + m, RECORD_SIZE);
                std::memcpy(b + m, tmp, RECORD_SIZE);
                m -= RECORD_SIZE;
            }
        }
        o += RECORD_SIZE;
    }
}

} // namespace

void NormalizeRunBuffer(TMemory& buffer, uint16_t& flags) {
    flags &= ~(pfWideChars | pfWideTextValid | pfWordListValid | pfRaisedText | pfHasObject |
               pfHasHorizontalLine);
    uint8_t* b = buffer.Bytes();
    int32_t size = buffer.Size;
    OrderMarks(b, size);

    // Compacts in place: r reads, w writes (w <= r). Pend[w] holds the output offset of the
    // attribute record for word w written since the last character, -1 for none.
    TCharFormat running = DefaultCharFormat, previous = DefaultCharFormat;
    int32_t pend[CHAR_FORMAT_WORDS];
    std::fill(std::begin(pend), std::end(pend), -1);
    bool anyPending = false;
    auto passCharacter = [&] {
        previous = running;
        if (anyPending) {
            std::fill(std::begin(pend), std::end(pend), -1);
            anyPending = false;
        }
    };
    auto dropWritten = [&](int32_t at, int32_t& w) {
        std::memmove(b + at, b + at + RECORD_SIZE, static_cast<size_t>(w - at - RECORD_SIZE));
        w -= RECORD_SIZE;
        for (int32_t& p : pend)
            if (p > at) p -= RECORD_SIZE;
    };

    int32_t r = 0, w = 0;
    while (r < size) {
        if (b[r] != 0) {
            int32_t run = TextRunLength(b + r, size - r);
            if (w != r) std::memmove(b + w, b + r, static_cast<size_t>(run));
            w += run;
            r += run;
            passCharacter();
            continue;
        }
        const uint8_t code = RecordCode(b + r);
        const int32_t value = RecordValue(b + r);
        if (IsAttributeCode(code)) {
            if (value == running[code]) {
                r += RECORD_SIZE; // repeats the running value
                continue;
            }
            running[code] = value;
            if (code == cfFont && IsSymbolFont(value)) flags |= pfWideChars;
            if (code == cfPosition && value != 0) flags |= pfRaisedText;
            if (w != r) std::memmove(b + w, b + r, RECORD_SIZE);
            r += RECORD_SIZE;
            if (pend[code] < 0) {
                pend[code] = w;
                anyPending = true;
                w += RECORD_SIZE;
                continue;
            }
            // The earlier record was overridden before any character used it.
            w += RECORD_SIZE;
            dropWritten(pend[code], w);
            if (previous[code] == running[code]) {
                w -= RECORD_SIZE; // back to the previous character's value: drop this one too
                pend[code] = -1;
            } else {
                pend[code] = w - RECORD_SIZE;
            }
            continue;
        }
        if (code == ccObject || code == ccOleObject) {
            const TDocObject* object = TDocObject::FromHandle(value);
            flags |= object && object->IsHorizontalLine() ? pfHasHorizontalLine : pfHasObject;
        } else if (code == ccWideChar) {
            flags |= pfWideChars;
        } else if (code == ccMarkStart) {
            const TField* field = TField::FromHandle(value);
            if (field && field->IsSymbolField()) flags |= pfWideChars;
        }
        if (w != r) std::memmove(b + w, b + r, RECORD_SIZE);
        w += RECORD_SIZE;
        r += RECORD_SIZE;
        if (OccupiesPosition(code)) passCharacter();
    }
    // Nothing but marks may follow the last character.
    while (w > 15 && b[w - 1] == 1 && IsAttributeCode(RecordCode(b + w - RECORD_SIZE)))
        w -= RECORD_SIZE;
    buffer.SetSize(w);
}

std::vector<int32_t> SymbolCharPositions(const uint8_t* bytes, int32_t length) {
    std::vector<int32_t> positions;
    bool symbolFont = IsSymbolFont(DefaultCharFormat[cfFont]);
    bool symbolFontAfter = symbolFont; // the state that applies after the SYMBOL field
    const TField* symbolField = nullptr;
    int32_t i = 0, o = 0;
    while (o < length) {
        if (bytes[o] != 0) {
            int32_t run = TextRunLength(bytes + o, length - o);
            if (symbolFont || symbolField)
                for (int32_t k = 0; k < run; ++k)
                    positions.push_back(i + k);
            i += run;
            o += run;
            continue;
        }
        uint8_t code = RecordCode(bytes + o);
        int32_t value = RecordValue(bytes + o);
        if (code == cfFont) {
            (symbolField ? symbolFontAfter : symbolFont) = IsSymbolFont(value);
        } else if (code == ccMarkStart && !symbolField) {
            const TField* f = TField::FromHandle(value);
            if (f && f->IsSymbolField()) {
                symbolField = f;
                symbolFontAfter = symbolFont;
            }
        } else if (code == ccMarkEnd && symbolField && TField::FromHandle(value) == symbolField) {
            symbolField = nullptr;
            symbolFont = symbolFontAfter;
        } else if (OccupiesPosition(code)) {
            if (code == ccWideChar || symbolField) positions.push_back(i);
            ++i;
        }
        o += RECORD_SIZE;
    }
    return positions;
}

} // namespace vel
