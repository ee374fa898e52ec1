/*
 * Owns the spellcheckers and picks one for a language. A scan adopts checkers from description
 * files and then from system dictionaries; GetSpellchecker later searches them for the exact
 * language, a fallback variant or a relative, and starts the one it finds. Checkers are handed out
 * as raw pointers, so removal first clears the places here that still refer to one. When words or
 * checkers change, InvalidateResults discards cached results and restarts background checks. One
 * process-wide manager is created on first use and answers the document model's spelling questions
 * once it is registered.
 */
#include "language/SpellcheckManager.h"

#include "core/Languages.h"
#include "core/ProgramData.h"
#include "core/SettingsStorage.h"
#include "engine/model/Document.h"
#include "language/SpellcheckerDownload.h"
#include "platform/system/Files.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace vel {

namespace {

// A language identifier holds its primary language in the low 10 bits and the sublanguage in the 6
// bits above: 2057 is 2 * 1024 + 9, so primary 9 and sublanguage 2.
int32_t Primary(int32_t language) {
    return language & 0x3FF;
}

int32_t Sublanguage(int32_t language) {
    return (language >> 10) & 0x3F;
}

// Resolves links, so that two names of one dictionary file compare equal. A path that cannot be
// resolved is returned unchanged and still serves for comparison.
std::string Canonical(const std::string& path) {
    std::error_code e;
    const std::filesystem::path p = std::filesystem::canonical(path, e);
    return e ? path : p.string();
}

// The language of a dictionary named after its locale ("en_US", "fr"); 0 when the name is
// no locale this machine knows.
int32_t LanguageOfDictionaryName(std::string stem) {
    std::replace(stem.begin(), stem.end(), '_', '-');
    const uint32_t id = LangTagToId(stem);
    return id && GetLangCodePage(id) ? static_cast<int32_t>(id) : 0;
}

std::unique_ptr<TSpellcheckManager>& ManagerInstance() {
    static std::unique_ptr<TSpellcheckManager> instance;
    return instance;
}

} // namespace

TSpellcheckManager::TSpellcheckManager(std::string spellcheckFolder, std::string systemFolder)
    : spellcheckFolder_(std::move(spellcheckFolder)), systemFolder_(std::move(systemFolder)) {
    // File names are appended directly to this folder below, so it has to end with a separator.
    AddTrailingBackslash(spellcheckFolder_);
}

TSpellcheckManager::~TSpellcheckManager() {
    // Another lookup may have been registered since; only this manager's own registration is
    // withdrawn.
    if (SpellingLookup() == this) RegisterSpellingLookup(nullptr);
    FreeSpellcheckers();
}

// Takes ownership and returns a pointer that stays valid until the checker is removed: growth of
// the vector moves the unique_ptrs, not the checkers. The callback captures this manager, so a
// checker must not outlive it.
TSpellchecker* TSpellcheckManager::Adopt(std::unique_ptr<TSpellchecker> checker) {
    checker->OnWordsChanged = [this] {
        InvalidateResults();
        if (TDoc* doc = ActiveDocument ? ActiveDocument() : nullptr) doc->RepaintSpellingMarks();
    };
    checkers_.push_back(std::move(checker));
    return checkers_.back().get();
}

void TSpellcheckManager::ScanSpellcheckers() {
    std::vector<std::string> files;
    std::error_code e;
    if (std::filesystem::is_directory(spellcheckFolder_, e))
        ListFilesInTree(spellcheckFolder_, "*.vsc", files, false);
    std::vector<std::string> described;
    for (const std::string& file : files) {
        try {
            TIniFile ini(file, false);
            ini.OpenSection("General");
            // A file without a usable language, or one that cannot be read, is passed over before
            // a checker is made for it.
            if (ini.ReadInteger("Language", INT32_MIN, INT32_MAX, 0) == 0) continue;
        } catch (const std::exception&) {
            continue;
        }
        TSpellchecker* checker = Adopt(std::make_unique<TSpellchecker>(file, &registry_));
        // A system dictionary that a description file already names is not added twice.
        if (checker->LoadConfiguration() && checker->IsHunspell())
            for (const std::string& lexicon : checker->FixedLexicons())
                described.push_back(Canonical(lexicon));
    }
    // This has to come last, since it skips the dictionaries collected in described.
    ScanSystemDictionaries(described);
}

std::string TSpellcheckManager::ForgottenDictionariesPath() const {
    return spellcheckFolder_ + "Uninstalled.lst";
}

