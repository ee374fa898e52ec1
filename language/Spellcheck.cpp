/*
 * Checks words against a language's dictionaries, makes suggestions and keeps the counted words
 * used for completion. A description file names the fixed and editable dictionaries; Start loads
 * them into active_, the list that lookups walk, and Stop releases them and clears the cached
 * verdicts. CheckWord normalises a word, consults the cache and the ignore options, and then calls
 * CheckAndSuggest, with CheckContractions splitting off endings such as 's. Lexicons are shared
 * between checkers through a registry and counted by References. The two counted word lists are
 * filled by a background thread, so code that touches them first calls WaitForWordCache.
 */
#include "language/Spellcheck.h"
#include "core/HookSlots.h"
#include "language/AutocorrectLookupImpl.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/SettingsStorage.h"
#include "core/SpellingText.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/FrontCodedLists.h"
#include "language/Ordinals.h"
#include "language/Suggest.h"
#include "language/WordForms.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "ui/MessageBox.h"

#include <hunspell.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace vel {

namespace {

// The low ten bits of the identifier: 2055 gives 7, the same as the other German variants.
int32_t Primary(int32_t language) {
    return language & 0x3FF;
}

std::string FormatPath(const char* pattern, const std::string& path) {
    std::string text(pattern);
    // The pattern must contain "%s", or replace throws for a position past the end. The path is
    // inserted as plain text, so a percent sign in it does no harm.
    text.replace(text.find("%s"), 2, path);
    return text;
}

// A readable regular file. Hunspell makes a handle for missing files that rejects every
// word, so both of its files are tested first.
bool IsReadableFile(const std::string& path) {
    std::error_code e;
    // The error_code overload reports a failure as false and does not throw; access then tests the
    // right to read.
    return std::filesystem::is_regular_file(path, e) && access(path.c_str(), R_OK) == 0;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The code page of a dictionary's encoding; 0 for UTF-8, UINT32_MAX when unknown.
uint32_t DictionaryCodePage(const char* encoding) {
    const std::string e = encoding ? encoding : "";
    if (e.empty() || e == "UTF-8" || e == "utf-8") return 0;
    if (e.starts_with("ISO8859-") || e.starts_with("ISO-8859-")) {
        // The number follows the last hyphen, which serves both spellings: "ISO8859-2" and
        // "ISO-8859-2" both give 2 and so page 28592. Numbers outside 1 to 15 fall through to the
        // unknown result.
        const int32_t n = std::atoi(e.c_str() + e.rfind('-') + 1);
        if (n == 1) return 1252; // the Windows page is a superset of Latin-1's letters
        if (n > 1 && n < 16) return static_cast<uint32_t>(28590 + n);
    }
    if (e == "microsoft-cp1251") return 1251;
    if (e == "KOI8-R") return 20866;
    return UINT32_MAX;
}

void ReadLexiconList(TIniFile& ini, const char* section, const std::string& folder,
                     std::vector<std::string>& list) {
    list.clear();
    ini.OpenSection(section);
    // More dictionaries than this are a damaged file, not a user's choice.
    const int32_t count = ini.ReadInteger("Count", 0, 1000, 0);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string name = ini.ReadString("Lexicon" + std::to_string(i), "");
        // A missing or empty name is passed over, so a gap in the numbering does not end the list.
        if (name.empty()) continue;
        // System dictionaries are named by absolute path; any other name is a file of the
        // spellcheck folder, whatever folder part it carries.
        list.push_back(name[0] == '/' ? name : folder + FileNameOf(name));
    }
}

void WriteLexiconList(TIniFile& ini, const char* section, const std::string& folder,
                      const std::vector<std::string>& list) {
    ini.OpenSection(section);
    ini.WriteInteger("Count", static_cast<int32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& path = list[i];
        // A bare name is written just for files directly in the folder. With the folder
        // "/u/spell/", "/u/spell/a.tlx" becomes "a.tlx", while "/u/spell/x/a.tlx" keeps its full
        // path, because the reader drops folder parts from relative names and would look in the
        // wrong place.
        const bool inFolder =
            path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos;
        ini.WriteString("Lexicon" + std::to_string(i + 1), inFolder ? FileNameOf(path) : path);
    }
}

} // namespace

TSpellchecker::TSpellchecker(std::string descriptionPath, TLexiconRegistry* registry)
    : descriptionPath_(std::move(descriptionPath)), registry_(registry) {
    // With no registry given the checker owns one, so registry_ can be used without a null test
    // everywhere else.
    if (!registry_) {
        ownRegistry_ = std::make_unique<TLexiconRegistry>();
        registry_ = ownRegistry_.get();
    }
}

// The loader thread uses members of this object and must be joined before they go. Stop may still
// write changed word lists; the description file follows if something in it changed.
TSpellchecker::~TSpellchecker() {
    WaitForWordCache();
    Stop();
    if (modified_) SaveConfiguration();
}

std::unique_ptr<TSpellchecker> TSpellchecker::ForHunspellDictionary(std::string descriptionPath,
                                                                    int32_t language,
                                                                    std::string dictionaryPath,
                                                                    TLexiconRegistry* registry) {
    auto checker = std::make_unique<TSpellchecker>(std::move(descriptionPath), registry);
    checker->language_ = language;
    // Sets by hand what LoadConfiguration would read. With configurationLoaded_ true, Start does
    // not look for a description file, and the single fixed path satisfies StartHunspell.
    checker->engineKind_ = 1;
    checker->fixed_.push_back(std::move(dictionaryPath));
    checker->configurationLoaded_ = true;
    checker->LoadPriorityWords();
    checker->StartWordCacheLoader();
    return checker;
}

std::string TSpellchecker::FolderOf() const {
    const size_t slash = descriptionPath_.rfind('/');
    // The final slash is kept, so callers append a file name directly; a path without a slash
    // gives an empty folder.
    return slash == std::string::npos ? std::string() : descriptionPath_.substr(0, slash + 1);
}

std::u16string TSpellchecker::LanguageTextToWide(std::string_view text) const {
    return vel::LanguageTextToWide(language_, text);
}

std::string TSpellchecker::WideToLanguageText(std::u16string_view text) const {
    return vel::WideToLanguageText(language_, text);
}

// ---- description file ----

