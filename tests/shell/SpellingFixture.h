/*
 * Builds a private folder tree for each test, writes a seven-word en_US dictionary into its system
 * half and starts a spellcheck manager on both halves. Tests then add paragraphs with Line and
 * query the manager, or pass Script's callback to the interactive check and read the words it saw
 * from shown. The spelling flags are global, so they are saved on entry and restored on exit.
 */
#pragma once
// A document checked by a spellcheck manager over a tiny English dictionary written at test
// time, and a dialog that answers from a script.

#include "core/Settings.h"
#include "engine/model/Paragraph.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "platform/system/Files.h"
#include "shell/InteractiveSpellcheck.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace vel::test {

namespace fs = std::filesystem;
constexpr int32_t kEnglishUS = 0x0409, kGerman = 0x0407;

class SpellingFixture : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::string(VELMORAN_TEST_OUTPUT) + "/interactive-spell/" + info->name() + "/";
        // Removing the folder first keeps user dictionaries of an earlier run from making words
        // correct in this one.
        fs::remove_all(root);
        fs::create_directories(root + "system");
        fs::create_directories(root + "user");
        WriteFileAtomic(root + "system/en_US.aff", "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n");
        // The first line of a .dic file is its entry count, so it must follow any change to the
        // list.
        WriteFileAtomic(root + "system/en_US.dic", "7\nthe\ncat\nsat\non\nmat\nhouse\nand\n");
        savedFlags = Options().SpellcheckFlags2;
        Options().SpellcheckFlags2 = soCaseCompatible | soDoubledWords;
        manager = std::make_unique<TSpellcheckManager>(root + "user", root + "system");
        manager->ScanSpellcheckers();
        DefaultMessageBox().Asked.clear();
        DefaultMessageBox().Answers.clear();
    }
    void TearDown() override {
        manager.reset();
        Options().SpellcheckFlags2 = savedFlags;
        EditTest::TearDown();
    }
    TPar* Line(std::string_view text, int32_t language = kEnglishUS) {
        return Add(In(Times()).Attr(cfLanguage, language).Text(text).ParMark());
    }
    // A dialog that answers from a script and records the words it was shown.
    TSpellDialog Script(std::vector<std::pair<TSpellDialogAnswer, std::string>> answers) {
        // The position i lives inside the callable, while shown belongs to the fixture, so the
        // fixture must outlive the dialog.
        return [this, answers, i = size_t(0)](TSpellDialogRequest& request) mutable {
            shown.push_back((request.Doubled ? "doubled:" : "") + request.Word);
            // Past the end of the script every word is ignored, though it has already been
            // recorded.
            if (i >= answers.size()) return saIgnore;
            auto [answer, replacement] = answers[i++];
            // An empty replacement in the script keeps whatever the request already proposes.
            if (!replacement.empty()) request.Replacement = replacement;
            return answer;
        };
    }
    std::string root;
    uint16_t savedFlags = 0;
    std::unique_ptr<TSpellcheckManager> manager;
    std::vector<std::string> shown;
};

} // namespace vel::test