void TSpellcheckManager::ForgetSystemDictionary(const std::string& dictionaryPath) {
    std::string list;
    try {
        list = ReadWholeFile(ForgottenDictionariesPath(), size_t(1) << 20);
    } catch (const std::exception&) {
    }
    // The path is stored in canonical form because the scan compares canonical paths, and each
    // ends with a newline because the scan ignores an unterminated last line. A repeated path does
    // no harm, as the list is only searched.
    list += Canonical(dictionaryPath) + "\n";
    try {
        ForceFolder(spellcheckFolder_);
        WriteFileAtomic(ForgottenDictionariesPath(), list);
    } catch (const std::exception&) {
        ShowErrorMessage("Error writing file \"" + ForgottenDictionariesPath() + "\".");
    }
}

void TSpellcheckManager::FreeSpellcheckers() {
    // These refer to checkers by pointer and are cleared before the checkers are destroyed.
    pendingStart_ = nullptr;
    ForcedChecker = nullptr;
    caret_ = {};
    caretKey_ = {};
    // The counts still queued go into their checkers before these write their files.
    for (const auto& c : checkers_)
        c->WaitForWordCache();
    VozezAdidCounts.Flush();
    VozezAdidDocuments.Clear();
    checkers_.clear();
}

void TSpellcheckManager::ScanSystemDictionaries(std::vector<std::string>& described) {
    std::error_code e;
    if (systemFolder_.empty() || !std::filesystem::is_directory(systemFolder_, e)) return;
    try {
        // Dictionaries the user uninstalled count as described by nobody.
        const std::string list = ReadWholeFile(ForgottenDictionariesPath(), size_t(1) << 20);
        size_t start = 0;
        // Takes the text between newlines; end > start leaves out empty lines.
        for (size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1)
            if (end > start) described.push_back(list.substr(start, end - start));
    } catch (const std::exception&) {
    }
    // Real files first, so that a dictionary linked under several locales (es_AR, es_MX to
    // es_ES) takes the language of the file itself.
    std::vector<std::pair<bool, std::filesystem::path>> found;
    for (const auto& entry : std::filesystem::directory_iterator(systemFolder_, e))
        if (entry.path().extension() == ".dic")
            found.push_back({entry.is_symlink(e), entry.path()});
    // False sorts before true, so regular files precede links, each group in path order. With
    // es_ES.dic a file and es_AR.dic a link to it, es_ES is adopted first and es_AR is then
    // skipped, because its canonical path is already in described.
    std::sort(found.begin(), found.end());
    for (const auto& [link, path] : found) {
        const std::string dic = path.string();
        const std::string canonical = Canonical(dic);
        if (std::find(described.begin(), described.end(), canonical) != described.end()) continue;
        std::filesystem::path aff = path;
        aff.replace_extension(".aff");
        // A word file without its .aff companion is not taken as a dictionary.
        if (!std::filesystem::exists(aff, e)) continue;
        const int32_t language = LanguageOfDictionaryName(path.stem().string());
        if (!language) continue;
        described.push_back(canonical);
        // The description path lies in the spellcheck folder although the dictionary stays in the
        // system folder. AddDownloadedDictionary builds the same path from a file name, which lets
        // it replace this checker.
        Adopt(TSpellchecker::ForHunspellDictionary(
            spellcheckFolder_ + path.stem().string() + ".vsc", language, dic, &registry_));
    }
}

// Answers from configurations alone, loading them when needed, and starts no checker.
bool TSpellcheckManager::IsLanguageSupported(int32_t language) {
    for (auto it = checkers_.rbegin(); it != checkers_.rend(); ++it) {
        TSpellchecker& c = **it;
        if (!c.ConfigurationLoaded() && !c.LoadConfiguration()) continue;
        const int32_t l = c.Language();
        if (Primary(l) != Primary(language)) continue;
        // For this primary language only the exact identifier counts, as one variant does not
        // stand in for another.
        if (Primary(language) == 20) {
            if (l == language) return true;
        } else if (Primary(language) == 26) {
            const int32_t sub = Sublanguage(language);
            // Two checkers divide this primary language by sublanguage. For 5146, which is 5 *
            // 1024 + 26, the sublanguage is 5, so a checker for 1050 supports it and one for 3098
            // does not. GetSpellchecker sends these sublanguages to the same two.
            if ((l == 1050 && (sub == 1 || sub == 2 || (sub >= 4 && sub <= 6))) ||
                (l == 3098 && (sub == 3 || sub == 7 || sub == 8)))
                return true;
        } else {
            return true;
        }
    }
    return false;
}

