// TDoc: where fields lie. Until the document keeps a field index, their positions are found
// by walking the marks of the run buffers.

#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"

#include <algorithm>

namespace vel {

namespace {

// Calls f(code, field, offset) for every mark of the paragraph in order, the offset being
// the character position the mark stands at; stops when f returns false.
template <class F> bool ForEachMark(const TPar& paragraph, F f) {
    const uint8_t* b = paragraph.RunBuffer.Bytes();
    const int32_t size = paragraph.RunBuffer.Size;
    int32_t offset = 0;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            offset += run;
            o += run;
            continue;
        }
        if (size - o < RECORD_SIZE) break;
        const uint8_t code = RecordCode(b + o);
        if (IsMarkCode(code)) {
            TField* field = TField::FromHandle(static_cast<THandle>(RecordValue(b + o)));
            if (field && !f(code, field, offset)) return false;
        } else if (OccupiesPosition(code)) {
            ++offset;
        }
        o += RECORD_SIZE;
    }
    return true;
}

bool TypeExcluded(const uint64_t* excluded, int32_t type) {
    return excluded && type >= 0 && type < 128 && ((excluded[type / 64] >> (type % 64)) & 1);
}

} // namespace

bool TDoc::GetFieldRange(const TField* field, TDocRange& range) const {
    range = {};
    if (!field) return false;
    bool started = false, ended = false;
    for (int32_t i = 0; i < ParagraphCount() && !ended; ++i) {
        ForEachMark(*Paragraphs[static_cast<size_t>(i)], [&](uint8_t code, TField* f, int32_t at) {
            if (f != field) return true;
            if (code == ccMarkStart && !started) {
                started = true;
                MakePosition(i, at, range.Start);
            } else if (code == ccMarkEnd && started) {
                ended = true;
                MakePosition(i, at, range.End);
                return false;
            }
            return true;
        });
    }
    if (!ended) range = {};
    return ended;
}

TField* TDoc::FindFieldAt(const TDocPosition& position, TDocRange* range,
                          const uint64_t* excludedTypes, int32_t type, int32_t kind) const {
    if (!GetParagraph(position.Par)) return nullptr;
    auto matches = [&](const TField* f) {
        if (kind == 255 ? f->Kind == fkHeaderFooter : f->Kind != kind) return false;
        if (type != 255 && f->Type != type) return false;
        return !TypeExcluded(excludedTypes, f->Type);
    };
    // Fields never cross stories: the ones open at the position started in its story.
    struct TOpen {
        TField* Field;
        TDocPosition Start;
    };
    std::vector<TOpen> open;
    const int32_t first = GetStoryFirstParagraph(GetStoryOfParagraph(position.Par));
    for (int32_t i = first; i <= position.Par; ++i) {
        ForEachMark(*Paragraphs[static_cast<size_t>(i)], [&](uint8_t code, TField* f, int32_t at) {
            if (i == position.Par && at > position.Offset) return false;
            if (code == ccMarkStart) {
                open.push_back({f, {i, at}});
            } else {
                auto it = std::find_if(open.rbegin(), open.rend(),
                                       [&](const TOpen& o) { return o.Field == f; });
                if (it != open.rend()) open.erase(std::next(it).base());
            }
            return true;
        });
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (!matches(it->Field)) continue;
        if (range && !GetFieldRange(it->Field, *range)) range->Start = range->End = it->Start;
        return it->Field;
    }
    return nullptr;
}

bool TDoc::UpdateHeaderFooterFields(TField*, int32_t, const TDocRange&) {
    // Field results (page numbers and the like) are computed by the field engine, which is
    // not built yet: nothing is updated.
    return false;
}

} // namespace vel