bool TSpellchecker::LoadConfiguration() {
    // A missing description file is a failure just for a checker that has no configuration yet.
    if (!IsReadableFile(descriptionPath_)) return configurationLoaded_;
    TIniFile ini(descriptionPath_, false);
    ini.OpenSection("General");
    language_ = ini.ReadInteger("Language", INT32_MIN, INT32_MAX, 0);
    // The byte tables belong to the language, so they are built again at their next use.
    caseTablesReady_ = false;
    engineKind_ = ini.ReadString("Engine", "") == "hunspell" ? 1 : 0;
    collectsWords_ = ini.ReadBool("VozezAdidCollectsWords", true);
    const std::string folder = FolderOf();
    ReadLexiconList(ini, "Fixed Lexicons", folder, fixed_);
    ReadLexiconList(ini, "Editable Lexicons", folder, editable_);
    configurationLoaded_ = true;
    modified_ = false;
    // Both calls need language_ and so come after it is read.
    LoadPriorityWords();
    StartWordCacheLoader();
    return true;
}

void TSpellchecker::LoadPriorityWords() {
    priorityWords_ = LoadTxtResource("PRIORITYWORDS_" + std::to_string(language_ & 0x3FF));
    ExpandFrontCodedLines(priorityWords_);
    for (std::string& word : priorityWords_) word = ToLowerCase(language_, word);
    // Sorted after lowering, since lowering can change the order and IsPriorityWord uses a binary
    // search.
    std::sort(priorityWords_.begin(), priorityWords_.end());
}

bool TSpellchecker::IsPriorityWord(std::string_view word) const {
    return std::binary_search(priorityWords_.begin(), priorityWords_.end(), ToLowerCase(language_, word));
}

bool TSpellchecker::SaveConfiguration() {
    const std::string folder = FolderOf();
    // On failure modified_ stays true, so the destructor tries the write again.
    try {
        ForceFolder(folder);
        TIniFile ini(descriptionPath_, true);
        ini.OpenSection("General");
        ini.WriteInteger("Language", language_);
        // Left out for other engines, since the reader takes any value but "hunspell" as kind 0.
        if (engineKind_ == 1) ini.WriteString("Engine", "hunspell");
        ini.WriteBool("VozezAdidCollectsWords", collectsWords_);
        WriteLexiconList(ini, "Fixed Lexicons", folder, fixed_);
        WriteLexiconList(ini, "Editable Lexicons", folder, editable_);
        ini.Save();
    } catch (const std::exception&) {
        ShowErrorMessage(FormatPath("Error writing file \"%s\".", descriptionPath_));
        return false;
    }
    SaveWordCache();
    modified_ = false;
    return true;
}

// ---- word cache ----

std::string TSpellchecker::WordCachePath() const {
    std::filesystem::path path(descriptionPath_);
    // A description file "en.ini" has its counts beside it in "en.cache".
    return path.replace_extension(".cache").string();
}

void TSpellchecker::StartWordCacheLoader() {
    // A finished thread stays joinable until WaitForWordCache joins it. Assigning a new thread
    // over a joinable one would end the program, so the flag alone is not enough.
    if (descriptionPath_.empty() || wordCacheLoading_.load() || wordCacheLoader_.joinable()) return;
    // Both lists are made before the thread starts, so they exist and are empty when there is no
    // cache file.
    learnedWords_ = TCountedWordList(language_);
    typedPhrases_ = TCountedWordList(language_);
    const std::string path = WordCachePath();
    std::error_code e;
    if (!std::filesystem::is_regular_file(path, e)) return;
    // Set before the thread exists. Set afterwards, it could overwrite the thread's own store of
    // false and claim a load that has already ended.
    wordCacheLoading_.store(true, std::memory_order_release);
    // The thread touches nothing but the two lists until its last store.
    wordCacheLoader_ = std::thread([this, path] {
        // Idle priority: reading a large file must not slow start-up or typing.
        const sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        try {
            DecodeWordCache(ReadWholeFile(path, size_t(64) << 20), learnedWords_, typedPhrases_);
        } catch (const std::exception&) {
            // A failure halfway may have filled one list, so both are emptied.
            learnedWords_.Clear();
            typedPhrases_.Clear();
        }
        // Release order makes the filled lists visible to a thread that reads the false with
        // acquire order.
        wordCacheLoading_.store(false, std::memory_order_release);
    });
}

void TSpellchecker::WaitForWordCache() {
    // Once joined the thread is no longer joinable, so later calls cost just this test.
    if (!wordCacheLoader_.joinable()) return;
    // Whoever waits must not wait on an idle thread: back to normal priority (best effort,
    // the system may refuse).
    const sched_param normal{};
    pthread_setschedparam(wordCacheLoader_.native_handle(), SCHED_OTHER, &normal);
    wordCacheLoader_.join();
}

void TSpellchecker::CountCollectedWord(std::string_view word) {
    // The size is in bytes, which are characters in the language's one-byte code page; words of
    // one or two letters are not collected.
    if (word.size() < 3) return;
    WaitForWordCache();
    learnedWords_.Count(word, 0);
    modified_ = true;
}

void TSpellchecker::CountTypedWord(std::string_view text) {
    // modified_ is left alone, so typing by itself does not cause the description file to be
    // rewritten; the counts go out with the next SaveWordCache.
    WaitForWordCache();
    typedPhrases_.Count(text, 1);
}

void TSpellchecker::SetCollectsWords(bool collects) {
    if (collectsWords_ == collects) return;
    collectsWords_ = collects;
    modified_ = true;
}

void TSpellchecker::ReplaceLearnedWords(const std::vector<std::string>& items) {
    WaitForWordCache();
    // Built aside, because the old counts are looked up in learnedWords_ while the new list grows.
    // With "alpha" at 5 and the items "alpha", "alpha", "beta", the second "alpha" is dropped,
    // "alpha" is entered with 5 and "beta" with 0.
    TCountedWordList edited(language_);
    for (const std::string& item : items) {
        if (item.empty() || edited.IndexOf(item) >= 0) continue;
        const int32_t old = learnedWords_.IndexOf(item);
        edited.Count(item, old >= 0 ? learnedWords_.Counts[static_cast<size_t>(old)] : 0);
    }
    learnedWords_ = std::move(edited);
    modified_ = true;
}