// The pointers and results tied to the checker are dropped first, because erase_if destroys it.
// The caller's own pointer is dangling afterwards.
void TSpellcheckManager::RemoveChecker(TSpellchecker* checker) {
    if (pendingStart_ == checker) pendingStart_ = nullptr;
    if (runResults_) runResults_->erase(checker);
    if (ForcedChecker == checker) ForcedChecker = nullptr;
    VozezAdidCounts.Forget(checker);
    VozezAdidDocuments.Clear();
    if (caret_.Checker == checker) {
        caret_ = {};
        caretKey_ = {};
    }
    std::erase_if(checkers_, [&](const auto& c) { return c.get() == checker; });
}

// Without start the checker is returned as it is, started or not. A null result means either that
// the start was deferred, with the checker kept in pendingStart_, or that it failed and the
// checker has been removed.
TSpellchecker* TSpellcheckManager::StartChecker(TSpellchecker* checker, bool start) {
    if (!start || checker->Started()) return checker;
    if (deferStarts_) {
        pendingStart_ = checker;
        return nullptr;
    }
    if (checker->Start()) return checker;
    // Copied while the checker still exists; the path is needed for the message and the renaming.
    const std::string path = checker->DescriptionPath();
    ShowErrorMessage("Error initializing the \"" + path + "\" spellchecker.");
    // The description file is set aside, so that later scans skip it.
    std::error_code e;
    if (std::filesystem::exists(path, e)) {
        std::filesystem::path aside(path);
        aside.replace_extension("._sc");
        // An older file set aside under the same name makes way. Errors in these steps are
        // ignored, so the checker is removed even if its file could not be renamed.
        std::filesystem::remove(aside, e);
        std::filesystem::rename(path, aside, e);
    }
    RemoveChecker(checker);
    return nullptr;
}

// Sets removed when a matching checker failed to start, so that the caller stops there instead of
// turning to another variant right after the error message.
TSpellchecker* TSpellcheckManager::FindExact(int32_t language, bool start, bool& removed) {
    removed = false;
    // Searching from the back lets the checker added last win among those of one language.
    // Removing the one at i leaves the lower indexes unchanged, so the loop can go on.
    for (size_t i = checkers_.size(); i-- > 0;) {
        TSpellchecker* c = checkers_[i].get();
        if (!c->ConfigurationLoaded() && !c->LoadConfiguration()) {
            // A broken configuration is reported and its checker removed only when a checker is
            // really wanted; a mere query passes over it.
            if (start) {
                ShowErrorMessage("Error initializing the \"" + c->DescriptionPath() +
                                 "\" spellchecker.");
                RemoveChecker(c);
            }
            continue;
        }
        if (c->Language() != language) continue;
        TSpellchecker* started = StartChecker(c, start);
        removed = !started && !deferStarts_;
        return started;
    }
    return nullptr;
}

TSpellchecker* TSpellcheckManager::GetSpellchecker(int32_t language, bool start,
                                                   bool recordMissing) {
    if (language == 0 || language == NO_PROOFING_LANGUAGE) return nullptr;
    bool removed = false;
    // A deferred start also gives null, so pendingStart_ is tested too; otherwise the search would
    // go on to a fallback although the right checker was found.
    if (TSpellchecker* c = FindExact(language, start, removed); c || removed || pendingStart_)
        return c;
    int32_t fallback = 0;
    const int32_t sub = Sublanguage(language);
    // English (Canada), 4105, has sublanguage 4 and falls back to 2057; sublanguage 13 falls back
    // to 1033. Sublanguages 1 and 2 are those two themselves and need no fallback.
    if (Primary(language) == 9 && sub != 1 && sub != 2) fallback = sub == 13 ? 1033 : 2057;
    if (Primary(language) == 26 && sub != 1 && sub != 3)
        fallback = (sub == 2 || (sub >= 4 && sub <= 6)) ? 1050 : 3098;
    if (fallback) {
        if (TSpellchecker* c = FindExact(fallback, start, removed); c || removed || pendingStart_)
            return c;
    }
    // What is missing is the language after its fallback (English (Canada) asks for 2057).
    const int32_t wanted = fallback ? fallback : language;
    if (Primary(language) == 20 || Primary(language) == 26) {
        if (recordMissing) RecordMissingLanguage(wanted);
        return nullptr;
    }
    // FindExact has already tried to load each configuration on its way through the list, so one
    // still not loaded here has failed.
    for (const auto& c : checkers_)
        if (c->ConfigurationLoaded() && Primary(c->Language()) == Primary(language)) {
            // Another English stands in, yet the variant's own dictionary is still offered.
            if (Primary(language) == 9 && recordMissing) RecordMissingLanguage(wanted);
            // Returning at once matters, because a failed start erases from the vector this loop
            // walks.
            return StartChecker(c.get(), start);
        }
    if (recordMissing) RecordMissingLanguage(wanted);
    return nullptr;
}

