/*
 * Checks how style lists look up, resolve, reorder, delete, import and describe styles, with a
 * fresh style manager and a recording message box set up for every test. Styles refer to each
 * other by list index, -1 meaning none, so most tests build a small list with chosen base and next
 * indices, change it, and then compare indices and formats. Loops and out-of-range bases are built
 * on purpose, since walks along the links have to end on them. The import tests queue answers in
 * the message box before the call and afterwards count the questions it recorded.
 */
#include "engine/model/StyleSheet.h"

#include "engine/model/FormatDescription.h"
#include "engine/model/StyleResolve.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vel;

namespace {

class StyleSheet : public ::testing::Test {
protected:
    void SetUp() override {
        EngineUnitInit(0x0407);
        manager = std::make_unique<TStyleManager>();
        SetStyleManager(manager.get());
        SetMessageBoxService(&box);
    }
    void TearDown() override {
        // The setters were given plain pointers to members of this fixture. Clearing them here,
        // before the members are destroyed, keeps the globals from pointing at dead objects
        // between tests.
        SetStyleManager(nullptr);
        SetMessageBoxService(nullptr);
    }
    // The list owns the style; the returned pointer is for setting it up further. The links are
    // stored unchecked, so a test may name an index that is filled only by a later Add, or one
    // that is never filled.
    static TStyle* Add(TStyleList& list, const char* name, int32_t base = -1, int32_t next = -1) {
        TStyle* s = list.Add(std::make_unique<TStyle>(&list));
        s->Name = s->DisplayName = name;
        s->BaseStyle = base;
        s->NextStyle = next;
        return s;
    }
    std::unique_ptr<TStyleManager> manager;
    TRecordingMessageBox box;
};

} // namespace

TEST_F(StyleSheet, BuiltInListAndIdentification) {
    const TStyleList& b = manager->BuiltIn;
    ASSERT_EQ(b.Count(), 34);
    EXPECT_EQ(b.Get(0)->Name, "Normal");
    EXPECT_EQ(b.Get(12)->Name, "TOC Title");
    EXPECT_EQ(b.Get(12)->BuiltInId, 91);
    EXPECT_EQ(b.Get(10)->NextStyle, 10) << "Header follows itself";
    EXPECT_EQ(b.Get(33)->BuiltInId, 43);
    TParFormat p;
    // A null first argument asks for the paragraph format only.
    b.Get(23)->ResolveFormat(nullptr, &p, 0); // Index 2
    EXPECT_EQ(p[paFirstIndent], -240);
    EXPECT_EQ(p[paLeftIndent], 720);
    EXPECT_EQ(p[paOutlineLevel], 9);

    TStyleList list;
    Add(list, "heading 1");
    Add(list, "My Style");
    // Matching ignores case: "heading 1" takes the built-in's id, its spelling "Heading 1" and its
    // outline level 0, while a name with no built-in match keeps id -1 and its own text.
    manager->IdentifyBuiltInStyles(list);
    EXPECT_EQ(list.Get(0)->BuiltInId, 1);
    EXPECT_EQ(list.Get(0)->Name, "Heading 1");
    EXPECT_EQ(list.Get(0)->ParFormat[paOutlineLevel], 0);
    EXPECT_EQ(list.Get(1)->BuiltInId, -1);
    EXPECT_EQ(list.Get(1)->DisplayName, "My Style");
    EXPECT_EQ(list.IndexOfName("HEADING 1"), 0);
    EXPECT_EQ(list.IndexOfBuiltIn(1), 0);
    EXPECT_EQ(list.IndexOfName("none"), -1);
}