void TSpellchecker::AddLearnedWord(std::string_view text) {
    if (text.empty()) return;
    WaitForWordCache();
    // Counts capitals by byte range: A to Z and 0xC0 to 0xDE, the accented capitals of the Western
    // code page, without 0xD7, its multiplication sign.
    const auto capitals = [](std::string_view s) {
        return std::count_if(s.begin(), s.end(), [](char c) {
            const auto b = static_cast<uint8_t>(c);
            return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
        });
    };
    const int32_t at = learnedWords_.IndexOf(text);
    if (at >= 0) {
        // The spelling with fewer capitals wins: "Table" from a sentence's start gives way to a
        // later "table", but not the other way round.
        std::string& entry = learnedWords_.Items[static_cast<size_t>(at)];
        ++learnedWords_.Counts[static_cast<size_t>(at)];
        // Same without regard to case: the sorted place stays.
        if (capitals(entry) > capitals(text)) entry = std::string(text);
    } else {
        learnedWords_.Count(text, 0);
    }
    modified_ = true;
}

namespace {

bool AdjustListedCount(TCountedWordList& list, std::string_view text, int32_t delta) {
    const int32_t at = list.IndexOf(text);
    if (at < 0) return false;
    int32_t& count = list.Counts[static_cast<size_t>(at)];
    // The count stops at zero: 2 with a delta of -5 gives 0. A text that is not listed is not
    // added, and the false tells the caller that nothing changed.
    count = std::max(0, count + delta);
    return true;
}

} // namespace

void TSpellchecker::AdjustLearnedCount(std::string_view text, int32_t delta) {
    WaitForWordCache();
    // Marks the checker as modified just when an entry was found.
    if (AdjustListedCount(learnedWords_, text, delta)) modified_ = true;
}

void TSpellchecker::AdjustTypedCount(std::string_view text, int32_t delta) {
    WaitForWordCache();
    // As in CountTypedWord, a changed phrase count does not mark the checker as modified.
    AdjustListedCount(typedPhrases_, text, delta);
}

void TSpellchecker::SaveWordCache() {
    WaitForWordCache();
    // Both lists must hold something; otherwise the file on disk stays as it is.
    if (learnedWords_.Size() == 0 || typedPhrases_.Size() == 0) return;
    try {
        WriteFileAtomic(WordCachePath(), EncodeWordCache(learnedWords_, typedPhrases_));
    } catch (const std::exception&) {
        // The counts only speed up completion: a failed write is not worth a message.
    }
}

// ---- engine ----

bool TSpellchecker::StartHunspell() {
    // Hunspell mode works with exactly one dictionary, whose ".aff" file is expected beside it
    // under the same name.
    if (fixed_.size() != 1) return false;
    const std::string& dic = fixed_[0];
    const size_t dot = dic.rfind('.');
    // The dot must belong to the file name: in "/a.b/en" the last dot lies in the folder part and
    // is refused. Without a slash, npos + 1 wraps to 0 and any dot passes.
    if (dot == std::string::npos || dot < dic.rfind('/') + 1) return false;
    const std::string aff = dic.substr(0, dot) + ".aff";
    if (!IsReadableFile(aff) || !IsReadableFile(dic)) return false;
    Hunhandle* handle = Hunspell_create(aff.c_str(), dic.c_str());
    if (!handle) return false;
    const uint32_t page = DictionaryCodePage(Hunspell_get_dic_encoding(handle));
    // Words could not be converted for an unknown or unavailable page, so the handle is given back
    // here, before it is stored. Page 0 stands for UTF-8 and needs no table.
    if (page == UINT32_MAX || (page && !IsCodePageAvailable(page))) {
        Hunspell_destroy(handle);
        return false;
    }
    hunspell_ = handle;
    dictionaryCodePage_ = page;
    return true;
}

bool TSpellchecker::Start() {
    // A second Start begins from nothing, so lexicons are not entered in active_ twice.
    Stop();
    if (!configurationLoaded_ && !LoadConfiguration()) return false;
    if (engineKind_ == 1 && !StartHunspell()) return false;
    started_ = true;
    // Runs from the last index down because LoadLexicon erases the entry when the user declines to
    // keep it, and the indexes still to come must not shift.
    for (size_t i = fixed_.size(); i-- > 0;)
        LoadLexicon(fixed_, i, false);
    for (size_t i = editable_.size(); i-- > 0;)
        LoadLexicon(editable_, i, true);
    // The list of ignored words has an empty path: it is not registered, and ReleaseLexicon never
    // writes it to disk.
    ignoreAll_ =
        std::make_shared<TSpellcheckLexicon>("", TSpellcheckLexicon::lkWordList, language_);
    active_.push_back(ignoreAll_);
    return true;
}

void TSpellchecker::Stop() {
    WaitForWordCache();
    if (!started_) return;
    // ReleaseLexicon takes the lexicon out of active_, which is what ends this loop.
    while (!active_.empty())
        ReleaseLexicon(active_.back());
    fixedLexicons_.clear();
    editableLexicons_.clear();
    ignoreAll_.reset();
    // The cached verdicts were made with the dictionaries just released and say nothing about the
    // next set.
    ClearCaches();
    if (hunspell_) Hunspell_destroy(hunspell_);
    hunspell_ = nullptr;
    started_ = false;
}

void TSpellchecker::Reload() {
    if (!started_) return;
    // Held here because Stop resets ignoreAll_; without it the words ignored in this run would be
    // lost by a reload.
    std::shared_ptr<TSpellcheckLexicon> kept = ignoreAll_;
    Stop();
    if (!Start()) return;
    // Start has added a new, empty list, which gives way to the kept one.
    std::erase(active_, ignoreAll_);
    ignoreAll_ = kept;
    active_.push_back(ignoreAll_);
}

// ---- lexicons ----