// Keeps only languages for which a download exists, and each of them once, however often its words
// are looked up.
void TSpellcheckManager::RecordMissingLanguage(int32_t language) {
    if (FindDownloadableSpellchecker(language) < 0) return;
    if (std::find(MissingLanguages.begin(), MissingLanguages.end(), language) ==
        MissingLanguages.end())
        MissingLanguages.push_back(language);
}

TSpellchecker* TSpellcheckManager::AddDownloadedDictionary(const std::string& dictionaryPath,
                                                           int32_t language) {
    const std::string stem = std::filesystem::path(dictionaryPath).stem().string();
    const std::string description = spellcheckFolder_ + stem + ".vsc";
    for (const auto& c : checkers_)
        if (c->DescriptionPath() == description) {
            // The vector has changed under the loop after this, hence the break.
            RemoveChecker(c.get());
            break;
        }
    TSpellchecker* checker = Adopt(
        TSpellchecker::ForHunspellDictionary(description, language, dictionaryPath, &registry_));
    // Saved before the start, so that a failed start finds the description file and sets it aside.
    checker->SaveConfiguration();
    TSpellchecker* started = StartChecker(checker, true);
    InvalidateResults();
    if (TDoc* doc = ActiveDocument ? ActiveDocument() : nullptr) doc->RepaintSpellingMarks();
    return started;
}

// Both layers of results go: the manager's own and the caches inside the checkers. Documents whose
// background check has not begun have no run to restart.
void TSpellcheckManager::InvalidateResults() {
    ++changeCounter_;
    if (runResults_) runResults_->clear();
    if (OpenDocuments)
        for (TDoc* doc : OpenDocuments())
            if (doc && doc->Paint.BackgroundSpelling != bsNotStarted)
                doc->RestartBackgroundSpellcheck();
    for (const auto& c : checkers_)
        c->ClearCaches();
}

void TSpellcheckManager::ReloadAll() {
    for (const auto& c : checkers_)
        c->Reload();
    InvalidateResults();
    if (TDoc* doc = ActiveDocument ? ActiveDocument() : nullptr) doc->RepaintSpellingMarks();
}

// ---- the document model's questions ----

bool TSpellcheckManager::HasChecker(int32_t language) const {
    // The cast is needed because the query may load configurations, which changes the checkers.
    return const_cast<TSpellcheckManager*>(this)->IsLanguageSupported(language);
}

// False means a word not found correct, but also that no checker is available. The call may start
// a checker, and thus show an error and remove it.
bool TSpellcheckManager::CheckWord(int32_t language, std::string_view word) const {
    auto* self = const_cast<TSpellcheckManager*>(this);
    TSpellchecker* checker = self->GetSpellchecker(language, true);
    return checker && checker->CheckWord(std::string(word), true, nullptr) == srCorrect;
}

// The word itself is the key, so spellings that differ in case have separate keys.
std::string TSpellcheckManager::WordKey(int32_t language, std::string_view word) const {
    (void)language;
    return std::string(word);
}

bool TSpellcheckManager::CheckSpan(TDoc& document, int32_t paragraph, int32_t start, int32_t end) {
    TDocRange range{{paragraph, start}, {paragraph, end}};
    return CheckDocument(document, cmRange, &range) > 0;
}

bool TSpellcheckManager::FindWord(TDoc& document, int32_t paragraph, int32_t offset, int32_t& start,
                                  int32_t& length) {
    int32_t language = 0;
    const TWordRange word = FindWordRange(document, {paragraph, offset}, language);
    // The word found may lie in another paragraph, which the two outputs could not express. They
    // are left untouched when the result is false.
    if (word.Length <= 0 || word.Skip || word.Position.Par != paragraph) return false;
    start = word.Position.Offset;
    length = word.Length;
    return true;
}

// ---- the process-wide manager ----

TSpellcheckManager& GetSpellcheckManager() {
    auto& instance = ManagerInstance();
    if (!instance) {
        instance = std::make_unique<TSpellcheckManager>(GetDataFolder(5));
        instance->ScanSpellcheckers();
    }
    return *instance;
}

void InstallSpellchecking(std::function<std::vector<TDoc*>()> openDocuments,
                          std::function<TDoc*()> activeDocument) {
    TSpellcheckManager& manager = GetSpellcheckManager();
    manager.OpenDocuments = std::move(openDocuments);
    manager.ActiveDocument = std::move(activeDocument);
    RegisterSpellingLookup(&manager);
}

// Destroying the manager withdraws its registration and frees the checkers at a chosen moment
// rather than at static destruction. A later GetSpellcheckManager call would build and scan a new
// one, without callbacks.
void FreeSpellcheckGlobals() {
    ManagerInstance().reset();
}

} // namespace vel
