/*
 * Tests the checks on a newly typed password and the memory that keeps passwords for reuse.
 * TPasswordMemory accepts a saving password only after the same check, stores it enciphered and
 * returns it readable on request. Its two option bits live in the global options and reach the
 * settings file, while the passwords stay out of it.
 */
#include "dialogs/Passwords.h"

#include "DialogTestTools.h"
#include "core/Settings.h"
#include "platform/system/Files.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(Passwords, NewPasswordChecksInTheirOrder) {
    struct Case {
        const char* Password;
        const char* Retyped;
        TPasswordCheck Expected;
    };
    const std::string longest(64, 'p'), tooLong(65, 'p');
    // Lengths from 8 to 64 are accepted, counted in characters, not bytes. The accented case also
    // has a wrong second entry yet gives TooShort, so the length is judged before the two entries
    // are compared.
    const Case cases[] = {
        {"", "", TPasswordCheck::Blank},
        {"seven77", "seven77", TPasswordCheck::TooShort},
        {"eight888", "", TPasswordCheck::RetypeBlank},
        {"eight888", "eight888", TPasswordCheck::Ok},
        {"Password1", "password1", TPasswordCheck::Mismatch}, // case-sensitive
        {"Password1", "Password2", TPasswordCheck::Mismatch},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "x",
         TPasswordCheck::TooShort}, // seven characters in fourteen bytes
        {longest.c_str(), longest.c_str(), TPasswordCheck::Ok},
        {tooLong.c_str(), tooLong.c_str(), TPasswordCheck::TooLong},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNewPassword(c.Password, c.Retyped), c.Expected) << c.Password;
    EXPECT_EQ(PasswordCheckMessage(TPasswordCheck::TooShort),
              "The password cannot be shorter than 8 characters.");
}

TEST(Passwords, OnlyAConfirmedPasswordIsRememberedAndOnlyEnciphered) {
    TPasswordMemory memory;
    // This pair differs only in the case of one letter; the next one matches but is too short.
    // Neither may leave anything in the memory.
    EXPECT_FALSE(memory.RememberSavingPassword("Secret123", "secret123"));
    EXPECT_FALSE(memory.RememberSavingPassword("short", "short"));
    EXPECT_FALSE(memory.HasSavingPassword()) << "a mistyped password is never remembered";
    EXPECT_TRUE(memory.RememberSavingPassword("Secret123", "Secret123"));
    EXPECT_EQ(memory.SavingPassword(), "Secret123");
    // The stored form is as long as the password, nine bytes, but its content differs.
    EXPECT_EQ(memory.StoredSavingPassword().size(), 9u);
    EXPECT_NE(memory.StoredSavingPassword(), "Secret123");
    EXPECT_FALSE(memory.RememberOpeningPassword(""));
    EXPECT_TRUE(memory.RememberOpeningPassword("open sesame"));
    EXPECT_EQ(memory.OpeningPassword(), "open sesame");
    memory.Forget();
    EXPECT_EQ(memory.SavingPassword(), "");
}

TEST(Passwords, OptionBitsGoToTheSettingsButNoPasswordDoes) {
    test::TScratchFolder folder;
    TPasswordMemory memory;
    // The two setters write to the global options, as the check of ReuseEncPass shows, so the old
    // value is kept for the end.
    const uint8_t saved = Options().LoadSave.ReuseEncPass;
    memory.SetSuggestSaving(true);
    memory.SetTryOpeningOnAll(true);
    ASSERT_TRUE(memory.RememberSavingPassword("Tr0ub4dor&3", "Tr0ub4dor&3"));
    ASSERT_TRUE(memory.RememberOpeningPassword("correct horse"));
    EXPECT_EQ(Options().LoadSave.ReuseEncPass, rpSuggestSaving | rpTryOpeningOnAll);

    const std::string file = folder.Root + "Velmoran.ini";
    TOptionsHolder holder;
    holder.SaveToIniFile(Options(), file);
    const std::string text = ReadWholeFile(file);
    // Both option bits together give the value 3 in the file.
    EXPECT_NE(text.find("ReuseEncPass=3"), std::string::npos);
    EXPECT_EQ(text.find("Tr0ub4dor"), std::string::npos);
    EXPECT_EQ(text.find("correct horse"), std::string::npos);
    Options().LoadSave.ReuseEncPass = saved;
}

} // namespace
} // namespace vel