TEST_F(StyleSheet, NameLookupsAgreeWithASearchOfEveryStyleThroughEveryChange) {
    // Names that the user locale's sort finds the same ignoring case, and names it does not.
    const char* const names[] = {"Alpha",   "ALPHA",  "alpha ", "Beta",  "beta",      "Straße",
                                 "STRASSE", "Résumé", "Resume", "Gamma", "Heading 1", ""};
    // The plain search that the list's lookups are measured against. It runs from the end, so
    // among names that count as the same the highest index wins: with "Alpha" at 0 and "ALPHA" at
    // 4, both spellings give 4. -1 means not found.
    auto searched = [](const TStyleList& list, std::string_view name, bool shown) {
        for (int32_t i = list.Count() - 1; i >= 0; --i)
            if (SameStyleName(shown ? list.Get(i)->DisplayName : list.Get(i)->Name, name)) return i;
        return -1;
    };
    // Runs after each change, so the next change always meets a list that has already answered
    // lookups; a stale answer kept from before would show up here. A failed ASSERT leaves only
    // this lambda, and the steps go on.
    auto expectAgreement = [&](const TStyleList& list, const std::string& step) {
        for (const char* name : names) {
            ASSERT_EQ(list.IndexOfName(name), searched(list, name, false)) << name << ": " << step;
            ASSERT_EQ(list.IndexOfDisplayName(name), searched(list, name, true))
                << name << ": " << step;
        }
    };
    TStyleList list, copy;
    // A fixed seed makes each run take the same steps, so the step number in a failure message can
    // be reproduced.
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are taken because the low bits of such a generator repeat after short
        // periods. n must not be 0.
        return (seed >> 16) % n;
    };
    auto pick = [&] { return names[next(std::size(names))]; };
    for (int step = 0; step < 400; ++step) {
        std::string done;
        // With fewer than three styles the step is always an add, so the other branches have a
        // valid index to work on.
        const uint32_t what = list.Count() < 3 ? 0 : next(7);
        // The count is tested first because next(0) would divide by zero.
        const int32_t at = list.Count() > 0 ? static_cast<int32_t>(next(list.Count())) : 0;
        if (what <= 1) {
            // Added, and named before or (until the next lookup) after joining the list.
            auto style = std::make_unique<TStyle>(&list);
            // Only case 0 moves the style into the list here. In case 1 the local pointer still
            // owns it, and it joins once it has its names. Case 0 thus writes names straight into
            // the fields of a listed style, without SetNames.
            TStyle* added = what == 0 ? list.Add(std::move(style)) : style.get();
            added->Name = pick();
            added->DisplayName = pick();
            if (what == 1) list.Add(std::move(style));
            done = "add";
        } else if (what == 2) {
            list.Get(at)->SetNames(pick(), pick());
            done = "rename";
        } else if (what == 3) {
            // The source belongs to no list; its names reach the listed style through Assign
            // alone.
            TStyle source(nullptr);
            source.Name = pick();
            source.DisplayName = pick();
            list.Get(at)->Assign(source);
            done = "assign";
        } else if (what == 4) {
            list.Delete(at);
            done = "delete";
        } else if (what == 5) {
            // A copy is indexed apart: renaming in one leaves the other's lookups alone.
            copy.Assign(list);
            // The index picked for the list is valid here too, since the copy has just taken over
            // the same styles.
            copy.Get(at)->SetNames(pick(), pick());
            expectAgreement(copy, "copy " + std::to_string(step));
            done = "copy";
        } else {
            // This can change names as well, by putting a built-in's spelling in place of a match.
            manager->IdentifyBuiltInStyles(list);
            done = "identify";
        }
        expectAgreement(list, done + " " + std::to_string(step));
    }
    list.Clear();
    expectAgreement(list, "clear");
}

TEST_F(StyleSheet, ResolutionThroughBaseChains) {
    TStyleList list;
    TStyle* base = Add(list, "Base");
    TStyle* child = Add(list, "Child", 0);
    base->CharFormat[cfBold] = 1;
    base->CharFormat[cfLanguage] = 1031;
    base->ParFormat[paLeftIndent] = 500;
    base->ParFormat[paOutlineLevel] = 2;
    child->ParFormat[paLeftIndent] = 300;
    TCharFormat c;
    TParFormat p;
    // With rfFromUndefined, whatever no style in the chain sets stays UNDEFINED_VALUE, so the
    // caller can tell unset from default. The language is left out because rfKeepLanguage is not
    // given.
    child->ResolveFormat(&c, &p, rfFromUndefined);
    EXPECT_EQ(c[cfBold], 1);
    EXPECT_EQ(p[paLeftIndent], 300) << "an unset first-line indent does not count as negative";
    EXPECT_EQ(p[paFirstIndent], UNDEFINED_VALUE);
    EXPECT_EQ(p[paOutlineLevel], UNDEFINED_VALUE) << "outline level is not inherited";
    EXPECT_EQ(c[cfLanguage], UNDEFINED_VALUE);
    // Without rfFromUndefined the unset values end at defaults: outline level 9, although the base
    // has 2, and widow control 0. The language of the base now comes through.
    child->ResolveFormat(&c, &p, rfKeepLanguage);
    EXPECT_EQ(c[cfLanguage], 1031);
    EXPECT_EQ(p[paOutlineLevel], 9);
    EXPECT_EQ(p[paWidowControl], 0);

    // A hanging first line keeps its position when only the left indent changes.
    TParFormat target = UndefinedParFormat, source = UndefinedParFormat;
    target[paFirstIndent] = -200;
    target[paLeftIndent] = 700;
    source[paLeftIndent] = 1000;
    // The first line stands at left plus first-line indent. The source's 1000 is taken as that
    // position, so with the hang of -200 the left indent becomes 1000 + 200 = 1200.
    MergeParFormat(target, source);
    EXPECT_EQ(target[paLeftIndent], 1200);
    source = UndefinedParFormat;
    source[paFirstIndent] = -400;
    // The first line stays at 1200 - 200 = 1000 while the hang grows to 400, which moves the left
    // indent to 1400.
    MergeParFormat(target, source);
    EXPECT_EQ(target[paFirstIndent], -400);
    EXPECT_EQ(target[paLeftIndent], 1400);
}