void TSpellchecker::LoadLexicon(std::vector<std::string>& list, size_t index, bool editable) {
    const std::string path = list[index];
    auto& objects = editable ? editableLexicons_ : fixedLexicons_;
    // The objects run parallel to the paths. An entry that has not been loaded, or could not be,
    // stays null.
    if (objects.size() < list.size()) objects.resize(list.size());
    // A lexicon another checker has loaded from this path is shared. Otherwise a fixed file is
    // first tried as a compressed lexicon and, if it is not one, as a plain word list.
    std::shared_ptr<TSpellcheckLexicon> lexicon = registry_->Find(path);
    if (!lexicon) {
        if (!editable && engineKind_ == 1) {
            // The library holds the words: the fixed lexicon only stands in the lookup order.
            lexicon = std::make_shared<TSpellcheckLexicon>(path, TSpellcheckLexicon::lkCompressed,
                                                           language_);
        } else if (!editable && ((lexicon = LoadCompressedLexicon(path)) || failedLoad_)) {
            failedLoad_ = false; // a damaged ".zlx" file is no word list
        } else {
            lexicon = std::make_shared<TSpellcheckLexicon>(path, TSpellcheckLexicon::lkWordList,
                                                           language_);
            std::error_code e;
            if (!lexicon->LoadWordList()) {
                const bool missing = !std::filesystem::exists(path, e);
                // An editable dictionary whose file does not exist is created empty. A file that
                // exists but cannot be loaded is never overwritten here and leads to the question
                // below.
                if (!(editable && missing && lexicon->SaveWordList())) lexicon.reset();
            }
        }
        if (!lexicon) {
            const uint16_t answer = ShowMessageBox(
                FormatPath("Error loading spellcheck dictionary \"%s\".\r\rDo you wish to retain "
                           "this dictionary and make another attempt later?",
                           path),
                mtWarning, ButtonBit(mbYes) | ButtonBit(mbNo));
            if (answer == mrNo) {
                // Path and object are erased together so that the two lists keep matching indexes.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
                objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
                modified_ = true;
                return;
            }
            // A kept fixed dictionary stays listed with a null object and is tried again at the
            // next Start. An editable one gets an empty list to stand in, so words can still be
            // added to it.
            if (!editable) return;
            lexicon = std::make_shared<TSpellcheckLexicon>(path, TSpellcheckLexicon::lkWordList,
                                                           language_);
        }
        registry_->Add(lexicon);
    }
    // One reference for this checker, given back by ReleaseLexicon.
    ++lexicon->References;
    if (editable)
        for (const std::string& entry : lexicon->Words())
            ApplyMultiWordRule(entry);
    active_.push_back(lexicon);
    objects[index] = lexicon;
}

std::shared_ptr<TSpellcheckLexicon> TSpellchecker::LoadCompressedLexicon(const std::string& path) {
    std::string bytes;
    try {
        // A lexicon file is at most the header and a body bounded like the decoder's.
        bytes = ReadWholeFile(path, size_t(64) << 20);
    } catch (const std::exception&) {
        // An unreadable file sets no flag, so the caller goes on to try it as a word list and ends
        // at the question to the user.
        return nullptr;
    }
    auto lexicon =
        std::make_shared<TSpellcheckLexicon>(path, TSpellcheckLexicon::lkCompressed, language_);
    const auto result = lexicon->DecodeCompressed(bytes);
    if (result.Status == TSpellcheckLexicon::TDecodeResult::Ok) return lexicon;
    // Tells a damaged lexicon from a file of another kind. Both return null, but just the second
    // may be read as a word list.
    if (result.Status == TSpellcheckLexicon::TDecodeResult::Damaged) failedLoad_ = true;
    return nullptr;
}

void TSpellchecker::ReleaseLexicon(const std::shared_ptr<TSpellcheckLexicon>& lexicon) {
    // The argument may refer to an element of active_, as it does in Stop. The erase on the next
    // line would leave it dangling, so a copy keeps the lexicon alive.
    std::shared_ptr<TSpellcheckLexicon> held = lexicon;
    std::erase(active_, held);
    if (held->Path.empty()) return;
    // Another checker still uses it; the last one to let go writes the changes.
    if (--held->References > 0) return;
    if (held->Modified && held->Kind == TSpellcheckLexicon::lkWordList && !held->SaveWordList()) {
        // The words stay loaded in the registry, so that nothing added in this run is lost
        // while the program runs; a later release tries again.
        ShowErrorMessage(FormatPath("Error writing file \"%s\".", held->Path));
        return;
    }
    registry_->Remove(held.get());
}

void TSpellchecker::AddLexicon(const std::string& path, TLexiconUse use) {
    // A path is listed once, in one of the two lists. Asking for it again changes nothing, even
    // with another use.
    if (std::find(fixed_.begin(), fixed_.end(), path) != fixed_.end() ||
        std::find(editable_.begin(), editable_.end(), path) != editable_.end())
        return;
    // The file is made first, so that loading finds an empty list. If that fails the user is told,
    // but the path is listed all the same.
    if (use == luEditableCreate && !std::filesystem::exists(path)) {
        try {
            ForceFolder(FolderOf());
            WriteFileAtomic(path, "");
        } catch (const std::exception&) {
            ShowErrorMessage(FormatPath("Error writing file \"%s\".", path));
        }
    }
    std::vector<std::string>& list = use == luFixed ? fixed_ : editable_;
    list.push_back(path);
    modified_ = true;
    // Before Start there is nothing to load into; Start then reads the whole list.
    if (started_) LoadLexicon(list, list.size() - 1, use != luFixed);
}

