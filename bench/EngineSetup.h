#pragma once
// What a benchmark that lays documents out needs once per process: the heap prepared as the
// program prepares it, the engine's unit tables, the character tables and the shared
// managers (fonts, colours, the service bitmap); and long plain documents to lay out.

#include "core/CharTables.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "platform/system/Heap.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace vel {

inline void EnsureLayoutReady() {
    static const bool ready = [] {
        PrepareLargeHeap();
        EngineUnitInit(0x0409);
        BuildCharacterTables();
        CreateSharedManagers();
        return true;
    }();
    (void)ready;
}

// Body paragraphs of 40 to 100 words from the list in 12-point Times New Roman, on Letter
// pages with one-inch margins; the same document for the same seed.
inline std::unique_ptr<TDoc>
BuildWordDocument(int32_t paragraphs, std::span<const std::string_view> words, uint32_t seed) {
    EnsureLayoutReady();
    std::minstd_rand random(seed);
    auto doc = std::make_unique<TDoc>();
    doc->DeleteParagraph(0);
    TParFormat body = DefaultParFormat;
    body[paSpaceAfter] = 120;
    for (int32_t i = 0; i < paragraphs; ++i) {
        TMemory run;
        AppendControlRecord(run, cfFont, FontManager()->TimesNewRomanIndex());
        AppendControlRecord(run, cfSize, 24);
        const uint32_t count = 40 + random() % 60;
        for (uint32_t w = 0; w < count; ++w) {
            run.AppendString(words[random() % words.size()]);
            run.AppendString(w + 1 < count ? " " : ".");
        }
        AppendControlRecord(run, ccSpecialChar, scParagraphMark);
        TPar* p = doc->InsertParagraph(-1);
        p->RunBuffer = std::move(run);
        p->Format = body;
        p->RebuildCompanion();
    }
    TPageSetup& setup = doc->Sections.front()->PageSetup;
    setup[psWidth] = 12240;
    setup[psHeight] = 15840;
    setup[psLeft] = setup[psRight] = setup[psTop] = setup[psBottom] = 1440;
    doc->UpdatePixelMetrics();
    return doc;
}

// Paragraphs of four sentences of 8 to 25 words from a small list, in 12-point Times New
// Roman, English; each sentence starts with a capital when asked. The same document for the
// same seed.
inline std::unique_ptr<TDoc> BuildSentenceDocument(int32_t paragraphs, uint32_t seed,
                                                   bool capitals = false) {
    static const std::string_view words[] = {
        "the",     "of",     "and",   "paragraph", "layout",  "a",     "to",      "document",
        "is",      "that",   "with",  "line",      "pages",   "for",   "as",      "measure",
        "formats", "viewed", "table", "between",   "columns", "going", "went",    "goes",
        "house",   "houses", "their", "there",     "in",      "end",   "writing", "wrote"};
    EnsureLayoutReady();
    std::minstd_rand random(seed);
    auto doc = std::make_unique<TDoc>();
    doc->DeleteParagraph(0);
    for (int32_t i = 0; i < paragraphs; ++i) {
        TMemory run;
        AppendControlRecord(run, cfFont, FontManager()->TimesNewRomanIndex());
        AppendControlRecord(run, cfSize, 24);
        AppendControlRecord(run, cfLanguage, 0x0409);
        for (int32_t sentence = 0; sentence < 4; ++sentence) {
            const uint32_t count = 8 + random() % 18;
            for (uint32_t w = 0; w < count; ++w) {
                std::string word(words[random() % std::size(words)]);
                if (capitals && w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
                run.AppendString(word);
                run.AppendString(w + 1 < count ? " " : sentence < 3 ? ". " : ".");
            }
        }
        AppendControlRecord(run, ccSpecialChar, scParagraphMark);
        TPar* p = doc->InsertParagraph(-1);
        p->RunBuffer = std::move(run);
        p->RebuildCompanion();
    }
    return doc;
}

} // namespace vel