TEST_F(StyleSheet, BaseAndNextLoopsAreCut) {
    TStyleList list;
    TStyle* a = Add(list, "A", 1, 1);
    TStyle* b = Add(list, "B", 0, 0);
    a->CharFormat[cfBold] = 1;
    b->CharFormat[cfItalic] = 1;
    TCharFormat c;
    // The walk takes bold from A and italic from B, then stops because B's base is A again.
    a->ResolveFormat(&c, nullptr, 0);
    EXPECT_EQ(c[cfBold], 1);
    EXPECT_EQ(c[cfItalic], 1);
    std::vector<int32_t> chain;
    // The chain leaves out the style it starts from, so it holds B alone although B leads back to
    // A.
    list.GetBaseChain(0, chain);
    EXPECT_EQ(chain, std::vector<int32_t>{1});
    std::vector<int32_t> derived;
    list.GetDerivedStyles(0, derived, true);
    EXPECT_EQ(derived, std::vector<int32_t>{1});
    // A style based on itself is the shortest loop; the call only has to return.
    Add(list, "Self", 2, 2)->ResolveFormat(&c, nullptr, 0);

    // Importing a looped pair terminates and keeps the loop inside the destination.
    TStyleList dest;
    Add(dest, "Normal");
    TImportStylesInfo info;
    info.Source = &list;
    // Only A is selected, and B follows as its base. The two land after Normal at 1 and 2, so the
    // source links 1 and 0 have to be translated to 2 and 1.
    info.Selected = {0};
    EXPECT_TRUE(dest.ImportStyles(info, false));
    ASSERT_EQ(dest.Count(), 3);
    EXPECT_EQ(dest.Get(1)->BaseStyle, 2);
    EXPECT_EQ(dest.Get(2)->BaseStyle, 1);
}

// Chains thousands of styles deep, each based on the one before, as damaged or generated
// files hold them: the deepest style inherits from the root, and a loop that closes at the
// far end is cut there.
TEST_F(StyleSheet, DeepChainsResolveToTheirRootAndLoopsAtTheirEndAreCut) {
    constexpr int32_t kDepth = 20000;
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looped" : "open");
        TStyleList list;
        Add(list, "Root")->CharFormat[cfBold] = 1;
        for (int32_t i = 1; i < kDepth; ++i)
            Add(list, "Level", i - 1);
        // Set halfway down, so a walk that reached the root by skipping the middle would still
        // fail.
        list.Get(kDepth / 2)->CharFormat[cfItalic] = 1;
        // The root now points at the deepest style, so the loop closes only after all 20000 styles
        // have been passed.
        if (loop) list.Get(0)->BaseStyle = kDepth - 1;
        TCharFormat c;
        list.Get(kDepth - 1)->ResolveFormat(&c, nullptr, 0);
        EXPECT_EQ(c[cfBold], 1);
        EXPECT_EQ(c[cfItalic], 1);
        std::vector<int32_t> chain;
        list.GetBaseChain(kDepth - 1, chain);
        // 19999 entries, from 19998 down to 0, whether or not the loop is there: the starting
        // style is not counted and the cut comes right after the root.
        ASSERT_EQ(chain.size(), static_cast<size_t>(kDepth - 1));
        EXPECT_EQ(chain.front(), kDepth - 2);
        EXPECT_EQ(chain.back(), 0);
    }
}