void TSpellchecker::RemoveLexicon(size_t index, bool editable) {
    std::vector<std::string>& list = editable ? editable_ : fixed_;
    auto& objects = editable ? editableLexicons_ : fixedLexicons_;
    if (index >= list.size()) return;
    // The object list is shorter than the path list while the checker is stopped, and it holds
    // null for a dictionary that failed to load.
    if (index < objects.size()) {
        if (objects[index]) ReleaseLexicon(objects[index]);
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    modified_ = true;
}

TSpellcheckLexicon* TSpellchecker::EditableLexicon(size_t index) const {
    // A negative index cast to size_t becomes huge, so it too ends as null.
    return index < editableLexicons_.size() ? editableLexicons_[index].get() : nullptr;
}

std::string TSpellchecker::GetNewUserLexiconFileName() const {
    const std::string folder = FolderOf();
    // Takes the lowest free number: with "My Dictionary 1.tlx" present the result is number 2. The
    // name is not reserved, so the caller has to create the file.
    for (int32_t n = 1;; ++n) {
        std::string path = folder + "My Dictionary " + std::to_string(n) + ".tlx";
        std::error_code e;
        if (!std::filesystem::exists(path, e)) return path;
    }
}

void TSpellchecker::ApplyMultiWordRule(std::string_view entry) {
    // "New York City" has two spaces, so a word of it can have two neighbours on one side. The
    // limit grows up to MAX_CONTEXT_WORDS and is not lowered when entries go, which costs some
    // extra lookups but misses no phrase.
    const auto spaces = static_cast<int32_t>(std::count(entry.begin(), entry.end(), ' '));
    if (spaces > maxContextWords_) maxContextWords_ = std::min(MAX_CONTEXT_WORDS, spaces);
}

namespace {

THookSlot<TLexiconWordsEditor> lexiconWordsEditor("SetLexiconWordsEditor");

THookSlot<TLexiconWordsEditor>& WordsEditor() {
    return lexiconWordsEditor;
}

THookSlot<TWordCapitalizationConfirmer>
    wordCapitalizationConfirmer("SetWordCapitalizationConfirmer");

THookSlot<TWordCapitalizationConfirmer>& CapitalizationConfirmer() {
    return wordCapitalizationConfirmer;
}

} // namespace

void SetLexiconWordsEditor(TLexiconWordsEditor editor) {
    // Until an editor is set, EditLexiconWords shows a message and returns false.
    WordsEditor() = std::move(editor);
}

void SetWordCapitalizationConfirmer(TWordCapitalizationConfirmer confirmer) {
    // Optional: with no confirmer set, AddUserWord adds the word without asking.
    CapitalizationConfirmer() = std::move(confirmer);
}

bool TSpellchecker::EditLexiconWords(int32_t index, std::string_view initialWord) {
    if (!started_ && !Start()) return false;
    if (!WordsEditor()) {
        ShowInfoMessage("Editing the words of a dictionary is not available in this version.");
        return false;
    }
    if (index < 0) {
        AddLexicon(GetNewUserLexiconFileName(), luEditableCreate);
        // AddLexicon appends, so the new dictionary is the last one.
        index = static_cast<int32_t>(editable_.size()) - 1;
    }
    TSpellcheckLexicon* lexicon = EditableLexicon(static_cast<size_t>(index));
    if (!lexicon) return false;
    // The editor works on a copy, so a cancelled edit leaves the lexicon as it was.
    std::vector<std::string> words = lexicon->Words();
    if (!WordsEditor()(FormatPath("Dictionary \"%s\"", FileNameOf(lexicon->Path)), words, language_,
                       initialWord))
        return false;
    lexicon->Clear();
    // The list is rebuilt through Add instead of being assigned, and empty lines from the editor
    // are dropped.
    for (const std::string& word : words) {
        if (word.empty()) continue;
        lexicon->Add(word);
        ApplyMultiWordRule(word);
    }
    lexicon->Modified = true;
    if (!lexicon->SaveWordList())
        ShowErrorMessage(FormatPath("Error writing file \"%s\".", lexicon->Path));
    if (OnWordsChanged) OnWordsChanged();
    return true;
}

bool TSpellchecker::AddUserWord(std::string_view typed, int32_t index) {
    if (!started_ && !Start()) return false;
    // Stored in the same normalised form in which words are looked up; input that normalises to
    // nothing adds nothing.
    std::string word = NormalizeSpellingWord(typed, language_);
    if (word.empty()) return false;
    // Asked before a new dictionary is made, so that a cancelled question leaves none.
    if (CapitalizationConfirmer() && !CapitalizationConfirmer()(word, language_)) return false;
    if (index < 0) {
        AddLexicon(GetNewUserLexiconFileName(), luEditableCreate);
        currentUserDictionary_ = 0;
        index = static_cast<int32_t>(editable_.size()) - 1;
    }
    TSpellcheckLexicon* lexicon = EditableLexicon(static_cast<size_t>(index));
    if (!lexicon) return false;
    lexicon->Add(word);
    ApplyMultiWordRule(word);
    // Written at once: a word the user added survives a crash of the program.
    if (lexicon->Modified && !lexicon->SaveWordList())
        ShowErrorMessage(FormatPath("Error writing file \"%s\".", lexicon->Path));
    if (OnWordsChanged) OnWordsChanged();
    return true;
}

void TSpellchecker::IgnoreWord(std::string_view typed) {
    if (!started_ && !Start()) return;
    const std::string word = NormalizeSpellingWord(typed, language_);
    if (word.empty()) return;
    // Start has made this list, which is why the checker must be running. The word lasts through
    // Reload but is not written to a file.
    ignoreAll_->Add(word);
    if (OnWordsChanged) OnWordsChanged();
}

void TSpellchecker::ClearIgnoredWords() {
    // The list is null until the first Start and after Stop.
    if (!ignoreAll_ || ignoreAll_->Count() == 0) return;
    ignoreAll_->Clear();
    if (OnWordsChanged) OnWordsChanged();
}

void TSpellchecker::AddChangeAllPair(std::string_view word, std::string_view replacement) {
    // "SplChkrAdds": a Change All pair also goes to the AutoCorrect list.
    if (Options().AutocorrectFlags & 0x0400) AddAutocorrectPair(language_, word, replacement);
    // Matched byte for byte, so "Teh" and "teh" are separate pairs. A word has one replacement,
    // and a later pair overwrites it.
    for (auto& pair : changeAll_)
        if (pair.first == word) {
            pair.second = std::string(replacement);
            return;
        }
    changeAll_.push_back({std::string(word), std::string(replacement)});
}

void TSpellchecker::ClearChangeAll() {
    changeAll_.clear();
}

void TSpellchecker::ClearCaches() {
    for (auto& cache : correct_)
        cache.clear();
    CompoundVerdicts.clear();
    caseForms_.clear();
}

size_t TSpellchecker::CachedWordCount() const {
    size_t n = 0;
    for (const auto& cache : correct_)
        n += cache.size();
    return n;
}

// ---- checking ----

std::string TSpellchecker::ToDictionaryText(std::string_view word) const {
    const std::u16string wide = LanguageTextToWide(word);
    // Page 0 means the dictionary is in UTF-8; otherwise the text goes to the dictionary's own
    // page.
    return dictionaryCodePage_ ? WideToAnsi(dictionaryCodePage_, wide) : WideToUtf8(wide);
}

bool TSpellchecker::SpellWithHunspell(std::string_view word) const {
    // Without a library handle no word is known; this does not mean that the word is misspelt in
    // another lexicon.
    if (!hunspell_) return false;
    return Hunspell_spell(hunspell_, ToDictionaryText(word).c_str()) != 0;
}

std::vector<std::string> TSpellchecker::Suggest(std::string_view word) const {
    std::vector<std::string> out;
    if (!hunspell_) return out;
    char** list = nullptr;
    const int n = Hunspell_suggest(hunspell_, &list, ToDictionaryText(word).c_str());
    for (int i = 0; i < n; ++i) {
        const std::string_view s(list[i]);
        // The library answers in the dictionary's encoding, so its strings are converted to the
        // language's code page as they are copied.
        out.push_back(WideToLanguageText(dictionaryCodePage_ ? AnsiToWide(dictionaryCodePage_, s)
                                                             : Utf8ToWide(s)));
    }
    // Allocated by the library and given back to it with the same count, after the strings have
    // been copied.
    if (list) Hunspell_free_list(hunspell_, &list, n);
    return out;
}

void TSpellchecker::SetReportedWord(std::string paragraph, int32_t offset, int32_t length) {
    reportedParagraph_ = std::move(paragraph);
    reportedOffset_ = offset;
    reportedLength_ = length;
}

const std::array<uint8_t, 256>& TSpellchecker::UpperBytes() const {
    // Fills both tables in one pass at first use. Control bytes below 32 map to themselves, and so
    // does a byte whose other case is not a single byte, so a lookup always replaces one byte by
    // one.
    if (!caseTablesReady_) {
        for (int32_t c = 0; c < 256; ++c) {
            const std::string one(1, static_cast<char>(c));
            const std::string upper = c < 32 ? one : ToUpperCase(language_, one);
            const std::string lower = c < 32 ? one : ToLowerCase(language_, one);
            upperBytes_[static_cast<size_t>(c)] =
                static_cast<uint8_t>(upper.size() == 1 ? upper[0] : one[0]);
            lowerBytes_[static_cast<size_t>(c)] =
                static_cast<uint8_t>(lower.size() == 1 ? lower[0] : one[0]);
        }
        caseTablesReady_ = true;
    }
    return upperBytes_;
}

const std::array<uint8_t, 256>& TSpellchecker::LowerBytes() const {
    // Called for its side effect of building both tables.
    UpperBytes();
    return lowerBytes_;
}

namespace {

// Letters that differ from their lower-case form.
size_t CapitalCount(int32_t language, std::string_view word) {
    const TCaseProfile p = ProfileCase(language, LanguageTextToWide(language, word));
    size_t n = 0;
    for (size_t i = 0; i < p.Text.size(); ++i)
        n += p.Text[i] != p.Lower[i];
    return n;
}

} // namespace

// Finds the usual capitalisation of a word: lower case if that is correct, then a capital first
// letter, then a first suggestion differing just in case, else the word as it came. "PARIS"
// becomes "Paris" when the dictionary knows that form. The result is cached under a key that
// ignores case.
std::string TSpellchecker::GetWordCaseForm(const std::string& word) {
    const std::string key = CaseFoldKey(language_, word);
    if (const auto it = caseForms_.find(key); it != caseForms_.end()) {
        auto& [text, unknown] = it->second;
        // An unknown word has no dictionary form, so the spelling seen with the fewest capitals is
        // kept: after "Vozel", "VOZEL" still returns "Vozel", while "vozel" replaces it. With
        // equal counts the newer spelling wins.
        if (!unknown || text == word) return text;
        if (CapitalCount(language_, text) < CapitalCount(language_, word)) return text;
        text = word;
        return word;
    }
    const std::string lower = ToLowerCase(language_, word);
    std::pair<std::string, bool> form{lower, false};
    if (CheckWord(lower, true, nullptr) != srCorrect) {
        // The usual capitalisation first: suggestions take tens of milliseconds.
        std::string capitalized = lower;
        if (!capitalized.empty())
            capitalized = ToUpperCase(language_, lower.substr(0, 1)) + lower.substr(1);
        // Looked up, not checked: the ignore options would take any capitalised word.
        auto known = [&](const std::string& w) {
            return !IsExcluded(w) && LookupWordWithVariants(w);
        };
        if (known(capitalized)) {
            form.first = capitalized;
        } else {
            const std::vector<std::string> suggestions = Suggest(lower);
            if (!suggestions.empty() && ToLowerCase(language_, suggestions[0]) == lower)
                form.first = suggestions[0];
            else
                form = {word, true};
        }
    }
    caseForms_[key] = form;
    return form.first;
}

bool TSpellchecker::IsCaseCompatible(std::string_view word, std::string_view entry) const {
    if (word == entry) return true;
    // Mixed case such as "tABle" passes just as an exact match, which was tested above.
    if (HasIrregularCase(language_, word)) return false;
    // A lower-case entry takes all regular forms: "table" accepts "Table" and "TABLE". A
    // capitalised entry is stricter: "Paris" accepts "PARIS" but not "paris".
    if (IsAllLowerCase(language_, entry)) return true;
    return HasCapitalizedPart(language_, entry) &&
           (HasCapitalizedPart(language_, word) || IsAllUpperCase(language_, word));
}

bool TSpellchecker::LookupInLexicons(const std::string& word) const {
    return LookupInLexicons(word, (Options().SpellcheckFlags2 & soCaseCompatible) != 0);
}

bool TSpellchecker::LookupInLexicons(const std::string& word, bool caseCompatible) const {
    for (const auto& lexicon : active_) {
        if (lexicon->Kind == TSpellcheckLexicon::lkCompressed) {
            if (engineKind_ == 1) {
                // The library applies its own rules for case, so the case option has no part here.
                // A miss goes on to the user's lists.
                if (SpellWithHunspell(word)) return true;
                continue;
            }
            // A lexicon also holds entries that record a correction; finding one of those does not
            // make the word correct.
            const int32_t e = lexicon->FindCompressed(word);
            if (e >= 0 && !lexicon->IsCorrectionEntry(e) &&
                (!caseCompatible || IsCaseCompatible(word, lexicon->WordAt(e))))
                return true;
            continue;
        }
        const std::string* entry = lexicon->Find(word);
        if (entry && (!caseCompatible || IsCaseCompatible(word, *entry))) return true;
    }
    return false;
}

bool TSpellchecker::LookupWordWithVariants(const std::string& word) const {
    if (LookupInLexicons(word)) return true;
    if (language_ == 2055) {
        // Swiss German writes "ss" where the dictionary may hold the sharp s.
        std::string variant = word;
        bool replaced = false;
        // The search starts at 1, so a leading "ss" stays. "Strasse" becomes "Straße"; all later
        // pairs are replaced together and that single variant is looked up.
        for (size_t at = variant.find("ss", 1); at != std::string::npos;
             at = variant.find("ss", at + 1)) {
            variant.replace(at, 2, "\xDF");
            replaced = true;
        }
        if (replaced && LookupInLexicons(variant)) return true;
    }
    if (word.size() > 4 && word[0] == 'M') {
        for (const std::string_view prefix : {"Mc", "Mac"}) {
            // For a name in capitals after its prefix: "McDONALD" leaves "DONALD" and is looked up
            // as "McDonald". The prefix itself must be written "Mc" or "Mac".
            if (!word.starts_with(prefix) || word.size() <= prefix.size()) continue;
            const std::string rest = word.substr(prefix.size());
            if (!IsAllUpperCase(language_, rest)) continue;
            if (LookupInLexicons(std::string(prefix) + rest.substr(0, 1) +
                                 ToLowerCase(language_, rest.substr(1))))
                return true;
        }
    }
    return false;
}

bool TSpellchecker::IsExcluded(const std::string& word) const {
    for (auto it = active_.rbegin(); it != active_.rend(); ++it) {
        if ((*it)->Kind != TSpellcheckLexicon::lkWordList) continue;
        // An entry with a leading hyphen in a word list forbids the word: "-foo" excludes "foo",
        // even if a dictionary knows it. A word that itself begins with a hyphen is looked up as
        // it stands.
        if (word[0] == '-' ? (*it)->Contains(word) : (*it)->Contains("-" + word)) return true;
    }
    return false;
}

TSpellResult TSpellchecker::CheckAndSuggest(const std::string& word,
                                            std::vector<std::string>* suggestions) {
    if (suggestions) suggestions->clear();
    if (word.empty()) return srCorrect;
    // Change All comes before the dictionaries, so it also replaces a word that is spelt
    // correctly.
    for (const auto& [misspelt, replacement] : changeAll_)
        if (misspelt == word) {
            if (suggestions) suggestions->push_back(replacement);
            return srChangeAll;
        }
    const bool excluded = IsExcluded(word);
    TSpellResult result = !excluded && LookupWordWithVariants(word) ? srCorrect : srMisspelt;
    // Roman numerals up to 2500 and a lone "&" are accepted though no dictionary lists them, but
    // not when the user has excluded them.
    if (result == srMisspelt && !excluded) {
        if (word.find_first_not_of("CDILMVX") == std::string::npos &&
            RomanToNumber(word, 2501) <= 2500)
            result = srCorrect;
        if (word == "&") result = srCorrect;
    }
    if (result == srMisspelt && suggestions) {
        *suggestions = Suggest(word);
        // Works on the library's suggestions in place, so it has to run after Suggest.
        TSuggestionBuilder(*this, word, *suggestions).Run();
        // The library may know an excluded word and offer it again, so it is removed in all its
        // capitalisations, as is its hyphenated exclusion entry.
        if (excluded) {
            const std::string key = CaseFoldKey(language_, word);
            std::erase_if(*suggestions, [&](const std::string& s) {
                const std::string k = CaseFoldKey(language_, s);
                return k == key || k == "-" + key;
            });
        }
    }
    return result;
}

bool TSpellchecker::IsIgnoredByOptions(const std::string& word, uint16_t options) const {
    if ((options & soIgnoreCapitalized) && StartsWithUpperCase(language_, word)) return true;
    if ((options & soIgnoreAllCaps) && IsAllUpperCase(language_, word)) return true;
    int32_t digits = 0, numberChars = 0;
    for (char c : word) {
        digits += c >= '0' && c <= '9';
        numberChars += (c >= '0' && c <= '9') || c == '-' || c == '.';
    }
    // Words made just of digits, hyphens and points, such as "12.5" or "555-1234", pass whatever
    // the options say. A mix such as "A4" needs the option tested next.
    if (numberChars == static_cast<int32_t>(word.size())) return true;
    if (digits && (options & soIgnoreWithNumbers)) return true;
    return (options & soIgnoreMixedCase) && HasIrregularCase(language_, word);
}

TSpellResult TSpellchecker::CheckContractions(const std::string& word, bool useCache,
                                              std::vector<std::string>* suggestions, bool& used) {
    const int32_t primary = Primary(language_);
    // Stays false when no ending was split off; the caller then keeps its own verdict and ignores
    // the one returned here.
    used = false;
    // O' (as in o'clock cut short) is a word of its own, not O with a possessive.
    if (primary == 9 && word.size() >= 2 && word.back() == '\'' &&
        ToUpperCase(language_, word.substr(0, word.size() - 1)) == "O")
        return srMisspelt;
    // An ending includes its apostrophe, so at most one of these can match a word, and the order
    // does not matter.
    static const char* const kSuffixes[] = {"'", "'d", "'ll", "'re", "'s", "'ve"};
    for (const char* suffix : kSuffixes) {
        const std::string_view s(suffix);
        // Dutch splits off 's and none of the others.
        if (primary == 19 && s != "'s") continue;
        // The stem must not be empty, so a bare "'s" is not split.
        if (s.size() >= word.size()) continue;
        const std::string typed = word.substr(word.size() - s.size());
        if (ToLowerCase(language_, typed) != s) continue;
        const std::string stem = word.substr(0, word.size() - s.size());
        used = true;
        // The stem is shorter than the word, so the recursion ends. For "John's" this checks
        // "John", with the cache and the ignore options applied to the stem.
        const TSpellResult result = CheckWord(stem, useCache, suggestions);
        if (result == srCorrect) {
            // John'S: the suffix in capitals after a stem that is not.
            if (s.size() > 1 && !IsAllUpperCase(language_, stem) &&
                IsAllUpperCase(language_, typed)) {
                // The stem is right and just the ending's case is wrong, so "John'S" gets "John's"
                // as its first suggestion.
                if (suggestions) suggestions->insert(suggestions->begin(), stem + std::string(s));
                return srMisspelt;
            }
            return srCorrect;
        }
        // The suggestions are for the stem and get the ending back: "Jhon's" turns "John" into
        // "John's". An ending in capitals is lowered unless the suggestion is in capitals too, so
        // "JHON'S" gives "John's" or "JOHN'S". A Change All replacement is completed the same way.
        if (suggestions)
            for (std::string& suggestion : *suggestions)
                suggestion += IsAllUpperCase(language_, typed.substr(1)) &&
                                      !IsAllUpperCase(language_, suggestion)
                                  ? ToLowerCase(language_, typed)
                                  : typed;
        return result;
    }
    return srMisspelt;
}

TSpellResult TSpellchecker::CheckWord(std::string word, bool useCache,
                                      std::vector<std::string>* suggestions) {
    if (suggestions) suggestions->clear();
    if (word.empty()) return srCorrect;
    char typedApostrophe = '\'';
    // Brings the word to the form the dictionaries use. Since the loop runs backwards,
    // typedApostrophe ends up as the leftmost apostrophe of the word.
    for (size_t i = word.size(); i-- > 0;) {
        const auto c = static_cast<uint8_t>(word[i]);
        if (c == '\r') {
            word[i] = '-';
        } else if (IsApostropheChar(c, language_)) {
            typedApostrophe = static_cast<char>(c);
            word[i] = '\'';
        }
    }
    // English and French words are checked with their ligatures written out (œuvre).
    const int32_t primary = Primary(language_);
    // The byte search comes first, so the rules are not fetched for the many words without a
    // ligature.
    const bool ligated = (primary == 9 || primary == 12) &&
                         word.find_first_of("\x8C\x9C\xC6\xE6") != std::string::npos &&
                         ExpandLigatures(
                             AutocorrectRulesFor(language_, TAutocorrectLangOptions(language_)),
                             word);
    // Picked after normalising, so a word typed with a curly and with a straight apostrophe shares
    // one entry. The sets are split by first byte.
    auto& cache = correct_[static_cast<uint8_t>(word[0])];
    // The cache holds correct words, so a hit needs no suggestions. Misspelt words are checked
    // anew each time.
    if (useCache && cache.contains(word)) return srCorrect;
    // Accepted without an entry in the cache, so for such a word the options are read again at the
    // next check.
    if (IsIgnoredByOptions(word, Options().SpellcheckFlags2)) return srCorrect;
    TSpellResult result = CheckAndSuggest(word, suggestions);
    if (result != srCorrect && (primary == 9 || primary == 19)) {
        bool used = false;
        // Tried after the whole word has failed, so a contraction that the dictionary lists itself
        // is not split.
        const TSpellResult stem = CheckContractions(word, useCache, suggestions, used);
        if (used) result = stem;
    }
    // The words were looked up with ligatures written out, so suggestions get them back before
    // they are shown.
    if (result != srCorrect && suggestions && !suggestions->empty() && (primary == 12 || ligated)) {
        const TAutocorrectLangOptions defaults(language_);
        const TAutocorrectLangOptions& rules = AutocorrectRulesFor(language_, defaults);
        for (std::string& suggestion : *suggestions)
            suggestion = ApplyLigatures(rules, suggestion);
    }
    // Suggestions carry the straight apostrophe used for the lookup; the form the user typed is
    // put back.
    if (result != srCorrect && suggestions && typedApostrophe != '\'')
        for (std::string& s : *suggestions)
            std::replace(s.begin(), s.end(), '\'', typedApostrophe);
    if (result == srCorrect && useCache) cache.insert(word);
    return result;
}

TSpellResult TSpellchecker::CheckWordInContext(const TDoc& document, const TSpan& span,
                                               std::string word) {
    // Without a known entry of several words there is nothing that the context could complete.
    if (maxContextWords_ <= 0 || !started_) return srMisspelt;
    bool phrases = false;
    // maxContextWords_ does not fall when entries are removed, so the lists themselves are
    // searched for a phrase before the paragraph is read.
    for (const auto& lexicon : active_)
        if (lexicon->Kind == TSpellcheckLexicon::lkWordList)
            for (const std::string& entry : lexicon->Words())
                phrases |= entry.find(' ') != std::string::npos;
    // Only word lists hold entries of several words.
    if (!phrases) return srMisspelt;
    const TPar* par = document.GetParagraph(span.Position.Par);
    if (!par) return srMisspelt;
    const uint8_t* chars = par->Companion.Bytes();
    const int32_t count = par->CharCount();
    auto isSeparator = [&](uint8_t c) {
        // The hyphen and '\r' belong to a word here, as in CheckWord, which reads '\r' as a
        // hyphen.
        return c != '-' && c != '\r' && (WordDelimiters[c] || c < 32);
    };
    // Both lists run outwards from the word: before[0] and after[0] are its direct neighbours.
    std::vector<std::string> before, after;
    for (int32_t at = span.Position.Offset;
         static_cast<int32_t>(before.size()) < maxContextWords_;) {
        // Just spaces are skipped, so a comma or another separator ends the search: in "New, York"
        // the word before "York" is not collected.
        while (at > 0 && chars[at - 1] == ' ')
            --at;
        int32_t start = at;
        while (start > 0 && !isSeparator(chars[start - 1]))
            --start;
        if (start == at) break;
        before.push_back(
            NormalizeSpellingWord(std::string_view(reinterpret_cast<const char*>(chars) + start,
                                                   static_cast<size_t>(at - start)),
                                  language_));
        at = start;
    }
    for (int32_t at = span.Position.Offset + span.Length;
         static_cast<int32_t>(after.size()) < maxContextWords_;) {
        while (at < count && chars[at] == ' ')
            ++at;
        int32_t end = at;
        while (end < count && !isSeparator(chars[end]))
            ++end;
        // An empty piece means the paragraph's end or a separator, and no phrase reaches across
        // it.
        if (end == at) break;
        after.push_back(
            NormalizeSpellingWord(std::string_view(reinterpret_cast<const char*>(chars) + at,
                                                   static_cast<size_t>(end - at)),
                                  language_));
        at = end;
    }
    // Tries all spans around the word, where -1 stands for no words on that side. Two words before
    // and one after give 3 * 2 - 1 = 5 phrases, the word alone being left out.
    for (int32_t i = -1; i < static_cast<int32_t>(before.size()); ++i)
        for (int32_t j = -1; j < static_cast<int32_t>(after.size()); ++j) {
            if (i < 0 && j < 0) continue;
            std::string phrase;
            // Runs from the farthest word to the nearest, which restores reading order: before
            // holding "York" and "New" gives "New York ".
            for (int32_t k = i; k >= 0; --k)
                phrase += before[static_cast<size_t>(k)] + " ";
            phrase += word;
            for (int32_t k = 0; k <= j; ++k)
                phrase += " " + after[static_cast<size_t>(k)];
            // Calls CheckAndSuggest and not CheckWord, because the ignore options would accept a
            // phrase merely for its capital letter.
            if (CheckAndSuggest(phrase, nullptr) == srCorrect) return srCorrect;
        }
    return srMisspelt;
}

} // namespace vel
