// The labels paragraphs of an RTF document show once it is loaded: restarted lists, literal
// labels, the older paragraph numbering and paragraphs of lists the file does not give.

#include "engine/model/AutoList.h"
#include "tests/engine/LoadTestSupport.h"

using namespace vel;
using namespace vel::test;

namespace {

using RtfListLabels = LoadTest;

const std::string kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";
// List 10: decimal "1."; list 30: a literal "(c)" with no number in it.
const std::string kLists =
    "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc0\\leveljc0"
    "\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
    "\\fi-360\\li720}\\listid10}"
    "{\\list\\listtemplateid3\\listsimple{\\listlevel\\levelnfc4\\leveljc0"
    "\\levelfollow0\\levelstartat3{\\leveltext\\'03(c);}{\\levelnumbers;}"
    "\\fi-360\\li720}\\listid30}}";
const std::string kPlain = "{\\listoverride\\listid10\\listoverridecount0";
const std::string kRestart = "{\\listoverride\\listid10\\listoverridecount1"
                             "{\\lfolevel\\listoverridestartat\\levelstartat1}";

TEST_F(RtfListLabels, LabelsAsTheFileGivesThem) {
    struct TCase {
        const char* Name;
        std::string Rtf;
        const char* Labels;
    } cases[] = {
        {"a restart after the list",
         kHead + kLists + "{\\*\\listoverridetable" + kPlain + "\\ls1}" + kRestart + "\\ls2}}" +
             "\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\pard\\ls1 c\\par"
             "\\pard\\ls2 d\\par\\pard\\ls2 e\\par\\pard\\par}",
         "1.|2.|3.|1.|2.|-"},
        // the override that restarts comes first in the table
        {"a restart given first",
         kHead + kLists + "{\\*\\listoverridetable" + kRestart + "\\ls1}" + kPlain + "\\ls2}" +
             kPlain + "\\ls3}}" +
             "\\pard\\ls2 a\\par\\pard\\ls2 b\\par\\pard\\ls3 c\\par"
             "\\pard\\ls1 d\\par\\pard\\ls1 e\\par\\pard\\par}",
         "1.|2.|3.|1.|2.|-"},
        {"a literal label and an unknown list",
         kHead + kLists +
             "{\\*\\listoverridetable{\\listoverride\\listid30\\listoverridecount0\\ls3}}"
             "\\pard\\ls3 a\\par\\pard\\ls3 b\\par\\pard\\ls9 c\\par\\pard\\par}",
         "(c)|(c)|-|-"},
        // a paragraph's own list, not its style's; without one, the style's
        {"a paragraph's list over its style's",
         kHead + "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1 Listed;}}" + kLists +
             "{\\*\\listoverridetable" + kPlain +
             "\\ls1}"
             "{\\listoverride\\listid30\\listoverridecount0\\ls2}}"
             "\\pard\\s1\\ls2 a\\par\\pard\\s1 b\\par\\pard\\s1\\ls1 c\\par\\pard\\par}",
         "(c)|1.|2.|-"},
        {"older paragraph numbering",
         kHead + "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}} a\\par"
                 "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}} b\\par\\pard c\\par"
                 "\\pard{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart1{\\pntxtb (}{\\pntxta )}} d\\par"
                 "\\pard{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart1{\\pntxtb (}{\\pntxta )}} e\\par"
                 "\\pard f\\par\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxta )}} g\\par"
                 "\\pard\\par}",
         "1.|2.|-|(a)|(b)|-|IV)|-"},
        // in a file that has a list table too
        {"older paragraph numbering beside lists",
         kHead + kLists + "{\\*\\listoverridetable" + kPlain + "\\ls1}}" +
             "\\pard\\ls1 a\\par\\pard{\\*\\pn\\pnlvlbody\\pnstart4{\\pntxtb (}{\\pntxta )}} b\\par"
             "\\pard\\par}",
         "1.|(4)|-"},
    };
    for (const TCase& c : cases) {
        auto doc = LoadMemory(c.Rtf, dfRTF);
        EXPECT_EQ(ListLabels(*doc), c.Labels) << c.Name;
    }
}

} // namespace
