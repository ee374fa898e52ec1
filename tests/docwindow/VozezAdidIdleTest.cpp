// Word completion's idle step starts the checkers that completion at the caret reads: the
// caret's language, and in English the other English as well, so that no keystroke has to.

#include "docwindow/VozezAdidIdle.h"

#include "core/Settings.h"
#include "engine/model/SpellingLookup.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"
#include "platform/system/Files.h"
#include "tests/engine/EditFixture.h"

#include <filesystem>
#include <memory>

using namespace vel;

namespace {

// Runs the idle step over throwaway dictionaries and looks at which checkers it started. SetUp
// writes one-word dictionaries for three languages and has a manager scan them. IdleAt then steps
// with the caret behind a half-typed word, and Started reads the outcome from the same manager.
class VozezAdidIdle : public test::EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        root_ = std::string(VELMORAN_TEST_OUTPUT) + "/vozezadid-idle/" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ + "system");
        std::filesystem::create_directories(root_ + "user");
        for (const char* stem : {"en_US", "en_GB", "fr"}) {
            WriteFileAtomic(root_ + "system/" + stem + ".aff", "SET UTF-8\n");
            WriteFileAtomic(root_ + "system/" + stem + ".dic", "1\nthe\n");
        }
        manager_ = std::make_unique<TSpellcheckManager>(root_ + "user", root_ + "system");
        manager_->ScanSpellcheckers();
    }
    // A checker for some other language, or none at all, counts as not started.
    bool Started(int32_t language) {
        TSpellchecker* checker = manager_->GetSpellchecker(language, false);
        return checker && checker->Language() == language && checker->Started();
    }
    void IdleAt(int32_t language, uint32_t editFlags) {
        const TPar* typed = Add(In(Times()).Attr(cfLanguage, language).Text("the col").ParMark());
        int32_t index = 0;
        while (doc.GetParagraph(index) != typed)
            ++index;
        // "the col" has seven characters, so offset 7 is right after the unfinished "col".
        doc.SetCaret(index, 7);
        // The limit ends the test if the step keeps asking for another turn.
        for (int step = 0; step < 100; ++step)
            if (!StepVozezAdidIdle(*manager_, &doc, {&doc}, editFlags)) break;
    }

    std::string root_;
    std::unique_ptr<TSpellcheckManager> manager_;
};

TEST_F(VozezAdidIdle, EnglishStartsBothEnglishCheckers) {
    IdleAt(0x0409, EDIT_VOZEZADID);
    EXPECT_TRUE(Started(0x0409));
    EXPECT_TRUE(Started(0x0809));
    EXPECT_FALSE(Started(0x040C));
}

TEST_F(VozezAdidIdle, AMissingOtherEnglishIsNotOfferedForDownload) {
    // Only American English installed: completion reads what there is, and asks nothing.
    std::filesystem::remove(root_ + "system/en_GB.aff");
    std::filesystem::remove(root_ + "system/en_GB.dic");
    // The manager from SetUp has already scanned the British files, so a new one has to scan the
    // folder without them.
    manager_ = std::make_unique<TSpellcheckManager>(root_ + "user", root_ + "system");
    manager_->ScanSpellcheckers();
    IdleAt(0x0409, EDIT_VOZEZADID);
    EXPECT_TRUE(Started(0x0409));
    EXPECT_TRUE(manager_->MissingLanguages.empty());
}

TEST_F(VozezAdidIdle, OtherLanguagesStartTheirOwnAndCompletionOffStartsNone) {
    IdleAt(0x040C, EDIT_VOZEZADID);
    EXPECT_TRUE(Started(0x040C));
    EXPECT_FALSE(Started(0x0409));
    EXPECT_FALSE(Started(0x0809));
    // The French run left both English checkers unstarted, so a start seen below could only come
    // from this call, which lacks the completion flag.
    IdleAt(0x0809, 0);
    EXPECT_FALSE(Started(0x0809));
    EXPECT_FALSE(Started(0x0409));
}

} // namespace