// Resolving every style at once gives what each gives alone: chains, a loop with a tail
// leading into it, a style based on itself and a base out of range.
TEST_F(StyleSheet, ResolvingAllAtOnceGivesWhatEachGivesAlone) {
    TStyleList list;
    Add(list, "Root")->CharFormat[cfBold] = 1;                   // 0
    Add(list, "Child", 0)->ParFormat[paLeftIndent] = 720;        // 1
    Add(list, "Grandchild", 1)->ParFormat[paFirstIndent] = -360; // 2
    // Each member of a loop starts its own walk: LoopA alone gets size 30 from LoopB, and LoopB
    // alone gets italic from LoopA. Cutting the loop at one fixed place for both would lose one of
    // these.
    Add(list, "LoopA", 4)->CharFormat[cfItalic] = 1;             // 3
    Add(list, "LoopB", 3)->CharFormat[cfSize] = 30;              // 4
    Add(list, "Tail", 3)->ParFormat[paLeftIndent] = 100;         // 5
    Add(list, "Self", 6)->CharFormat[cfItalic] = 0;              // 6
    Add(list, "Dangling", 99);                                   // 7
    // Its base comes later in the list, so working through the styles by rising index would meet
    // it before its base is resolved.
    Add(list, "Before its base", 9)->CharFormat[cfSize] = 40;    // 8
    Add(list, "Late base", 2)->ParFormat[paFirstIndent] = 200;   // 9
    for (const int32_t flags : {0, rfFromUndefined | rfKeepLanguage}) {
        std::vector<TCharFormat> chars;
        std::vector<TParFormat> pars;
        // Both vectors are indexed like the list, one entry per style.
        ResolveAllStyles(list, flags, chars, pars);
        ASSERT_EQ(chars.size(), static_cast<size_t>(list.Count()));
        for (int32_t i = 0; i < list.Count(); ++i) {
            TCharFormat c;
            TParFormat p;
            list.Get(i)->ResolveFormat(&c, &p, flags);
            EXPECT_TRUE(c == chars[static_cast<size_t>(i)]) << i << " " << flags;
            EXPECT_TRUE(p == pars[static_cast<size_t>(i)]) << i << " " << flags;
        }
    }
}

// Every style once, after the base it is resolved from; a loop is cut at the style whose
// base would close it, and a base out of range is none.
TEST_F(StyleSheet, BaseOrderPutsEachStyleAfterItsBase) {
    // Bases holds the link given to each style, ResolvedFrom the base it should be left with after
    // loops and bad indices are cut; -1 is none.
    struct Case {
        const char* What;
        std::vector<int32_t> Bases, ResolvedFrom;
    };
    const Case cases[] = {
        {"chain", {-1, 0, 1, 2}, {-1, 0, 1, 2}},
        {"chain listed from its foot", {1, 2, 3, -1}, {1, 2, 3, -1}},
        {"two based on each other", {1, 0}, {1, -1}},
        {"based on itself", {0, -1}, {-1, -1}},
        {"base out of range", {7, -5, 0}, {-1, -1, 0}},
        {"loop with a tail into it", {-1, 2, 3, 1, 3}, {-1, 2, 3, -1, 3}},
    };
    for (const Case& c : cases) {
        TStyleList list;
        for (const int32_t base : c.Bases)
            Add(list, "S", base);
        std::vector<int32_t> order, from;
        // In the last case 1 leads to 2, 2 to 3 and 3 back to 1, so 3 loses its base, while 4
        // outside the loop still resolves from 3. An order such as 0, 3, 2, 1, 4 fits.
        list.GetBaseOrder(order, from);
        EXPECT_EQ(from, c.ResolvedFrom) << c.What;
        // As many entries as styles, together with the check below that none comes twice, means
        // that every style is in the order. The order itself is left open beyond base before
        // derived.
        ASSERT_EQ(order.size(), c.Bases.size()) << c.What;
        std::vector<bool> placed(c.Bases.size(), false);
        for (const int32_t i : order) {
            const int32_t base = from[static_cast<size_t>(i)];
            EXPECT_TRUE(base < 0 || placed[static_cast<size_t>(base)]) << c.What << " " << i;
            EXPECT_FALSE(placed[static_cast<size_t>(i)]) << c.What << " " << i;
            placed[static_cast<size_t>(i)] = true;
        }
    }
}

