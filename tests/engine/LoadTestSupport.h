#pragma once
// What the loading tests share: the reader tests' managers, a recording message box, the
// options put back after each test, a private folder for files, and loads through the door.

#include "core/CharTables.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/readers/Load.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SharedFolder.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vel::test {

// A real document of the shared samples folder, read whole; empty when it is missing.
inline std::string SampleFile(const std::string& name) {
    std::ifstream in(SharedFolder() + "samples/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LoadTest : public RtfReaderTest {
protected:
    static void SetUpTestSuite() {
        RtfReaderTest::SetUpTestSuite();
        BuildCharacterTables(); // the text-input table that plain text is read through
    }
    void SetUp() override {
        savedOptions_ = Options();
        box_ = TRecordingMessageBox{};
        SetMessageBoxService(&box_);
        services_ = TRecordingLoadServices{};
        SetLoadServices(&services_);
        folder_ = std::filesystem::path(VELMORAN_TEST_OUTPUT) / "load" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        SetLoadServices(nullptr);
        SetMessageBoxService(nullptr);
        Options() = savedOptions_;
        std::filesystem::remove_all(folder_);
    }

    std::string Write(const std::string& name, std::string_view bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A memory block read through the door into a fresh hidden document.
    std::unique_ptr<TDoc> LoadMemory(std::string_view bytes, int32_t format,
                                     TDocOpeningOptions* out = nullptr, bool* ok = nullptr) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.Source = 1;
        options.Format = format;
        options.Data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const bool read = doc->Load(options);
        if (ok) *ok = read;
        if (out) *out = options;
        return doc;
    }

    // A file read through the door; flags are pushed on the document first.
    std::unique_ptr<TDoc> LoadFile(const std::string& path, int32_t format, bool* ok,
                                   TDocOpeningOptions* out = nullptr,
                                   std::initializer_list<int> flags = {}) {
        auto doc = std::make_unique<TDoc>(true);
        for (int f : flags)
            doc->PushFlagOn(f);
        TDocOpeningOptions options;
        options.FileName = path;
        options.Format = format;
        *ok = doc->Load(options);
        if (out) *out = options;
        return doc;
    }

    // A document of the shared samples (SampleFile) opened through the door, its format
    // detected; null, after a failure, when it is missing or opens as no document of the
    // format given.
    std::unique_ptr<TDoc> OpenSample(const std::string& name, int32_t format) {
        const std::string bytes = SampleFile(name);
        EXPECT_FALSE(bytes.empty()) << name;
        box_.Asked.clear();
        bool ok = false;
        TDocOpeningOptions options;
        auto doc = LoadFile(Write(name, bytes), dfDetect, &ok, &options);
        EXPECT_TRUE(ok) << Asked();
        EXPECT_EQ(options.Format, format);
        EXPECT_EQ(CheckRunBuffers(*doc), "");
        return ok && options.Format == format ? std::move(doc) : nullptr;
    }

    // The texts of the boxes asked, one per line.
    std::string Asked() const {
        std::string out;
        for (const auto& request : box_.Asked)
            out += request.Text + "\n";
        return out;
    }

    TRecordingMessageBox box_;
    TRecordingLoadServices services_;
    std::filesystem::path folder_;

private:
    TOptions savedOptions_;
};

// Each main-text paragraph's list label, "-" for none, joined by "|".
inline std::string ListLabels(TDoc& doc) {
    doc.RenumberLists();
    std::string out;
    for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
        const TPar& p = *doc.GetParagraph(i);
        const std::u16string label = p.IsNumbered() ? p.GetListLabelText() : u"";
        std::string text;
        for (char16_t c : label)
            if (c >= 32) text += c < 0x80 ? static_cast<char>(c) : '?';
        while (!text.empty() && text.back() == ' ')
            text.pop_back(); // what follows the label
        out += (i ? "|" : "") + (text.empty() ? std::string("-") : text);
    }
    return out;
}

} // namespace vel::test
