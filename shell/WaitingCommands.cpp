#include "shell/WaitingCommands.h"

namespace vel {

namespace {

// In id order. Each row says what its commands wait for.
constexpr TWaitingCommands Waiting[] = {
    {233, 233, "the batch conversion dialog"},
    {620, 620, "the quick personalization dialog"},
    {660, 660, "the install dialog"},
    {801, 809, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {815, 815, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {818, 818, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {821, 821, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {823, 824, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {826, 827, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {829, 830, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {832, 839, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {841, 844, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {846, 849, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {851, 859, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {861, 869, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {871, 874, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {876, 879, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {881, 889, "the spelling, autocorrect, hyphenation and thesaurus tools"},
    {3601, 3604, "the picture insertion dialog"},
    {3621, 3629, "the file insertion dialog"},
    {3642, 3644, "the find and replace window"},
    {5053, 5056, "the footnote and endnote commands"},
    {5060, 5061, "the footnote and endnote commands"},
    {5071, 5073, "the footnote and endnote commands"},
    {5077, 5079, "the footnote and endnote commands"},
    {5082, 5084, "the footnote and endnote commands"},
    {5296, 5299, "the index commands"},
    {5302, 5302, "the index commands"},
    {6100, 6132, "the Document Bar"},
    {6529, 6549, "the document map"},
    {6552, 6559, "the document map"},
    {6565, 6569, "the document map"},
    {6572, 6574, "the document map"},
    {6576, 6579, "the document map"},
    {6584, 6584, "the document map"},
    {6586, 6589, "the document map"},
    {12443, 12444, "the language dialogs"},
    {15644, 15649, "the Control Board's sections page"},
    {15654, 15659, "the Control Board's sections page"},
    {17003, 17004, "formatting comparison"},
    {90400, 90407, "side-by-side view"},
};

} // namespace

std::span<const TWaitingCommands> WaitingCommandTable() {
    return Waiting;
}

const char* WaitingCommandNeeds(int32_t id) {
    for (const TWaitingCommands& row : Waiting)
        if (id >= row.First && id <= row.Last) return row.Needs;
    return nullptr;
}

bool IsWaitingCommand(int32_t id) {
    return WaitingCommandNeeds(id) != nullptr;
}

} // namespace vel