TEST_F(StyleSheet, DeletionRenumbersLinks) {
    TStyleList list;
    Add(list, "Normal", -1, 0);
    Add(list, "Parent", 0, 0);
    Add(list, "Child", 1, 1);
    Add(list, "Other", 0, 3);
    // Child was based on Parent and takes over Parent's base 0. Other moves from index 3 to 2, and
    // its link to itself moves along with it.
    list.Delete(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(1)->Name, "Child");
    EXPECT_EQ(list.Get(1)->BaseStyle, 0) << "the deleted style's base";
    EXPECT_EQ(list.Get(1)->NextStyle, 0) << "a next style that was deleted becomes Normal";
    EXPECT_EQ(list.Get(2)->NextStyle, 2);
    // Each style's paragraph format carries the style's own index, which has to be renumbered
    // along with the links.
    for (int32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Get(i)->ParFormat[paStyle], i);

    // Normal has no base to hand on, so both remaining styles end with -1. With no Normal left to
    // fall back on, Child's next style becomes Child itself.
    list.Delete(0); // Normal
    EXPECT_EQ(list.Get(0)->BaseStyle, -1);
    EXPECT_EQ(list.Get(0)->NextStyle, 0) << "follows itself";
    EXPECT_EQ(list.Get(1)->BaseStyle, -1);
    EXPECT_EQ(list.Get(1)->NextStyle, 1);
}

// Styles based on each other through the deleted style end up loop-free: the child whose
// new base leads back to itself loses its base; the others keep theirs.
TEST_F(StyleSheet, DeletionLeavesNoBaseLoops) {
    TStyleList pair;
    Add(pair, "Normal", -1, 0);
    Add(pair, "A", 2, 2);
    Add(pair, "B", 1, 1);
    // B would take over A's base, which is B itself, so it is left without one.
    pair.Delete(1);
    ASSERT_EQ(pair.Count(), 2);
    EXPECT_EQ(pair.Get(1)->BaseStyle, -1) << "not based on itself";
    EXPECT_EQ(pair.Get(1)->NextStyle, 0);

    TStyleList ring; // C based on A, A on D, D on C; deleting A closes C-D
    Add(ring, "Normal", -1, 0);
    Add(ring, "A", 3, 0);
    Add(ring, "C", 1, 0);
    Add(ring, "D", 2, 0);
    Add(ring, "E", 1, 0);
    // C takes A's base D, and D is still based on C, so C is cut. After the deletion C, D and E
    // stand at 1, 2 and 3, which is why D's base reads 1 and E's reads 2.
    ring.Delete(1);
    EXPECT_EQ(ring.Get(1)->BaseStyle, -1) << "C's new base led back to C";
    EXPECT_EQ(ring.Get(2)->BaseStyle, 1) << "D keeps C";
    EXPECT_EQ(ring.Get(3)->BaseStyle, 2) << "E takes D, which is no loop";
    for (int32_t i = 0; i < ring.Count(); ++i) {
        std::vector<int32_t> chain;
        ring.GetBaseChain(i, chain);
        EXPECT_EQ(std::count(chain.begin(), chain.end(), i), 0);
        // A chain must end at a style without a base; an empty chain belongs to a style that has
        // none itself.
        EXPECT_TRUE(chain.empty() || ring.Get(chain.back())->BaseStyle == -1) << i;
    }
}

TEST_F(StyleSheet, ImportBringsBasesAndAsksBeforeReplacing) {
    TStyleList source;
    Add(source, "Normal")->CharFormat[cfSize] = 30;
    Add(source, "Quote", 0, 0)->CharFormat[cfItalic] = 1;
    Add(source, "Note", 0, 2)->CharFormat[cfBold] = 1;
    TStyleList dest;
    Add(dest, "Normal")->CharFormat[cfSize] = 20;
    Add(dest, "Note")->CharFormat[cfBold] = 0;

    // Selected only: the Normal pulled in as base is not replaced, Note is asked about.
    TImportStylesInfo info;
    info.Source = &source;
    info.Selected = {1};
    info.ReplaceMode = 1;
    info.SelectedOnly = 1;
    EXPECT_TRUE(dest.ImportStyles(info, true));
    EXPECT_TRUE(box.Asked.empty());
    ASSERT_EQ(dest.Count(), 3);
    EXPECT_EQ(dest.Get(0)->CharFormat[cfSize], 20);
    EXPECT_EQ(dest.Get(2)->Name, "Quote");
    EXPECT_EQ(dest.Get(2)->BaseStyle, 0);
    // The entries are destination indices: Quote is 1 in the source and 2 here.
    EXPECT_EQ(info.Added, std::vector<int32_t>{2});

    // No to All at the first clash: missing styles come, clashing ones stay.
    TStyleList dest2;
    Add(dest2, "Normal")->CharFormat[cfSize] = 20;
    Add(dest2, "Note")->CharFormat[cfBold] = 0;
    TImportStylesInfo all;
    all.Source = &source;
    all.Selected = {0, 1, 2};
    all.ReplaceMode = 1;
    box.Answers = {mrNoToAll};
    EXPECT_TRUE(dest2.ImportStyles(all, true));
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(box.Asked[0].Text, "Replace style \"Normal\" in destination style list with "
                                 "corresponding style from source style list?");
    EXPECT_EQ(box.Asked[0].LastButton, mbCancel);
    EXPECT_EQ(box.Asked[0].Buttons, 0x30B);
    EXPECT_EQ(dest2.Get(0)->CharFormat[cfSize], 20);
    EXPECT_EQ(dest2.Get(1)->CharFormat[cfBold], 0);
    // Quote had no counterpart and was added, even though the answer refused every replacement.
    EXPECT_EQ(dest2.Count(), 3);
    EXPECT_TRUE(all.Replaced.empty());

    // Yes to All replaces this and every later clash without asking again.
    box.Asked.clear();
    box.Answers = {mrYesToAll};
    // Quote is in the destination by now, so all three styles clash, yet a single question is
    // asked.
    EXPECT_TRUE(dest2.ImportStyles(all, true));
    EXPECT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(dest2.Get(0)->CharFormat[cfSize], 30);
    EXPECT_EQ(dest2.Get(1)->CharFormat[cfBold], 1);
    // Note's link to itself is 2 in the source and 1 in this list.
    EXPECT_EQ(dest2.Get(1)->NextStyle, 1) << "links mapped to destination indices";

    // Cancel leaves the destination untouched.
    TStyleList dest3;
    Add(dest3, "Normal")->CharFormat[cfSize] = 20;
    box.Answers = {mrCancel};
    EXPECT_FALSE(dest3.ImportStyles(all, true));
    // Quote and Note, which clash with nothing, must stay out as well.
    EXPECT_EQ(dest3.Count(), 1);
    EXPECT_EQ(dest3.Get(0)->CharFormat[cfSize], 20);
}

TEST_F(StyleSheet, CancelAsksNothingMore) {
    // A new style whose base and next style both clash: Cancel at the first question must
    // not lead to a second one while the new style's links are still being mapped.
    TStyleList source;
    Add(source, "Normal");
    Add(source, "Base");
    Add(source, "Follow");
    Add(source, "New", 1, 2);
    TStyleList dest;
    Add(dest, "Normal");
    Add(dest, "Base");
    Add(dest, "Follow");
    TImportStylesInfo info;
    info.Source = &source;
    // Only New is selected; Base and Follow come into play through its links.
    info.Selected = {3};
    info.ReplaceMode = 1;
    box.Answers = {mrCancel};
    EXPECT_FALSE(dest.ImportStyles(info, true));
    EXPECT_EQ(box.Asked.size(), 1u);
    EXPECT_EQ(dest.Count(), 3);
    EXPECT_TRUE(info.Added.empty());
}

TEST_F(StyleSheet, NormalIsEnsuredAndDescribed) {
    TStyleList list;
    Add(list, "Body");
    // Normal is appended rather than put first, so existing indices stay valid. A second call
    // finds it and adds nothing.
    manager->EnsureNormalStyle(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1)->Name, "Normal");
    manager->EnsureNormalStyle(list);
    EXPECT_EQ(list.Count(), 2);

    TStyle* heading = list.Add(std::make_unique<TStyle>(&list));
    heading->Name = heading->DisplayName = "Title";
    heading->BaseStyle = 1;
    heading->CharFormat[cfBold] = 1;
    // Sizes are in half points: 21 reads as 10.5 pt, with a UTF-8 no-break space before the unit.
    heading->CharFormat[cfSize] = 21;
    EXPECT_EQ(heading->GetDescription(false), "font size: 10.5\xC2\xA0pt; bold");
    // With true the base style's name is put in front of the style's own settings.
    EXPECT_EQ(heading->GetDescription(true), "Normal + font size: 10.5\xC2\xA0pt; bold");
}
