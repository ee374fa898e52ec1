/*
 * Turns a command id into a picture of any size. The sorted table Recipes gives an id a theme icon
 * name, a drawing of our own, a corner sign and flags; FindRecipe looks it up and CommandPicture
 * renders it on a transparent image. DrawPicture takes the theme's icon when there is one,
 * otherwise calls DrawBase, and lays the sign over the result. CommandIcon puts the same path
 * behind an icon engine that renders at the size asked for. ThemeIcon runs EnsureIconTheme first,
 * because the search paths must stand before a lookup.
 */
#include "ui/gui/CommandPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>

namespace vel {

namespace {

// Every picture is drawn in a 24 x 24 design box and scaled to the size asked for.
constexpr qreal Design = 24;

// The colours of the freedesktop themes' classic palette, so that our pictures sit well
// beside the theme's.
const QColor Ink(46, 52, 54), Edge(85, 87, 83), Grey(136, 138, 133), Silver(186, 189, 182),
    Light(211, 215, 207), Pale(238, 238, 236), Blue(52, 101, 164), Sky(114, 159, 207),
    Navy(32, 74, 135), Red(204, 0, 0), Scarlet(239, 41, 41), Green(78, 154, 6), Lime(115, 210, 22),
    Orange(245, 121, 0), Yellow(237, 212, 0), Butter(252, 233, 79), Plum(117, 80, 123),
    Brown(143, 89, 2), Tan(233, 185, 110);

// Our own pictures.
enum class B : uint8_t {
    // Draws nothing: a recipe with this base and no theme icon would show its corner sign alone.
    None,
    Page,
    PageText,
    Pages,
    PageLandscape,
    Template,
    Table,
    Bullets,
    Numbers,
    Outline,
    Pilcrow,
    LineBreak,
    PageBreak,
    ColumnBreak,
    SectionBreak,
    Columns,
    HRule,
    Footnote,
    Endnote,
    Notes,
    HeaderFooter,
    Header,
    Link,
    Bookmark,
    Field,
    Index,
    Toc,
    Picture,
    Quotes,
    QuotesDouble,
    QuotesFrench,
    QuotesGerman,
    Dash,
    ShortDash,
    Space,
    EnSpace,
    QuarterSpace,
    NbSpace,
    NbHyphen,
    OptHyphen,
    Ellipsis,
    Tab,
    Clock,
    Move,
    Magnifier,
    Brush,
    Highlighter,
    FontColor,
    FontA,
    Case,
    CaseSentence,
    CaseTitle,
    Superscript,
    Subscript,
    SmallCaps,
    AllCaps,
    Grow,
    Shrink,
    GrowStep,
    ShrinkStep,
    Spread,
    Condense,
    Shadow,
    RaiseText,
    LowerText,
    Scale,
    DoubleStrike,
    Underline,
    UnderlineWord,
    UnderlineDouble,
    UnderlineDotted,
    UnderlineDash,
    UnderlineDashDot,
    UnderlineWave,
    UnderlineLongDash,
    UnderlineDoubleWave,
    UnderlineHeavyWave,
    UnderlineColor,
    LineSpacing1,
    LineSpacing15,
    LineSpacing2,
    SpaceBeforeAfter,
    SpaceBefore,
    SpaceAfter,
    FirstIndent,
    HangingIndent,
    KeepNext,
    KeepTogether,
    BreakBefore,
    Widow,
    NoSpaceSameStyle,
    Tabs,
    Ruler,
    VRuler,
    ScrollH,
    ScrollV,
    StatusBar,
    Toolbars,
    Window,
    Cascade,
    TileH,
    TileV,
    SideBySide,
    Minimize,
    Spotlight,
    Eye,
    Clipboard,
    Hyphenate,
    WordCount,
    Overused,
    StyleCard,
    CellMerge,
    CellSplit,
    TableSplit,
    Gridlines,
    Shading,
    HeaderRow,
    CellAlign,
    DistributeRows,
    DistributeCols,
    TableText,
    Envelope,
    Book,
    Globe,
    Zip,
    Project,
    Selection,
    SelectWord,
    SelectLine,
    SelectSentence,
    SelectParagraph,
    SelectPage,
    SelectSection,
    InvertSelection,
    Join,
    SplitPara,
    MoveUp,
    MoveDown,
    Keyboard,
    Overwrite,
    Speech,
    Panel,
    Separator,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    ArrowDown,
    DropArrow,
    Calculator,
    Gear,
    Hand,
    Orientation,
    ShrinkPages,
    Heading,
    ListLevel,
    BulletSymbol,
    BulletPicture,
    NewList,
    ResumeList,
    ManualList,
    BulletSize,
    NumberSize,
    Columns2,
    Number,
    PageCount,
    Newspaper,
    Person,
    Play
};

// Small signs drawn in the lower right corner over the picture.
enum class E : uint8_t {
    // The default of a recipe. DrawPicture then skips the rim and the sign altogether.
    None,
    Plus,
    Minus,
    Cross,
    Check,
    Up,
    Down,
    Left,
    Right,
    Refresh,
    Pen,
    Gear,
    Star,
    Lock,
    Zip,
    Mail,
    Eye,
    Select,
    Copy,
    Swap,
    Stop,
    Globe,
    Book,
    Link,
    Paste,
    Cut,
    Text,
    Clock,
    Question,
    Document,
    Arrows
};

// Flags: the picture is drawn twice, one behind the other (all documents); the emblem sits
// in the upper left corner.
constexpr uint8_t fStack = 1;

// One row of the table. Trailing members may be left out: {100, "document-new", B::Page} has no
// sign and no flag. A row that wants only a flag has to write the sign too, as in E::None, fStack.
struct TRecipe {
    int32_t Command;
    // With nullptr the theme is not asked at all, and CommandIconName returns an empty string for
    // the command.
    const char* Theme; // a freedesktop icon name, or nullptr
    B Base;            // ours, also where the theme lacks the name
    E Emblem = E::None;
    uint8_t Flags = 0;
};

// Sorted by command id.
constexpr TRecipe Recipes[] = {
    {100, "document-new", B::Page},
    {105, "x-office-document-template", B::Template},
    {120, "document-open", B::Page},
    {122, "document-open-recent", B::Page, E::Clock},
    {123, nullptr, B::Pages, E::Gear},
    {125, "x-office-document-template", B::Template, E::Gear},
    {140, "window-close", B::Page, E::Cross},
    {160, "window-close", B::Page, E::Cross, fStack},
    {180, "document-save", B::Page},
    {200, "document-save-as", B::Page},
    {202, "document-save", B::Page, E::Zip},
    {203, "document-save-as", B::Page, E::Copy},
    {205, "document-save", B::Template},
    {220, "document-save", B::Page, E::None, fStack},
    {225, "document-save", B::Page, E::Zip, fStack},
    {230, "document-save", B::Page, E::Globe},
    {231, "document-save", B::Page, E::Book},
    {233, nullptr, B::Pages, E::Refresh},
    {235, "document-save", B::Page, E::Clock},
    {240, "document-properties", B::PageText},
    {260, "document-page-setup", B::Page},
    {265, nullptr, B::Orientation},
    {280, "document-print", B::Page},
    {290, "document-print-preview", B::Page},
    {300, "document-send", B::Envelope},
    {305, "document-send", B::Envelope, E::Zip},
    {320, "document-send", B::Envelope, E::None, fStack},
    {325, "document-send", B::Envelope, E::Zip, fStack},
    {360, "application-exit", B::Window, E::Cross},
    {600, nullptr, B::WordCount},
    {620, "preferences-desktop", B::Gear, E::Star},
    {640, "preferences-system", B::Gear},
    {641, "audio-volume-high", B::Gear},
    {642, "preferences-desktop-keyboard-shortcuts", B::Keyboard},
    {643, "x-office-document-template", B::Template, E::Pen},
    {644, nullptr, B::StatusBar, E::Gear},
    {645, nullptr, B::Toolbars, E::Gear},
    {647, "preferences-system", B::Gear, E::Refresh},
    {650, nullptr, B::Page, E::Link},
    {660, "help-about", B::Window},
    {701, nullptr, B::Hand},
    {702, nullptr, B::Brush},
    {703, nullptr, B::Magnifier},
    {704, nullptr, B::Highlighter},
    {705, nullptr, B::FontColor},
    {706, nullptr, B::Brush, E::Select},
    {800, "tools-check-spelling", B::PageText, E::Check},
    {816, "tools-check-spelling", B::Book, E::Plus},
    {845, "tools-check-spelling", B::PageText, E::Right},
    {850, nullptr, B::PageText, E::Pen},
    {860, nullptr, B::PageText, E::Gear},
    {863, nullptr, B::Speech},
    {864, nullptr, B::Speech, E::Plus},
    {870, nullptr, B::Hyphenate},
    {875, nullptr, B::Hyphenate, E::Check},
    {880, "accessories-dictionary", B::Book},
    {890, nullptr, B::Overused},
    {1000, "document-new", B::Page, E::Text},
    {1001, "document-new", B::Page, E::Document},
    {1002, "document-new", B::Page, E::Zip},
    {1004, "document-new", B::Page, E::Lock},
    {1006, "text-x-generic", B::PageText},
    {1200, nullptr, B::Envelope},
    {1260, "bookmark-new", B::Bookmark, E::Star},
    {1270, "user-bookmarks", B::Bookmark, E::Gear},
    {1311, nullptr, B::Project, E::Plus},
    {1312, nullptr, B::Project, E::Right},
    {1313, nullptr, B::Project, E::Down},
    {1314, nullptr, B::Project, E::Pen},
    {1315, nullptr, B::Project, E::Cross},
    {1316, nullptr, B::Project, E::Minus},
    {3000, nullptr, B::Pilcrow},
    {3001, nullptr, B::LineBreak},
    {3002, nullptr, B::PageBreak},
    {3003, nullptr, B::Tab},
    {3007, nullptr, B::NbSpace},
    {3008, nullptr, B::NbHyphen},
    {3009, nullptr, B::OptHyphen},
    {3010, nullptr, B::Ellipsis},
    {3011, nullptr, B::Dash},
    {3012, nullptr, B::ShortDash},
    {3014, nullptr, B::Quotes},
    {3015, nullptr, B::Quotes, E::None, 0},
    {3016, nullptr, B::QuotesDouble},
    {3017, nullptr, B::QuotesDouble},
    {3018, nullptr, B::QuotesFrench},
    {3019, nullptr, B::QuotesFrench},
    {3020, nullptr, B::QuotesGerman},
    {3021, nullptr, B::QuotesGerman},
    {3022, nullptr, B::ColumnBreak},
    {3025, nullptr, B::Space},
    {3026, nullptr, B::EnSpace},
    {3027, nullptr, B::QuarterSpace},
    {3080, nullptr, B::SectionBreak},
    {3081, nullptr, B::SectionBreak, E::Right},
    {3082, nullptr, B::SectionBreak, E::Down},
    {3083, nullptr, B::SectionBreak, E::Up},
    {3200, "edit-delete", B::PageText, E::Cross},
    {3220, nullptr, B::Selection, E::Left},
    {3240, nullptr, B::SelectWord, E::Left},
    {3260, nullptr, B::SelectWord, E::Right},
    {3280, nullptr, B::SelectLine, E::Cross},
    {3300, nullptr, B::SelectLine, E::Left},
    {3320, nullptr, B::SelectLine, E::Right},
    {3340, "edit-copy", B::Pages},
    {3360, "edit-paste", B::Clipboard},
    {3380, "edit-paste", B::Clipboard, E::Gear},
    {3400, "edit-paste", B::Clipboard, E::Pen},
    {3420, "edit-cut", B::PageText, E::Cut},
    {3440, nullptr, B::Clipboard, E::Plus},
    {3445, nullptr, B::Clipboard, E::Cut},
    {3460, nullptr, B::Clipboard, E::Cross},
    {3480, nullptr, B::Clipboard, E::Paste},
    {3485, nullptr, B::Clipboard, E::Check},
    {3500, nullptr, B::Selection, E::Copy},
    {3510, nullptr, B::Brush, E::Copy},
    {3511, nullptr, B::Brush, E::Paste},
    {3520, "x-office-calendar", B::Clock, E::Clock},
    {3540, "x-office-calendar", B::Clock},
    {3560, nullptr, B::Clock},
    {3570, nullptr, B::Number},
    {3571, nullptr, B::PageCount},
    {3580, "accessories-character-map", B::Quotes},
    {3590, nullptr, B::HRule},
    {3600, "insert-image", B::Picture},
    {3620, "insert-object", B::Page, E::Plus},
    {3630, nullptr, B::Field},
    {3640, "edit-find", B::Magnifier},
    {3641, "edit-find-replace", B::Magnifier, E::Swap},
    {3645, "edit-find", B::Magnifier, E::Right},
    {3646, "edit-find-replace", B::Magnifier, E::Right},
    {3647, "edit-find-replace", B::Magnifier, E::Refresh},
    {3648, "edit-find-replace", B::Magnifier, E::Down},
    {3680, "document-save-as", B::Selection, E::Select},
    {3700, "image-x-generic", B::Picture, E::Down},
    {3720, nullptr, B::Overwrite},
    {3740, "edit-select-all", B::Selection},
    {3745, nullptr, B::InvertSelection},
    {3760, nullptr, B::SelectWord},
    {3780, nullptr, B::SelectLine},
    {3785, nullptr, B::SelectSentence},
    {3800, nullptr, B::SelectParagraph},
    {3805, nullptr, B::SelectPage},
    {3810, nullptr, B::SelectSection},
    {3820, "go-jump", B::PageText, E::Pen},
    {3840, "edit-undo", B::ArrowLeft},
    {3860, "edit-redo", B::ArrowRight},
    {3880, "edit-undo", B::ArrowLeft, E::None, fStack},
    {3900, "edit-redo", B::ArrowRight, E::None, fStack},
    {3920, nullptr, B::Join},
    {3925, nullptr, B::SplitPara},
    {3930, "view-sort-ascending", B::Bullets, E::Up},
    {3931, "view-sort-descending", B::Bullets, E::Down},
    {3935, nullptr, B::MoveUp},
    {3936, nullptr, B::MoveDown},
    {3940, "preferences-desktop-keyboard", B::Keyboard, E::Right},
    {3960, "preferences-desktop-keyboard", B::Keyboard, E::Swap},
    {3980, nullptr, B::AllCaps},
    {4000, nullptr, B::Case, E::Down},
    {4020, nullptr, B::Case, E::Swap},
    {4025, nullptr, B::CaseSentence},
    {4030, nullptr, B::CaseTitle},
    {4040, nullptr, B::Case},
    {4120, "accessories-calculator", B::Calculator},
    {4220, nullptr, B::Window, E::Arrows},
    {4500, "go-jump", B::PageText, E::Right},
    {4510, nullptr, B::Bookmark, E::Left},
    {4511, nullptr, B::Bookmark, E::Right},
    {4530, nullptr, B::Bookmark, E::Right},
    {4531, nullptr, B::Bookmark, E::Plus},
    {4532, nullptr, B::Bookmark, E::Pen},
    {4533, nullptr, B::Bookmark, E::Cross},
    {4534, "view-sort-ascending", B::Bookmark, E::Up},
    {4535, nullptr, B::Bookmark, E::Down},
    {4536, nullptr, B::Bookmark, E::Link},
    {4537, nullptr, B::Bookmark, E::Plus},
    {4538, nullptr, B::Bookmark, E::Eye},
    {4540, "insert-link", B::Link},
    {4541, "insert-link", B::Link, E::Pen},
    {4545, "insert-link", B::Link, E::Globe},
    {4546, "go-previous", B::ArrowLeft},
    {4547, "go-next", B::ArrowRight},
    {4550, "insert-link", B::Link, E::Select},
    {4555, "insert-link", B::Link, E::Copy},
    {4560, "insert-link", B::Link, E::Stop},
    {4561, "insert-link", B::Link, E::Text},
    {4565, "insert-link", B::Link, E::Cross},
    {4600, nullptr, B::Toc},
    {4601, nullptr, B::Toc, E::Pen},
    {4620, nullptr, B::Toc, E::Refresh},
    {4630, nullptr, B::Toc, E::Clock},
    {4640, nullptr, B::Toc, E::Select},
    {4645, nullptr, B::Toc, E::Copy},
    {4650, nullptr, B::Toc, E::Stop},
    {4655, nullptr, B::Toc, E::Cross},
    {5000, nullptr, B::Field, E::Refresh},
    {5050, nullptr, B::Notes},
    {5051, nullptr, B::Footnote},
    {5052, nullptr, B::Endnote},
    {5057, nullptr, B::Endnote, E::Left},
    {5058, nullptr, B::Footnote, E::Right},
    {5059, nullptr, B::Notes, E::Swap},
    {5062, nullptr, B::Notes, E::Cross},
    {5063, nullptr, B::Footnote, E::Cross},
    {5064, nullptr, B::Endnote, E::Cross},
    {5065, nullptr, B::Footnote, E::Arrows},
    {5066, nullptr, B::Endnote, E::Arrows},
    {5067, nullptr, B::Footnote, E::Up},
    {5068, nullptr, B::Footnote, E::Down},
    {5069, nullptr, B::Endnote, E::Up},
    {5070, nullptr, B::Endnote, E::Down},
    {5074, nullptr, B::Notes, E::Gear},
    {5075, nullptr, B::Footnote, E::Swap},
    {5076, nullptr, B::Endnote, E::Swap},
    {5080, nullptr, B::Footnote, E::Select},
    {5081, nullptr, B::Endnote, E::Select},
    {5085, nullptr, B::Footnote, E::Eye},
    {5086, nullptr, B::Endnote, E::Eye},
    {5100, "x-office-address-book", B::Envelope, E::Plus},
    {5200, nullptr, B::Book, E::Right},
    {5205, nullptr, B::Book, E::Cross},
    {5210, nullptr, B::Book, E::Pen},
    {5212, nullptr, B::Book, E::Text},
    {5213, nullptr, B::Book, E::Copy},
    {5215, nullptr, B::Book, E::Gear},
    {5250, nullptr, B::Picture, E::Plus},
    {5295, nullptr, B::Index},
    {5300, nullptr, B::Index, E::Plus},
    {5301, nullptr, B::Index, E::Plus},
    {5303, nullptr, B::Index, E::Check},
    {5305, nullptr, B::Index, E::Pen},
    {5310, nullptr, B::Index, E::Minus},
    {5316, nullptr, B::Index, E::Down},
    {5320, nullptr, B::Index, E::Right},
    {5330, nullptr, B::Index, E::Pen},
    {5331, nullptr, B::Index, E::Refresh},
    {5332, nullptr, B::Index, E::Select},
    {5333, nullptr, B::Index, E::Copy},
    {5334, nullptr, B::Index, E::Stop},
    {5335, nullptr, B::Index, E::Cross},
    {5350, nullptr, B::Selection, E::Lock},
    {5351, nullptr, B::Selection, E::Plus},
    {5352, nullptr, B::Selection, E::Minus},
    {5353, nullptr, B::Selection, E::Cross},
    {5354, nullptr, B::Selection, E::Copy},
    {5355, nullptr, B::Selection, E::Refresh},
    {6000, nullptr, B::Pilcrow, E::Eye},
    {6020, nullptr, B::Page, E::Select},
    {6060, nullptr, B::Ruler},
    {6065, nullptr, B::VRuler},
    {6070, nullptr, B::Toolbars, E::Minus},
    {6071, nullptr, B::Toolbars, E::Plus},
    {6072, nullptr, B::Toolbars, E::Up},
    {6080, nullptr, B::ScrollH},
    {6081, nullptr, B::ScrollV},
    {6100, nullptr, B::Toolbars, E::Document},
    {6140, nullptr, B::StatusBar},
    {6160, "zoom-in", B::Magnifier, E::Text},
    {6170, "zoom-fit-best", B::Magnifier, E::Arrows},
    {6171, "zoom-fit-best", B::PageText, E::Arrows},
    {6172, "zoom-fit-best", B::Page, E::Select},
    {6173, nullptr, B::Pages, E::Eye},
    {6174, "zoom-original", B::Magnifier},
    {6195, "zoom-out", B::Magnifier, E::Minus},
    {6196, "zoom-in", B::Magnifier, E::Plus},
    {6200, "zoom-in", B::Magnifier, E::Gear},
    {6400, nullptr, B::Clipboard},
    {6500, nullptr, B::Panel},
    {6570, nullptr, B::Heading, E::Cross},
    {6571, nullptr, B::Heading, E::Stop},
    {6575, nullptr, B::Heading, E::Text},
    {6580, nullptr, B::Heading, E::Select},
    {6581, nullptr, B::Heading, E::Arrows},
    {6582, nullptr, B::Heading, E::Left},
    {6583, nullptr, B::Heading, E::Right},
    {7000, "view-fullscreen", B::Window, E::Arrows},
    {7200, nullptr, B::HeaderFooter},
    {7300, nullptr, B::HeaderFooter, E::Eye},
    {7340, nullptr, B::Header, E::Link},
    {7350, nullptr, B::HeaderFooter, E::Swap},
    {7400, nullptr, B::Header, E::Left},
    {7401, nullptr, B::Header, E::Right},
    {7410, nullptr, B::HeaderFooter, E::Cross},
    {8050, nullptr, B::Selection, E::Plus},
    {8100, nullptr, B::PageText, E::Text},
    {8101, nullptr, B::Page, E::Eye},
    {8102, nullptr, B::PageText, E::Arrows},
    {8110, nullptr, B::Pages, E::Arrows},
    {8120, nullptr, B::Spotlight},
    {8121, nullptr, B::Spotlight, E::Gear},
    {9000, nullptr, B::Pilcrow, E::Gear},
    {9020, nullptr, B::Pilcrow, E::Copy},
    {9040, nullptr, B::Pilcrow, E::Paste},
    {9060, nullptr, B::StyleCard, E::Down},
    {9080, "format-justify-left", B::PageText},
    {9081, "format-justify-center", B::PageText},
    {9082, "format-justify-right", B::PageText},
    {9083, "format-justify-fill", B::PageText},
    {9100, "format-indent-more", B::FirstIndent, E::Right},
    {9120, "format-indent-less", B::FirstIndent, E::Left},
    {9140, nullptr, B::HangingIndent, E::Left},
    {9160, nullptr, B::HangingIndent, E::Right},
    {9170, nullptr, B::FirstIndent},
    {9180, nullptr, B::LineSpacing1},
    {9200, nullptr, B::LineSpacing15},
    {9220, nullptr, B::LineSpacing2},
    {9235, nullptr, B::SpaceBeforeAfter},
    {9240, nullptr, B::SpaceBefore},
    {9243, nullptr, B::SpaceAfter},
    {9246, nullptr, B::SpaceBeforeAfter, E::Check},
    {9250, nullptr, B::SpaceBefore, E::Minus},
    {9251, nullptr, B::SpaceBefore, E::Plus},
    {9255, nullptr, B::SpaceAfter, E::Minus},
    {9256, nullptr, B::SpaceAfter, E::Plus},
    {9260, nullptr, B::Pilcrow, E::Refresh},
    {9270, nullptr, B::KeepNext},
    {9271, nullptr, B::KeepTogether},
    {9272, nullptr, B::BreakBefore},
    {9273, nullptr, B::Widow},
    {9274, nullptr, B::NoSpaceSameStyle},
    {9280, nullptr, B::Tabs},
    {9300, nullptr, B::StyleCard},
    {9310, nullptr, B::StyleCard, E::Refresh},
    {9315, nullptr, B::Outline, E::Gear},
    {9320, nullptr, B::Bullets},
    {9321, nullptr, B::Numbers},
    {9322, nullptr, B::Outline},
    {9330, nullptr, B::Bullets, E::Select},
    {9331, nullptr, B::Bullets, E::Plus},
    {9332, nullptr, B::Bullets, E::Plus},
    {9333, nullptr, B::NewList, E::Check},
    {9334, nullptr, B::Bullets, E::Pen},
    {9335, nullptr, B::Bullets, E::Cross},
    {9340, nullptr, B::ListLevel, E::Left},
    {9341, nullptr, B::ListLevel, E::Right},
    {9342, nullptr, B::Numbers, E::Left},
    {9343, nullptr, B::Numbers, E::Right},
    {9350, nullptr, B::NewList},
    {9351, nullptr, B::ResumeList},
    {9370, nullptr, B::BulletSize, E::Minus},
    {9371, nullptr, B::BulletSize, E::Plus},
    {9372, nullptr, B::NumberSize, E::Minus},
    {9373, nullptr, B::NumberSize, E::Plus},
    {9380, nullptr, B::ManualList},
    {9381, nullptr, B::ManualList, E::Document},
    {9500, nullptr, B::Outline, E::Plus},
    {9501, nullptr, B::Bullets, E::Down},
    {9507, nullptr, B::Bullets, E::Star},
    {9508, nullptr, B::Bullets, E::Refresh},
    {9520, nullptr, B::StyleCard, E::Link},
    {9521, nullptr, B::StyleCard, E::Cross},
    {9530, nullptr, B::BulletSymbol},
    {9531, nullptr, B::BulletPicture},
    {9532, nullptr, B::BulletPicture, E::Paste},
    {9536, nullptr, B::Numbers, E::Cross},
    {9561, nullptr, B::Numbers, E::Pen},
    {9563, nullptr, B::Numbers, E::Select},
    {9564, nullptr, B::ListLevel, E::Select},
    {9565, nullptr, B::Numbers, E::Arrows},
    {9600, nullptr, B::StyleCard, E::Plus},
    {9601, nullptr, B::StyleCard, E::Pen},
    {9610, nullptr, B::StyleCard, E::Cross},
    {9615, nullptr, B::StyleCard, E::Check},
    {9620, nullptr, B::StyleCard, E::Select},
    {9625, nullptr, B::StyleCard, E::Down},
    {12000, "preferences-desktop-font", B::FontA},
    {12020, nullptr, B::FontA, E::Copy},
    {12040, nullptr, B::FontA, E::Paste},
    {12060, nullptr, B::FontA, E::Down},
    {12080, nullptr, B::Grow, E::Down},
    {12120, "format-text-bold", B::FontA},
    {12140, "format-text-italic", B::FontA},
    {12150, nullptr, B::UnderlineColor},
    {12160, "format-text-underline", B::Underline},
    {12161, nullptr, B::UnderlineWord},
    {12162, nullptr, B::UnderlineDouble},
    {12163, nullptr, B::UnderlineDotted},
    {12164, nullptr, B::UnderlineDash},
    {12165, nullptr, B::UnderlineDashDot},
    {12166, nullptr, B::UnderlineWave},
    {12167, nullptr, B::UnderlineLongDash},
    {12168, nullptr, B::UnderlineDoubleWave},
    {12169, nullptr, B::UnderlineHeavyWave},
    {12170, "format-text-strikethrough", B::DoubleStrike},
    {12171, nullptr, B::DoubleStrike},
    {12180, nullptr, B::Superscript},
    {12200, nullptr, B::Subscript},
    {12210, nullptr, B::SmallCaps},
    {12215, nullptr, B::AllCaps},
    {12220, nullptr, B::Shrink},
    {12240, nullptr, B::Grow},
    {12260, nullptr, B::ShrinkStep},
    {12280, nullptr, B::GrowStep},
    {12285, nullptr, B::Shadow},
    {12300, nullptr, B::Scale},
    {12310, nullptr, B::ShrinkPages},
    {12320, nullptr, B::FontA, E::Refresh},
    {12340, nullptr, B::Condense},
    {12360, nullptr, B::Spread},
    {12380, nullptr, B::RaiseText},
    {12400, nullptr, B::LowerText},
    {12440, "preferences-desktop-locale", B::Globe},
    {12445, "preferences-desktop-locale", B::Globe, E::Check},
    {15000, "image-x-generic", B::Picture, E::Gear},
    {15045, "image-x-generic", B::Picture, E::Select},
    {15046, "image-x-generic", B::Picture, E::Copy},
    {15047, "image-x-generic", B::Picture, E::Cross},
    {15049, "image-x-generic", B::Picture, E::Down},
    {15110, nullptr, B::HRule, E::Gear},
    {15115, nullptr, B::HRule, E::Select},
    {15120, nullptr, B::HRule, E::Cross},
    {15500, "x-office-document-template", B::Template, E::Check},
    {15600, nullptr, B::Columns},
    {15640, nullptr, B::SectionBreak, E::Pen},
    {15643, nullptr, B::SectionBreak, E::Gear},
    {15661, nullptr, B::SelectSection},
    {15662, nullptr, B::SectionBreak, E::Up},
    {15663, nullptr, B::SectionBreak, E::Down},
    {15664, nullptr, B::SectionBreak, E::Cross},
    {15670, nullptr, B::SectionBreak, E::Plus},
    {15700, nullptr, B::Number, E::Gear},
    {15750, nullptr, B::Number, E::Plus},
    {15800, nullptr, B::Brush, E::Plus},
    {15810, nullptr, B::Brush, E::Pen},
    {15820, nullptr, B::Brush, E::Cross},
    {15830, nullptr, B::Brush, E::Down},
    {15835, nullptr, B::Brush, E::Check},
    {15900, nullptr, B::Table},
    {15940, nullptr, B::Table, E::Plus},
    {15950, nullptr, B::Table, E::Select},
    {16000, nullptr, B::Table, E::Gear},
    {16100, nullptr, B::Gridlines},
    {16110, nullptr, B::CellMerge},
    {16111, nullptr, B::CellSplit},
    {16112, nullptr, B::TableSplit},
    {16150, nullptr, B::Table, E::Cross},
    {16155, nullptr, B::DistributeRows},
    {16156, nullptr, B::DistributeCols},
    {16160, nullptr, B::TableText},
    {16170, nullptr, B::CellAlign},
    {16180, nullptr, B::Shading},
    {16190, nullptr, B::HeaderRow},
    {17000, nullptr, B::FontA, E::Select},
    {17001, nullptr, B::Pilcrow, E::Select},
    {17002, nullptr, B::FontA, E::Arrows},
    {17005, nullptr, B::Eye, E::Swap},
    {90000, nullptr, B::Cascade},
    {90020, nullptr, B::TileH},
    {90040, nullptr, B::TileV},
    {90060, nullptr, B::Minimize},
    {90080, nullptr, B::Minimize, E::Refresh},
    {90100, nullptr, B::Window, E::Check},
    {90105, nullptr, B::Window, E::Check},
    {90106, nullptr, B::Window, E::Check},
    {90107, nullptr, B::Window, E::Check},
    {90108, nullptr, B::Window, E::Check},
    {90109, nullptr, B::Window, E::Check},
    {90110, nullptr, B::Window, E::Check},
    {90111, nullptr, B::Window, E::Check},
    {90112, nullptr, B::Window, E::Check},
    {90113, nullptr, B::Window, E::Check},
    {90400, nullptr, B::SideBySide},
    {90401, nullptr, B::SideBySide, E::Arrows},
    {90405, nullptr, B::SideBySide, E::Refresh},
    {90406, nullptr, B::SideBySide, E::Swap},
    {90407, nullptr, B::SideBySide, E::Cross},
    {100000, "help-contents", B::Book, E::Question},
    {100070, "help-contents", B::Keyboard, E::Question},
    {101120, "go-home", B::Globe},
    {101121, "web-browser", B::Newspaper},
    {101122, "system-users", B::Person, E::Globe},
    {101123, "mail-message-new", B::Speech, E::Globe},
    {101124, "media-playback-start", B::Play, E::Globe},
    {101125, "dialog-information", B::Book, E::Star},
    {101210, "software-update-available", B::Globe, E::Refresh},
    {101220, "help-about", B::Book, E::Question},
    {150100, nullptr, B::Separator},
    {150200, nullptr, B::Pages, E::Arrows},
    {150230, nullptr, B::Heading},
    {150231, nullptr, B::Bookmark},
    {150233, nullptr, B::SectionBreak},
    {150236, nullptr, B::Pilcrow, E::Eye},
    {150237, nullptr, B::Selection},
    {150238, nullptr, B::Brush, E::Star},
    {150239, nullptr, B::Book, E::Paste},
    {151120, nullptr, B::ArrowLeft},
    {151121, nullptr, B::ArrowRight},
    {151122, nullptr, B::ArrowUp},
    {151123, nullptr, B::ArrowDown},
    {151130, nullptr, B::DropArrow},
};

// A misplaced row stops the build. Equal neighbours pass this test, though, and the lookup would
// then reach only the first of them, so a new row needs an id of its own.
static_assert(std::is_sorted(std::begin(Recipes), std::end(Recipes),
                             [](const TRecipe& a, const TRecipe& b) {
                                 return a.Command < b.Command;
                             }),
              "the recipes are looked up by binary search");

// Returns a pointer into the static table, so nobody has to free it, or nullptr for an id without
// a row.
const TRecipe* FindRecipe(int32_t command) {
    const auto* found =
        std::lower_bound(std::begin(Recipes), std::end(Recipes), command,
                         [](const TRecipe& recipe, int32_t id) { return recipe.Command < id; });
    // lower_bound stops at the first id that is not smaller: 101 lands on the row for 105 and is
    // refused by the comparison. An id above the last row gives the end, which must not be read,
    // hence the order of the two tests.
    return found != std::end(Recipes) && found->Command == command ? found : nullptr;
}

// ---- drawing helpers, in design units ----

QPen Pen(const QColor& color, qreal width = 1) {
    // Round caps reach half the width past both ends: a line of width 2 drawn from 2 to 22 covers
    // 1 to 23. Coordinates near the border of the design box have to leave room for that.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The pen stays on the painter afterwards, as it does with the other helpers, so code that draws
// directly after a helper sets its own pen and brush first.
void Line(QPainter& p, QPointF a, QPointF b, const QColor& color, qreal width = 1.2) {
    p.setPen(Pen(color, width));
    p.drawLine(a, b);
}

// An invalid colour switches a part off: callers pass {} or QColor() as the edge for a plain
// filled area, or as the fill for a bare frame. The edge is centred on the rectangle, so half its
// width lies outside.
void Box(QPainter& p, const QRectF& r, const QColor& fill, const QColor& edge, qreal width = 1) {
    p.setPen(edge.isValid() ? Pen(edge, width) : Qt::NoPen);
    p.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    p.drawRect(r);
}

// Without a pen the radius is exact; an outline would add half its width.
void Disc(QPainter& p, QPointF at, qreal radius, const QColor& fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(at, radius, radius);
}

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, const QRectF& r) {
    // The fold takes 28 percent of the shorter side, so it keeps its shape on small sheets: the 15
    // x 19 sheet gets a fold of 4.2 units.
    const qreal fold = std::min(r.width(), r.height()) * 0.28;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(Grey, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // The turned-down corner is a second shape over the cut one. It reuses the grey pen set above
    // and changes only the brush.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(Light);
    p.drawPath(corner);
}

// Centred in the 24 x 24 box, with 4.5 units free at the sides and 2.5 above and below. The halves
// put a 1 unit edge on whole units: the left edge covers 4 to 5, which stays sharp at 24 pixels.
const QRectF SheetBox(4.5, 2.5, 15, 19);

// Text lines from (x, y) down, `step` apart; every third one shorter.
void TextLines(QPainter& p, qreal x, qreal y, qreal width, int count, qreal step = 3,
               const QColor& color = Grey, qreal thickness = 1.3) {
    for (int i = 0; i < count; ++i) {
        // Rows 2, 5, 8 and so on get 60 percent of the width, like the last line of a paragraph:
        // width 10 gives 10, 10, 6, 10, 10. A block of one or two lines therefore has full lines
        // only.
        const qreal w = i % 3 == 2 ? width * 0.6 : width;
        Line(p, {x, y + i * step}, {x + w, y + i * step}, color, thickness);
    }
}

// The five lines lie at y 8, 11, 14, 17 and 20, the last just above the sheet's lower edge at
// 21.5.
void TextPage(QPainter& p) {
    Sheet(p, SheetBox);
    TextLines(p, 7, 8, 10, 5);
}

// Text (a pictogram: a letter shape, a digit, a mark) fitted into a box.
void Glyphs(QPainter& p, const QString& text, const QRectF& box, const QColor& color,
            bool bold = true, bool italic = false, bool serif = false) {
    QFont font(serif ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
    // The size only sets the precision of the outline, as the shape is scaled to the box below. It
    // is given in pixels, so the screen's resolution has no influence.
    font.setPixelSize(100);
    font.setBold(bold);
    font.setItalic(italic);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // The bounds of the outline are those of the visible shape, without the ascent and side
    // spacing a font adds. That is what lets a small mark such as a quote fill its box.
    const QRectF bounds = path.boundingRect();
    // Empty text or a blank glyph has no extent, and the scale below would divide by zero.
    if (bounds.isEmpty()) return;
    // The smaller ratio keeps the proportions: a shape of 50 x 80 in a box of 10 x 20 gets 0.2,
    // not 0.25, and ends up 10 x 16.
    const qreal scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform t;
    // QTransform applies the last call first: the middle of the shape moves to the origin, is
    // scaled there and then goes to the middle of the box. Another order would scale the offset as
    // well.
    t.translate(box.center().x(), box.center().y());
    t.scale(scale, scale);
    t.translate(-bounds.center().x(), -bounds.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The path is mapped, not the painter, so the painter's own transformation stays as the caller
    // set it.
    p.drawPath(t.map(path));
}

// An arrow from a to b with a filled head.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& color, qreal width = 1.6,
           qreal head = 3.2) {
    const QPointF d = b - a;
    const qreal length = std::hypot(d.x(), d.y());
    // Two equal points have no direction, and the division below would be by zero.
    if (length <= 0) return;
    // u points along the arrow with length 1, n is the same vector turned by a right angle; both
    // corners of the head are found from them in any direction.
    const QPointF u = d / length, n(-u.y(), u.x());
    // The shaft ends where the head begins, so its round, thick end does not stick out past the
    // tip. From (12, 12) to (12, 2.5) with a head of 3.2 the shaft stops at y 5.7.
    const QPointF base = b - u * head;
    Line(p, a, base, color, width);
    QPolygonF tip;
    // Each corner lies three quarters of the head's length off the axis, so a head of 3.2 is 4.8
    // wide.
    tip << b << base + n * head * 0.75 << base - n * head * 0.75;
    p.setPen(Pen(color, 0.5));
    p.setBrush(color);
    p.drawPolygon(tip);
}

// The thin pen in the fill colour rounds the corners and adds 0.3 units on each side.
void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& color) {
    p.setPen(Pen(color, 0.6));
    p.setBrush(color);
    p.drawPolygon(QPolygonF{} << a << b << c);
}

void Dashed(QPainter& p, QPointF a, QPointF b, const QColor& color, qreal width = 1.2) {
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap);
    // Qt counts the pattern in pen widths: at width 1.2 a dash is 1.8 units and a gap 1.44. The
    // cap has to be flat, since round caps would add a full width to a dash and all but close the
    // gaps.
    pen.setDashPattern({1.5, 1.2});
    p.setPen(pen);
    p.drawLine(a, b);
}

// Paints from back to front: white ground, optional head row, inner lines and last the outer
// frame, which then lies unbroken over the ends of the lines and the edge of the head.
void Grid(QPainter& p, const QRectF& r, int rows, int columns, const QColor& head) {
    Box(p, r, Qt::white, QColor());
    // An invalid colour leaves the head row white. Its height is one row: 15 / 4 = 3.75 units in a
    // table box of four rows.
    if (head.isValid()) Box(p, QRectF(r.left(), r.top(), r.width(), r.height() / rows), head, {});
    p.setPen(Pen(Edge, 1));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i < rows; ++i) {
        // With four rows in a box from 4.5 to 19.5 the lines fall at 8.25, 12 and 15.75. A count
        // of 1 draws none, which is how a grid without columns is made.
        const qreal y = r.top() + r.height() * i / rows;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    for (int i = 1; i < columns; ++i) {
        const qreal x = r.left() + r.width() * i / columns;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    p.drawRect(r);
}

// Several pictures write positions inside this box as plain numbers, among them Gridlines, Shading
// and CellMerge. If the box moves, those numbers have to move with it.
const QRectF TableBox(2.5, 4.5, 19, 15);

void Bullet(QPainter& p, QPointF at, const QColor& color, qreal r = 1.7) {
    Disc(p, at, r, color);
}

// With the default values the three rows lie at y 5.5, 12 and 18.5, evenly around the middle of
// the box.
void BulletList(QPainter& p, int count = 3, qreal top = 5.5, qreal step = 6.5) {
    for (int i = 0; i < count; ++i) {
        Bullet(p, {5, top + i * step}, Blue);
        Line(p, {9, top + i * step}, {21, top + i * step}, Grey, 1.5);
    }
}

void NumberList(QPainter& p) {
    const char* digits[] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        // The digit's box is 5 high and starts 2.5 above the row's line, so digit and line share
        // their middle: the first box runs from 2.5 to 7.5 and its line lies at 5.
        Glyphs(p, QString::fromLatin1(digits[i]), QRectF(2.5, 2.5 + i * 6.5, 4, 5), Blue);
        Line(p, {9, 5 + i * 6.5}, {21, 5 + i * 6.5}, Grey, 1.5);
    }
}

// The title bar takes the top 3.5 units. In the usual window, which starts at y 3.5, the area for
// contents therefore begins at 7.
void Window(QPainter& p, const QRectF& r, const QColor& title = Blue) {
    Box(p, r, Qt::white, Edge);
    Box(p, QRectF(r.left(), r.top(), r.width(), 3.5), title, Edge);
}

// Letters are bold and have serifs unless the caller asks otherwise, while a direct call of Glyphs
// gives a plain face by default.
void Letters(QPainter& p, const QString& text, const QRectF& box, const QColor& color = Ink,
             bool serif = true) {
    Glyphs(p, text, box, color, true, false, serif);
}

void Lens(QPainter& p, QPointF centre, qreal radius) {
    // The handle comes first, so the glass covers its inner end. It starts 0.7 radii right and
    // down, which on the diagonal is 0.99 radii, just at the rim. With the centre at 10 and radius
    // 6.5 it ends at 22.35, and its round cap at 23.85, still inside the box.
    Line(p, centre + QPointF(radius * 0.7, radius * 0.7),
         centre + QPointF(radius * 1.9, radius * 1.9), Brown, 3);
    p.setPen(Pen(Edge, 1.6));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(centre, radius, radius);
}

void Wave(QPainter& p, qreal y, qreal from, qreal to, const QColor& color, qreal width,
          qreal amplitude = 1) {
    QPainterPath path;
    path.moveTo(from, y);
    // Each pass adds one period of 3 units, a hump up and a hump down, so the length should be a
    // multiple of 3: from 3 to 21 makes six periods, while an odd length would run past the end. A
    // curve reaches half the height of its control point, here 0.75 times the amplitude.
    for (qreal x = from; x < to; x += 3)
        path.quadTo(x + 0.75, y - amplitude * 1.5, x + 1.5, y),
            path.quadTo(x + 2.25, y + amplitude * 1.5, x + 3, y);
    p.setPen(Pen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The shared letter of the underline pictures. Its box ends at y 15 and leaves the space below to
// the line that tells them apart.
void UnderlineBase(QPainter& p) {
    Letters(p, QStringLiteral("U"), QRectF(6, 2, 12, 13));
}

// Two grey blocks stand for the text on either side, and the gap between them is the character
// shown. They reach from x 2 to 22 and 4 units above and below y; ends at 5 and 19 leave a gap of
// 14.
void Blocks(QPainter& p, qreal y, qreal leftEnd, qreal rightStart) {
    Box(p, QRectF(2, y - 4, leftEnd - 2, 8), Silver, Edge);
    Box(p, QRectF(rightStart, y - 4, 22 - rightStart, 8), Silver, Edge);
}

// The open mark below a gap, with its arms up. It lies at y 14 to 17, directly under blocks that
// are drawn around y 10 and end at 14.
void Spacer(QPainter& p, qreal from, qreal to) {
    QPainterPath path;
    path.moveTo(from, 14);
    path.lineTo(from, 17);
    path.lineTo(to, 17);
    path.lineTo(to, 14);
    p.setPen(Pen(Blue, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The arms point right, towards the text lines that the bracket holds together.
void Bracket(QPainter& p, qreal x, qreal top, qreal bottom, const QColor& color) {
    QPainterPath path;
    path.moveTo(x + 2, top);
    path.lineTo(x, top);
    path.lineTo(x, bottom);
    path.lineTo(x + 2, bottom);
    p.setPen(Pen(color, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Envelope(QPainter& p, const QRectF& r) {
    Box(p, r, Qt::white, Edge);
    QPainterPath flap;
    // The flap is an open line from corner to corner through a point 55 percent down. The brush is
    // switched off before drawing, or the area above the line would be filled.
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.55);
    flap.lineTo(r.topRight());
    p.setPen(Pen(Edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void BookShape(QPainter& p, const QRectF& r, const QColor& cover) {
    Box(p, r, cover, cover.darker(140));
    Box(p, QRectF(r.right() - 2.5, r.top() + 1, 2, r.height() - 2), Qt::white, {});
    Line(p, {r.left() + 2.5, r.top()}, {r.left() + 2.5, r.bottom()}, cover.darker(140), 1);
}

void GlobeShape(QPainter& p, QPointF c, qreal r) {
    p.setPen(Pen(Navy, 1.2));
    p.setBrush(Sky);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    // An ellipse 0.45 times as wide as the globe reads as a meridian; the equator and the axis are
    // straight lines in the same pen.
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

void ClockShape(QPainter& p, QPointF c, qreal r) {
    p.setPen(Pen(Edge, 1.4));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    // The hands are drawn as fractions of the radius, so the same clock serves as a whole picture
    // with radius 9 and as a corner sign with radius 5.
    Line(p, c, c + QPointF(0, -r * 0.65), Ink, 1.4);
    Line(p, c, c + QPointF(r * 0.5, r * 0.2), Ink, 1.4);
}

void Gear(QPainter& p, QPointF c, qreal r, const QColor& color) {
    p.setPen(Pen(color, r * 0.45));
    // Eight thick strokes, 45 degrees apart, run from 0.6 of the radius outwards and form the
    // teeth. The white disc with its ring is drawn afterwards and covers their inner ends.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * 0.6,
                   c + QPointF(std::cos(a), std::sin(a)) * r);
    }
    p.setPen(Pen(color, r * 0.35));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r * 0.6, r * 0.6);
}

void Clip(QPainter& p, const QRectF& r) {
    Box(p, r, Tan, Brown);
    Box(p, QRectF(r.left() + 2, r.top() + 2.5, r.width() - 4, r.height() - 4), Qt::white, Grey);
    // Drawn last, as the metal clip lies over the upper edge of the board: it starts 1 unit above
    // it and ends 2 below, just short of the paper at 2.5.
    Box(p, QRectF(r.center().x() - 3, r.top() - 1, 6, 3), Silver, Edge);
}

void PictureShape(QPainter& p, const QRectF& r) {
    Box(p, r, QColor(220, 235, 250), Edge);
    // The points are fractions of the rectangle, so the same landscape fits a 19 x 15 picture and
    // the small 8 x 7 ones of the picture bullets.
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    hills.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45);
    hills.lineTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.7);
    hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.55);
    hills.lineTo(r.right(), r.bottom());
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawPath(hills);
    Disc(p, {r.right() - r.width() * 0.25, r.top() + r.height() * 0.28}, r.height() * 0.13, Yellow);
    p.setPen(Pen(Edge, 1));
    p.setBrush(Qt::NoBrush);
    // The frame is drawn once more, because the hills have covered the inner half of its lower
    // edge.
    p.drawRect(r);
}

void Toolbar(QPainter& p) {
    Window(p, QRectF(2.5, 3.5, 19, 17));
    // Four buttons, 3 units wide and 4 apart, start at x 4, 8, 12 and 16 and take turns between
    // orange and light blue.
    for (int i = 0; i < 4; ++i)
        Box(p, QRectF(4 + i * 4, 8.5, 3, 3), i % 2 ? Sky : Orange, {});
    Line(p, {3, 13}, {21, 13}, Light, 1);
}

// The colour is opaque, so it hides what lies below. Text that should show inside a selection has
// to be drawn after this call.
void Selected(QPainter& p, const QRectF& r) {
    Box(p, r, QColor(170, 200, 240), {});
}

// ---- our pictures ----

void DrawBase(QPainter& p, B base) {
    // Coordinates are design units; the caller has already scaled the painter. There is no default
    // case, which lets a compiler warn about a new picture that is not drawn here. Nothing clips
    // to the box either: drawings that reach beyond it rely on the edge of the image.
    switch (base) {
    case B::None:
        return;
    case B::Page:
        Sheet(p, SheetBox);
        return;
    case B::PageText:
        TextPage(p);
        return;
    case B::Pages:
        // The rear sheet comes first, and the front one, 7 units right and 5 down, covers its
        // lower corner. Text is put on the front sheet alone.
        Sheet(p, QRectF(2.5, 1.5, 12, 16));
        Sheet(p, QRectF(9.5, 6.5, 12, 16));
        TextLines(p, 11.5, 12, 7, 3);
        return;
    case B::PageLandscape:
    case B::Orientation:
        // Both names share this picture of an upright sheet, a lying one in front of it and an
        // arrow from the first towards the second.
        Sheet(p, QRectF(2.5, 2.5, 12, 17));
        Sheet(p, QRectF(7.5, 11.5, 14, 10));
        Arrow(p, {16, 4}, {20, 8.5}, Blue, 1.4, 2.6);
        return;
    case B::Template:
        Sheet(p, SheetBox);
        // Dashed lines in place of grey text mark the sheet as a form to be filled in.
        Dashed(p, {7, 7}, {17, 7}, Blue);
        Dashed(p, {7, 11}, {17, 11}, Blue);
        Dashed(p, {7, 15}, {13, 15}, Blue);
        return;
    case B::Table:
        Grid(p, TableBox, 4, 3, Sky);
        return;
    case B::Bullets:
        BulletList(p);
        return;
    case B::Numbers:
        NumberList(p);
        return;
    case B::Outline:
        Bullet(p, {4, 5}, Blue);
        Line(p, {7.5, 5}, {21, 5}, Grey, 1.5);
        // The second level is told apart by its indent, a smaller bullet and another colour; the
        // rows above and below it start at the first level again.
        Bullet(p, {9, 11.5}, Orange, 1.4);
        Line(p, {12, 11.5}, {21, 11.5}, Grey, 1.5);
        Bullet(p, {4, 18}, Blue);
        Line(p, {7.5, 18}, {21, 18}, Grey, 1.5);
        return;
    case B::Pilcrow:
        Glyphs(p, QString(QChar(0x00B6)), QRectF(5, 2, 14, 20), Blue);
        return;
    case B::LineBreak: {
        TextLines(p, 3, 5, 18, 1);
        // The bent shaft ends at x 8, inside the arrowhead, which reaches from 9 to its tip at 5.
        // The overlap hides the joint.
        QPainterPath path;
        path.moveTo(19, 8);
        path.lineTo(19, 15);
        path.lineTo(8, 15);
        p.setPen(Pen(Blue, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        Triangle(p, {5, 15}, {9, 12}, {9, 18}, Blue);
        TextLines(p, 3, 20.5, 10, 1);
        return;
    }
    case B::PageBreak:
        // The sheet starts above the box, so only its lower 8 units are seen, as the end of one
        // page. Its fold is 0.28 * 12 = 3.36 units high and ends at y -0.64, out of sight. The
        // plain box below is the top of the next page.
        Sheet(p, QRectF(4.5, -4, 15, 12));
        Box(p, QRectF(4.5, 16, 15, 8), Qt::white, Grey);
        Dashed(p, {2, 12}, {22, 12}, Blue, 1.5);
        return;
    case B::ColumnBreak:
        TextLines(p, 2.5, 4, 7, 5, 3.5);
        // The right column has two lines against five on the left, which leaves the space the
        // arrow points into after passing the dashed column border.
        TextLines(p, 14.5, 4, 7, 2, 3.5);
        Dashed(p, {12, 2}, {12, 22}, Blue, 1.3);
        Arrow(p, {8, 20}, {17, 14}, Blue, 1.3, 2.6);
        return;
    case B::SectionBreak:
        // Built like the page break, with the page ends one unit further apart to make room for
        // two dashed lines instead of one.
        Sheet(p, QRectF(4.5, -4, 15, 11));
        Box(p, QRectF(4.5, 17, 15, 8), Qt::white, Grey);
        Dashed(p, {2, 10.5}, {22, 10.5}, Blue, 1.2);
        Dashed(p, {2, 13.5}, {22, 13.5}, Blue, 1.2);
        return;
    case B::Columns:
    case B::Columns2:
        // One square sheet with two blocks of text; both column values lead here.
        Sheet(p, QRectF(2.5, 2.5, 19, 19));
        TextLines(p, 5, 7, 5.5, 4, 3);
        TextLines(p, 13, 7, 5.5, 4, 3);
        return;
    case B::HRule: {
        TextLines(p, 3, 4, 18, 1);
        // The gradient is given in the same design units as the rectangle, so it scales with the
        // picture. It ends at 14, slightly below the bar at 13.5, and the darkest tone is just not
        // reached.
        QLinearGradient shade(0, 10, 0, 14);
        shade.setColorAt(0, Silver);
        shade.setColorAt(1, Edge);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRect(QRectF(2, 10, 20, 3.5));
        TextLines(p, 3, 19, 18, 1);
        return;
    }
    case B::Footnote:
        Sheet(p, SheetBox);
        TextLines(p, 7, 6.5, 10, 3);
        // The raised digit beside the text is the reference; the short line and the blue lines
        // below it are the note on the same page.
        Glyphs(p, QStringLiteral("1"), QRectF(15.5, 4, 2.5, 3.5), Blue);
        Line(p, {7, 15}, {11, 15}, Edge, 1);
        TextLines(p, 7, 17.5, 10, 2, 2, Blue, 1);
        return;
    case B::Endnote:
        Sheet(p, QRectF(2.5, 1.5, 12, 16));
        TextLines(p, 4.5, 6, 7, 3, 3);
        Sheet(p, QRectF(9.5, 6.5, 12, 16));
        Line(p, {11.5, 12}, {15, 12}, Edge, 1);
        // Endnotes are plum and stand on the second page, footnotes blue and at the foot of the
        // page itself.
        TextLines(p, 11.5, 14.5, 8, 3, 2.3, Plum, 1);
        return;
    case B::Notes:
        Sheet(p, SheetBox);
        TextLines(p, 7, 6.5, 10, 2);
        Line(p, {7, 12.5}, {11, 12.5}, Edge, 1);
        // One line in each colour, blue as in the footnote picture and plum as in the endnote one,
        // stands for both kinds of note.
        TextLines(p, 7, 15, 10, 1, 2, Blue, 1);
        TextLines(p, 7, 18, 10, 1, 2, Plum, 1);
        return;
    case B::HeaderFooter:
        Sheet(p, SheetBox);
        Box(p, QRectF(5, 4.5, 14, 3), Sky, {});
        Box(p, QRectF(5, 17.5, 14, 3), Sky, {});
        TextLines(p, 7, 10.5, 10, 2);
        return;
    case B::Header:
        Sheet(p, SheetBox);
        Box(p, QRectF(5, 4.5, 14, 4), Sky, {});
        TextLines(p, 7, 12, 10, 3);
        return;
    case B::Link: {
        p.save();
        // Moving the origin to the middle first makes the turn go around the centre of the
        // picture. The two rings can then be written as level shapes, from -10 to 1 and from -1 to
        // 10, overlapping by 2 units.
        p.translate(12, 12);
        p.rotate(-45);
        p.setPen(Pen(Blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(-10, -3.5, 11, 7), 3.5, 3.5);
        p.setPen(Pen(Navy, 2));
        p.drawRoundedRect(QRectF(-1, -3.5, 11, 7), 3.5, 3.5);
        p.restore();
        return;
    }
    case B::Bookmark: {
        QPainterPath ribbon;
        ribbon.moveTo(7, 2.5);
        ribbon.lineTo(17, 2.5);
        ribbon.lineTo(17, 21.5);
        // The point at the middle of the lower edge is 5 units higher than the corners and cuts
        // the notch of the ribbon.
        ribbon.lineTo(12, 16.5);
        ribbon.lineTo(7, 21.5);
        ribbon.closeSubpath();
        p.setPen(Pen(Red.darker(130), 1));
        p.setBrush(Scarlet);
        p.drawPath(ribbon);
        return;
    }
    case B::Field:
        Glyphs(p, QStringLiteral("{"), QRectF(2, 3, 5, 18), Edge, false);
        Glyphs(p, QStringLiteral("}"), QRectF(17, 3, 5, 18), Edge, false);
        Box(p, QRectF(8, 9.5, 8, 5), Light, {});
        Line(p, {9, 12}, {15, 12}, Blue, 1.5);
        return;
    case B::Index:
        BookShape(p, QRectF(3.5, 2.5, 14, 19), Blue);
        // Four tabs stick out at the right edge of the book. They start 4.3 units apart, from y 4
        // to 16.9, and the last ends at 19.9, above the book's lower edge at 21.5.
        for (int i = 0; i < 4; ++i)
            Box(p, QRectF(17.5, 4 + i * 4.3, 3, 3), i % 2 ? Orange : Lime, {});
        return;
    case B::Toc:
        for (int i = 0; i < 4; ++i) {
            const qreal y = 4.5 + i * 5;
            // Odd rows are indented by 2.5 units and grey, as entries of a lower level. The dotted
            // leader starts 1 unit after the title and ends at 18, whatever the indent, so the
            // page numbers stand in one column.
            const qreal indent = i % 2 ? 5 : 2.5;
            Line(p, {indent, y}, {indent + 7, y}, i % 2 ? Grey : Ink, 1.5);
            QPen dots(Grey, 1, Qt::DotLine);
            p.setPen(dots);
            p.drawLine(QPointF(indent + 8, y), QPointF(18, y));
            Line(p, {19.5, y}, {21.5, y}, Blue, 1.5);
        }
        return;
    case B::Picture:
        PictureShape(p, QRectF(2.5, 4.5, 19, 15));
        return;
    case B::Quotes:
        Glyphs(p, QString::fromUtf8("\u2018\u2019"), QRectF(4, 5, 16, 10), Ink, true, false, true);
        return;
    case B::QuotesDouble:
        Glyphs(p, QString::fromUtf8("\u201C\u201D"), QRectF(2, 5, 20, 10), Ink, true, false, true);
        return;
    case B::QuotesFrench:
        Glyphs(p, QString::fromUtf8("\u00AB\u00BB"), QRectF(2, 7, 20, 10), Ink, true);
        return;
    case B::QuotesGerman:
        Glyphs(p, QString::fromUtf8("\u201E\u201C"), QRectF(2, 5, 20, 14), Ink, true, false, true);
        return;
    case B::Dash:
        // The pictures of dashes and spaces differ in the width of the gap between the blocks. The
        // long dash has 14 units, the short one below has 8.
        Blocks(p, 12, 5, 19);
        Line(p, {6.5, 12}, {17.5, 12}, Blue, 2.2);
        return;
    case B::ShortDash:
        Blocks(p, 12, 8, 16);
        Line(p, {9.5, 12}, {14.5, 12}, Blue, 2.2);
        return;
    case B::Space:
        Blocks(p, 10, 5, 19);
        // The mark keeps 1.5 units off both blocks. The three spaces get gaps of 14, 10 and 6
        // units, so their order of width shows at a glance.
        Spacer(p, 6.5, 17.5);
        return;
    case B::EnSpace:
        Blocks(p, 10, 7, 17);
        Spacer(p, 8.5, 15.5);
        return;
    case B::QuarterSpace:
        Blocks(p, 10, 9, 15);
        Spacer(p, 10.5, 13.5);
        return;
    case B::NbSpace:
        Blocks(p, 12, 7, 17);
        p.setPen(Pen(Blue, 1.5));
        p.setBrush(Qt::NoBrush);
        // A small ring in the gap is the sign word processors commonly show for a no-break space.
        p.drawEllipse(QPointF(12, 9), 2, 2);
        return;
    case B::NbHyphen:
        Blocks(p, 12, 7, 17);
        Line(p, {9.5, 12}, {14.5, 12}, Blue, 2);
        // The thin second line above the hyphen sets this picture apart from the short dash.
        Line(p, {9.5, 9}, {14.5, 9}, Blue, 1);
        return;
    case B::OptHyphen: {
        Blocks(p, 12, 7, 17);
        QPainterPath hook;
        // A line with a short hook down at its right end, the usual sign for an optional hyphen.
        hook.moveTo(9, 11);
        hook.lineTo(15, 11);
        hook.lineTo(15, 14);
        p.setPen(Pen(Blue, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        return;
    }
    case B::Ellipsis:
        // Three dots at x 5.5, 12 and 18.5, centred in the box.
        for (int i = 0; i < 3; ++i)
            Disc(p, {5.5 + i * 6.5, 16}, 2, Ink);
        return;
    case B::Tab:
        // The arrow stops at 19, so its tip stays clear of the bar at 21, which it would otherwise
        // run into.
        Arrow(p, {3, 12}, {19, 12}, Blue, 2, 4.5);
        Line(p, {21, 6}, {21, 18}, Blue, 2);
        return;
    case B::Clock:
        ClockShape(p, {12, 12}, 9);
        return;
    case B::Move:
    case B::Hand:
        // The four arrows start at one point, and the disc drawn last covers the place where their
        // shafts meet.
        Arrow(p, {12, 12}, {12, 2.5}, Edge, 1.6);
        Arrow(p, {12, 12}, {12, 21.5}, Edge, 1.6);
        Arrow(p, {12, 12}, {2.5, 12}, Edge, 1.6);
        Arrow(p, {12, 12}, {21.5, 12}, Edge, 1.6);
        Disc(p, {12, 12}, 2.5, Orange);
        return;
    case B::Magnifier:
        Lens(p, {10, 10}, 6.5);
        return;
    case B::Brush: {
        p.save();
        p.translate(12, 12);
        // The brush is written upright around the origin and then turned. Positive angles turn
        // clockwise on screen, so the handle goes to the upper right and the bristles to the lower
        // left.
        p.rotate(40);
        Box(p, QRectF(-1.6, -11, 3.2, 10), Brown, Brown.darker(130));
        Box(p, QRectF(-2.2, -2, 4.4, 3), Silver, Edge);
        QPainterPath bristles;
        bristles.moveTo(-3, 1);
        bristles.lineTo(3, 1);
        bristles.lineTo(2.5, 8);
        bristles.quadTo(0, 10.5, -2.5, 8);
        bristles.closeSubpath();
        p.setPen(Pen(Orange.darker(130), 0.8));
        p.setBrush(Yellow);
        p.drawPath(bristles);
        p.restore();
        return;
    }
    case B::Highlighter: {
        // The bottom band stays free: the button shows the current colour there.
        p.save();
        // The centre is at y 9 instead of 12 to keep the lower band free. After the turn by 45
        // degrees the tip at (0.6, 7) lands near (7.5, 14.4), and the top corner of the pen near y
        // 0.9.
        p.translate(12, 9);
        p.rotate(45);
        Box(p, QRectF(-2.5, -9, 5, 10), Edge, Ink);
        Box(p, QRectF(-2.5, 1, 5, 2.5), Silver, Edge);
        Triangle(p, {-2, 3.5}, {2, 3.5}, {0.6, 7}, Yellow.darker(120));
        p.restore();
        return;
    }
    case B::FontColor:
        // Ends at y 16.5 and leaves the band below it empty, like the highlighter.
        Letters(p, QStringLiteral("A"), QRectF(5, 1.5, 14, 15));
        return;
    case B::FontA:
        Letters(p, QStringLiteral("A"), QRectF(2, 3, 12, 17));
        Letters(p, QStringLiteral("a"), QRectF(13.5, 10, 8, 10), Blue);
        return;
    case B::Case:
        Letters(p, QStringLiteral("Aa"), QRectF(1.5, 4, 21, 16));
        return;
    case B::CaseSentence:
        Letters(p, QStringLiteral("Ab."), QRectF(1.5, 5, 21, 14));
        return;
    case B::CaseTitle:
        Letters(p, QStringLiteral("Ab"), QRectF(1.5, 3, 21, 12));
        Line(p, {2, 19}, {22, 19}, Blue, 1.5);
        return;
    case B::Superscript:
        // The small digit sits at the top right and the letter is moved down; the subscript
        // picture below swaps the two heights.
        Letters(p, QStringLiteral("x"), QRectF(2, 8, 12, 13), Ink, false);
        Glyphs(p, QStringLiteral("2"), QRectF(15, 2, 7, 9), Blue);
        return;
    case B::Subscript:
        Letters(p, QStringLiteral("x"), QRectF(2, 3, 12, 13), Ink, false);
        Glyphs(p, QStringLiteral("2"), QRectF(15, 13, 7, 9), Blue);
        return;
    case B::SmallCaps:
        Letters(p, QStringLiteral("A"), QRectF(1.5, 3, 11, 17));
        // The second capital has the same foot as the first, at y 20, but is only 10 units high.
        Letters(p, QStringLiteral("A"), QRectF(13, 10, 9, 10), Blue);
        return;
    case B::AllCaps:
        Letters(p, QStringLiteral("AB"), QRectF(1.5, 4, 21, 15));
        return;
    case B::Grow:
    case B::GrowStep:
        Letters(p, QStringLiteral("A"), QRectF(1.5, 5, 14, 17));
        // The step variant differs in nothing but the colour of the triangle, green instead of
        // blue. The same holds for the two shrinking pictures.
        Triangle(p, {15.5, 9}, {22.5, 9}, {19, 3.5}, base == B::Grow ? Blue : Green);
        return;
    case B::Shrink:
    case B::ShrinkStep:
        Letters(p, QStringLiteral("A"), QRectF(1.5, 8, 11, 14));
        // The triangle points down here, and the letter has a lower box than in the growing
        // picture, 14 units instead of 17.
        Triangle(p, {15.5, 3.5}, {22.5, 3.5}, {19, 9}, base == B::Shrink ? Blue : Green);
        return;
    case B::Spread:
        Letters(p, QStringLiteral("A"), QRectF(7, 2, 10, 12));
        // Two arrows leave one point and look like a single double-headed arrow, since the helper
        // draws one head per call. The condensing picture points them inwards and leaves a gap of
        // 3 units between the tips.
        Arrow(p, {12, 18}, {2, 18}, Blue, 1.5);
        Arrow(p, {12, 18}, {22, 18}, Blue, 1.5);
        return;
    case B::Condense:
        Letters(p, QStringLiteral("A"), QRectF(7, 2, 10, 12));
        Arrow(p, {2, 18}, {10.5, 18}, Blue, 1.5);
        Arrow(p, {22, 18}, {13.5, 18}, Blue, 1.5);
        return;
    case B::Shadow:
        // The grey copy is drawn first and 2 units to the right and down; the dark letter then
        // covers most of it.
        Letters(p, QStringLiteral("A"), QRectF(5, 4, 15, 18), Silver);
        Letters(p, QStringLiteral("A"), QRectF(3, 2, 15, 18));
        return;
    case B::RaiseText:
        Letters(p, QStringLiteral("A"), QRectF(2, 1.5, 12, 13));
        // The grey line stands for the normal baseline: the letter is above it here and below it
        // in the lowering picture.
        Line(p, {2, 19}, {14, 19}, Grey, 1.2);
        Arrow(p, {19, 20}, {19, 4}, Blue, 1.6);
        return;
    case B::LowerText:
        Letters(p, QStringLiteral("A"), QRectF(2, 9.5, 12, 13));
        Line(p, {2, 5}, {14, 5}, Grey, 1.2);
        Arrow(p, {19, 4}, {19, 20}, Blue, 1.6);
        return;
    case B::Scale:
        Letters(p, QStringLiteral("A"), QRectF(2, 7, 9, 13));
        // The same letter in a wider and higher box. Glyphs keeps its proportions, so this one
        // grows evenly rather than being stretched.
        Letters(p, QStringLiteral("A"), QRectF(11, 2, 11, 18), Blue);
        return;
    case B::DoubleStrike:
        Letters(p, QStringLiteral("ab"), QRectF(2, 4, 20, 16));
        // Both strokes come after the letters, so they run over them.
        Line(p, {1, 10.5}, {23, 10.5}, Red, 1.3);
        Line(p, {1, 14}, {23, 14}, Red, 1.3);
        return;
    case B::Underline:
        UnderlineBase(p);
        Line(p, {4, 19.5}, {20, 19.5}, Ink, 2);
        return;
    case B::UnderlineWord:
        Letters(p, QStringLiteral("a b"), QRectF(2, 3, 20, 12));
        // The stroke is broken between the two letters, where the space is; a plain underline
        // would run through.
        Line(p, {2, 19.5}, {9, 19.5}, Ink, 2);
        Line(p, {15, 19.5}, {22, 19.5}, Ink, 2);
        return;
    case B::UnderlineDouble:
        UnderlineBase(p);
        Line(p, {4, 18}, {20, 18}, Ink, 1.3);
        Line(p, {4, 21}, {20, 21}, Ink, 1.3);
        return;
    case B::UnderlineDotted: {
        UnderlineBase(p);
        // Gives six dots, at x 4, 7, 10, 13, 16 and 19. The steps are whole numbers, so the
        // comparison is not disturbed by rounding.
        for (qreal x = 4; x <= 20; x += 3)
            Disc(p, {x, 19.5}, 1, Ink);
        return;
    }
    case B::UnderlineDash:
    case B::UnderlineLongDash: {
        UnderlineBase(p);
        const qreal dash = base == B::UnderlineDash ? 3 : 6;
        // A dash is drawn only if it fits whole before 21.5. Length 3 gives four dashes, starting
        // at 3, 8, 13 and 18; length 6 gives two, at 3 and 11, as a third would end at 25.
        for (qreal x = 3; x + dash <= 21.5; x += dash + 2)
            Line(p, {x, 19.5}, {x + dash, 19.5}, Ink, 2);
        return;
    }
    case B::UnderlineDashDot:
        UnderlineBase(p);
        Line(p, {3, 19.5}, {8, 19.5}, Ink, 2);
        Disc(p, {11, 19.5}, 1, Ink);
        Line(p, {14, 19.5}, {19, 19.5}, Ink, 2);
        Disc(p, {21.5, 19.5}, 1, Ink);
        return;
    case B::UnderlineWave:
        UnderlineBase(p);
        // The range from 3 to 21 is 18 units, which is exactly six periods of the wave. The double
        // and heavy variants use the same range.
        Wave(p, 19.5, 3, 21, Ink, 1.2);
        return;
    case B::UnderlineDoubleWave:
        UnderlineBase(p);
        // The two waves are thinner than the single one and 3.5 units apart, so they do not run
        // together.
        Wave(p, 18, 3, 21, Ink, 1);
        Wave(p, 21.5, 3, 21, Ink, 1);
        return;
    case B::UnderlineHeavyWave:
        UnderlineBase(p);
        Wave(p, 19.5, 3, 21, Ink, 2.2);
        return;
    case B::UnderlineColor:
        UnderlineBase(p);
        // Three strokes joined end to end, in red, green and blue, form one coloured line.
        Line(p, {4, 17.5}, {10, 17.5}, Red, 2.5);
        Line(p, {10, 17.5}, {15, 17.5}, Green, 2.5);
        Line(p, {15, 17.5}, {20, 17.5}, Blue, 2.5);
        return;
    case B::LineSpacing1:
    case B::LineSpacing15:
    case B::LineSpacing2: {
        const qreal step = base == B::LineSpacing1 ? 3.5 : base == B::LineSpacing15 ? 5 : 7;
        // Fewer lines at wider steps keep the block within the box: 5 lines at 3.5 end at y 18, 4
        // at 5 end at 19 and 3 at 7 end at 18 again. Change a step only together with its count.
        const int count = base == B::LineSpacing2 ? 3 : base == B::LineSpacing15 ? 4 : 5;
        TextLines(p, 9, 4, 12, count, step);
        Arrow(p, {4.5, 12}, {4.5, 2.5}, Blue, 1.3, 2.6);
        Arrow(p, {4.5, 12}, {4.5, 21.5}, Blue, 1.3, 2.6);
        return;
    }
    case B::SpaceBeforeAfter:
        TextLines(p, 3, 2.5, 18, 1);
        // The middle pair is the paragraph meant; the single lines at the top and bottom are its
        // neighbours, and the arrows lie in the spaces between.
        TextLines(p, 3, 10, 18, 2, 3);
        TextLines(p, 3, 21.5, 18, 1);
        Arrow(p, {12, 7.5}, {12, 4.5}, Blue, 1.2, 2.2);
        Arrow(p, {12, 16}, {12, 19.5}, Blue, 1.2, 2.2);
        return;
    case B::SpaceBefore:
        TextLines(p, 3, 3, 18, 1);
        Arrow(p, {6, 6}, {6, 12}, Blue, 2, 3.2);
        // The indented block is the paragraph, and the arrow fills the space above it. The next
        // picture is the mirror image, with the space below.
        TextLines(p, 9, 14, 12, 3, 3);
        return;
    case B::SpaceAfter:
        TextLines(p, 9, 3, 12, 3, 3);
        Arrow(p, {6, 12}, {6, 18}, Blue, 2, 3.2);
        TextLines(p, 3, 21, 18, 1);
        return;
    case B::FirstIndent:
        // The first line starts at 10 and the following ones at 3. The hanging indent reverses
        // this: the first line at 3, the rest at 10.
        Line(p, {10, 4}, {21, 4}, Grey, 1.5);
        TextLines(p, 3, 8.5, 18, 4, 4.2);
        return;
    case B::HangingIndent:
        Line(p, {3, 4}, {21, 4}, Grey, 1.5);
        TextLines(p, 10, 8.5, 11, 4, 4.2);
        return;
    case B::KeepNext:
        TextLines(p, 6, 4, 15, 2, 3);
        TextLines(p, 6, 15, 15, 2, 3);
        // The bracket spans two separate blocks, joined by the thin blue line; in the next picture
        // it holds one unbroken paragraph of six lines.
        Bracket(p, 3, 3, 19, Blue);
        Line(p, {6, 11.5}, {21, 11.5}, Blue, 1);
        return;
    case B::KeepTogether:
        TextLines(p, 6, 4, 15, 6, 3);
        Bracket(p, 3, 3, 20, Blue);
        return;
    case B::BreakBefore:
        TextLines(p, 3, 4, 18, 1);
        // The dashed break lies directly above the paragraph, with the last line of the preceding
        // text on the other side of it.
        Dashed(p, {2, 8.5}, {22, 8.5}, Blue, 1.4);
        TextLines(p, 3, 13, 18, 3, 3.5);
        return;
    case B::Widow:
        TextLines(p, 3, 4, 18, 3, 3);
        Dashed(p, {2, 13}, {22, 13}, Blue, 1.2);
        Line(p, {3, 17}, {21, 17}, Grey, 1.3);
        // The red line is the last of its paragraph and short.
        Line(p, {3, 20.5}, {12, 20.5}, Red, 1.6);
        return;
    case B::NoSpaceSameStyle:
        TextLines(p, 3, 4, 18, 2, 3);
        TextLines(p, 3, 11, 18, 2, 3);
        TextLines(p, 3, 18, 18, 2, 3);
        // The red lines run through the two gaps between the three blocks.
        Line(p, {2, 8.5}, {22, 8.5}, Red, 1);
        Line(p, {2, 15.5}, {22, 15.5}, Red, 1);
        return;
    case B::Tabs:
        Box(p, QRectF(1.5, 6.5, 21, 6), Butter, Edge);
        // The counter is an int, and braces do not allow a narrowing conversion to floating point,
        // hence the explicit qreal.
        for (int x = 4; x < 22; x += 3)
            Line(p, {qreal(x), 6.5}, {qreal(x), 9}, Edge, 0.8);
        Line(p, {10, 14}, {10, 19}, Ink, 1.8);
        Line(p, {10, 19}, {14, 19}, Ink, 1.8);
        Arrow(p, {2, 17}, {8, 17}, Blue, 1.2, 2.4);
        return;
    case B::Ruler:
        Box(p, QRectF(1.5, 7.5, 21, 9), Butter, Edge);
        // Marks fall at 4, 7, 10, 13, 16 and 19. As the step is odd, even and odd positions
        // alternate, which gives long marks down to 12 and short ones down to 10 in turn. The
        // upright ruler does the same with y.
        for (int x = 4; x < 22; x += 3)
            Line(p, {qreal(x), 7.5}, {qreal(x), x % 2 ? 10.0 : 12.0}, Edge, 0.8);
        return;
    case B::VRuler:
        Box(p, QRectF(7.5, 1.5, 9, 21), Butter, Edge);
        for (int y = 4; y < 22; y += 3)
            Line(p, {7.5, qreal(y)}, {y % 2 ? 10.0 : 12.0, qreal(y)}, Edge, 0.8);
        return;
    case B::ScrollH:
        Window(p, QRectF(2.5, 3.5, 19, 17));
        // The light track lies inside the window's frame, and the blue thumb on it is shorter, so
        // that it reads as movable.
        Box(p, QRectF(3, 16, 18, 4), Light, {});
        Box(p, QRectF(7, 16.5, 7, 3), Sky, Blue);
        return;
    case B::ScrollV:
        Window(p, QRectF(2.5, 3.5, 19, 17));
        Box(p, QRectF(17, 7.5, 4, 12.5), Light, {});
        Box(p, QRectF(17.5, 9, 3, 6), Sky, Blue);
        return;
    case B::StatusBar:
        Window(p, QRectF(2.5, 3.5, 19, 17));
        // The strip runs along the lower edge of the window; the two strokes on it stand for its
        // fields.
        Box(p, QRectF(3, 16.5, 18, 3.5), Light, {});
        Line(p, {5, 18.2}, {10, 18.2}, Edge, 1);
        Line(p, {13, 18.2}, {16, 18.2}, Edge, 1);
        return;
    case B::Toolbars:
        Toolbar(p);
        return;
    case B::Window:
        Window(p, QRectF(2.5, 3.5, 19, 17));
        return;
    case B::Cascade:
        // Drawn from the back to the front; each window covers the lower right part of the one
        // before.
        Window(p, QRectF(1.5, 1.5, 13, 11));
        Window(p, QRectF(5, 6, 13, 11));
        Window(p, QRectF(8.5, 10.5, 13, 11));
        return;
    case B::TileH:
        Window(p, QRectF(2.5, 2.5, 19, 9));
        Window(p, QRectF(2.5, 12.5, 19, 9));
        return;
    case B::TileV:
        Window(p, QRectF(1.5, 3.5, 10, 17));
        Window(p, QRectF(12.5, 3.5, 10, 17));
        return;
    case B::SideBySide:
        // The left title is orange and the right one blue, so the two documents can be told apart.
        Window(p, QRectF(1.5, 3.5, 10, 17), Orange);
        Window(p, QRectF(12.5, 3.5, 10, 17));
        TextLines(p, 3.5, 10, 6, 3, 3);
        TextLines(p, 14.5, 10, 6, 3, 3);
        return;
    case B::Minimize:
        Window(p, QRectF(2.5, 2.5, 19, 12));
        // Two small boxes below the window stand for minimized ones, and the arrow runs from the
        // window towards them.
        Box(p, QRectF(2.5, 18.5, 8, 3), Sky, Edge);
        Box(p, QRectF(12.5, 18.5, 8, 3), Sky, Edge);
        Arrow(p, {12, 8}, {12, 16}, Ink, 1.4, 2.6);
        return;
    case B::Spotlight:
        Sheet(p, SheetBox);
        // Three bands of 6 units cover the sheet from y 3 to 21. The outer two are black at an
        // opacity of 60 out of 255 and only dim it; the middle one is solid yellow.
        Box(p, QRectF(5, 3, 14, 6), QColor(0, 0, 0, 60), {});
        Box(p, QRectF(5, 15, 14, 6), QColor(0, 0, 0, 60), {});
        Box(p, QRectF(5, 9, 14, 6), QColor(255, 240, 150), {});
        Line(p, {7, 12}, {17, 12}, Ink, 1.4);
        return;
    case B::Eye: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // The control points lie 10 units off the axis, and a curve of this kind rises to half of
        // that, so the lids are at y 7 and 17. The iris of radius 4 fits between them.
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.setPen(Pen(Ink, 1.4));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        Disc(p, {12, 12}, 4, Blue);
        Disc(p, {12, 12}, 1.8, Ink);
        return;
    }
    case B::Clipboard:
        Clip(p, QRectF(4.5, 3.5, 15, 18));
        TextLines(p, 8, 10, 8, 3, 3);
        return;
    case B::Hyphenate:
        TextLines(p, 3, 5, 18, 1);
        Line(p, {3, 11}, {15, 11}, Grey, 1.3);
        // The short blue stroke at the end of the line is the hyphen, set off from the grey text
        // by a gap.
        Line(p, {17, 11}, {21, 11}, Blue, 2);
        TextLines(p, 3, 17, 18, 1);
        TextLines(p, 3, 21, 9, 1);
        return;
    case B::WordCount:
        Sheet(p, SheetBox);
        // Four strokes at x 7.5, 10, 12.5 and 15 and a red one across them make a tally of five.
        for (int i = 0; i < 4; ++i)
            Line(p, {7.5 + i * 2.5, 8}, {7.5 + i * 2.5, 17}, Blue, 1.3);
        Line(p, {6, 15}, {16.5, 9.5}, Red, 1.3);
        return;
    case B::Overused:
        for (int i = 0; i < 4; ++i) {
            const qreal y = 4.5 + i * 5;
            Line(p, {3, y}, {21, y}, Grey, 1.4);
            // A red mark over each line, alternately at 6 and 12, stands for the same word turning
            // up again and again.
            Box(p, QRectF(i % 2 ? 12 : 6, y - 1.5, 5, 3), Scarlet, {});
        }
        return;
    case B::StyleCard:
        Box(p, QRectF(5.5, 2.5, 15, 14), Light, Grey);
        Box(p, QRectF(3.5, 6.5, 15, 15), Qt::white, Edge);
        Glyphs(p, QString(QChar(0x00B6)), QRectF(6.5, 8.5, 9, 11), Blue);
        return;
    case B::CellMerge:
        Grid(p, TableBox, 3, 1, QColor());
        // The grid has one column, and this pale line in its middle row is what remains of the
        // removed border. The row reaches from 9.5 to 14.5, a third of the box.
        Line(p, {12, 9.5}, {12, 14.5}, Light, 1);
        Arrow(p, {4, 12}, {10, 12}, Blue, 1.4, 2.6);
        Arrow(p, {20, 12}, {14, 12}, Blue, 1.4, 2.6);
        return;
    case B::CellSplit:
        Grid(p, TableBox, 3, 2, QColor());
        // The arrows start just beside the new border at x 12 and point away from it; in the
        // merging picture they point towards it.
        Arrow(p, {11, 12}, {4.5, 12}, Blue, 1.4, 2.6);
        Arrow(p, {13, 12}, {19.5, 12}, Blue, 1.4, 2.6);
        return;
    case B::TableSplit:
        Grid(p, QRectF(2.5, 2.5, 19, 7), 2, 3, Sky);
        // The lower part has no coloured head, which shows it as the rest of the upper table.
        Grid(p, QRectF(2.5, 14.5, 19, 7), 2, 3, QColor());
        Dashed(p, {1, 12}, {23, 12}, Blue, 1.3);
        return;
    case B::Gridlines: {
        QPen pen(Blue, 1, Qt::DashLine);
        // Setting a pattern replaces the standard dashes of the pen's style.
        pen.setDashPattern({1.5, 1.5});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(TableBox);
        for (int i = 1; i < 3; ++i) {
            // The numbers repeat the table box, 19 wide and 15 high from (2.5, 4.5): thirds give x
            // 8.83 and 15.17 and y 9.5 and 14.5.
            p.drawLine(QPointF(2.5 + 19.0 * i / 3, 4.5), QPointF(2.5 + 19.0 * i / 3, 19.5));
            p.drawLine(QPointF(2.5, 4.5 + 15.0 * i / 3), QPointF(21.5, 4.5 + 15.0 * i / 3));
        }
        return;
    }
    case B::Shading:
        Grid(p, TableBox, 3, 3, QColor());
        // The two coloured cells are the middle one and the lower right one of a 3 x 3 grid. A
        // column is 19 / 3 = 6.33 wide, so the second starts at 8.83 and the third at 15.17.
        Box(p, QRectF(8.83, 9.5, 6.33, 5), Orange, Edge);
        Box(p, QRectF(15.17, 14.5, 6.33, 5), Tan, Edge);
        return;
    case B::HeaderRow:
        Grid(p, TableBox, 4, 3, Orange);
        Arrow(p, {22.5, 6}, {22.5, 17}, Blue, 1.2, 2.4);
        return;
    case B::CellAlign:
        Box(p, QRectF(2.5, 2.5, 19, 19), Qt::white, Edge);
        // Nine dots for the nine positions in a cell. The middle one lies at 6.5 + 5.5 = 12, the
        // centre of the box, and is larger and blue.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                Disc(p, {6.5 + k * 5.5, 6.5 + i * 5.5}, i == 1 && k == 1 ? 2 : 1.2,
                     i == 1 && k == 1 ? Blue : Grey);
        return;
    case B::DistributeRows:
        // The table is moved to the right to make room for the double arrow, which is put together
        // from two arrows that start at its middle. The column variant has it above.
        Grid(p, QRectF(6.5, 2.5, 15, 19), 3, 2, QColor());
        Arrow(p, {3, 12}, {3, 2.5}, Blue, 1.2, 2.4);
        Arrow(p, {3, 12}, {3, 21.5}, Blue, 1.2, 2.4);
        return;
    case B::DistributeCols:
        Grid(p, QRectF(2.5, 6.5, 19, 15), 2, 3, QColor());
        Arrow(p, {12, 3}, {2.5, 3}, Blue, 1.2, 2.4);
        Arrow(p, {12, 3}, {21.5, 3}, Blue, 1.2, 2.4);
        return;
    case B::TableText:
        Grid(p, QRectF(2.5, 2.5, 10, 9), 2, 2, Sky);
        Arrow(p, {8, 13}, {13, 17}, Blue, 1.3, 2.4);
        // The lines lie lower right of the small table, where the arrow ends.
        TextLines(p, 14, 15, 8, 3, 3);
        return;
    case B::Envelope:
        Envelope(p, QRectF(2.5, 5.5, 19, 13));
        return;
    case B::Book:
        BookShape(p, QRectF(4.5, 2.5, 15, 19), Navy);
        return;
    case B::Globe:
        GlobeShape(p, {12, 12}, 9.5);
        return;
    case B::Zip:
        Box(p, QRectF(4.5, 4.5, 15, 15), Tan, Brown);
        for (qreal y = 5.5; y < 19; y += 2)
            Line(p, {11, y}, {13, y}, Ink, 1);
        return;
    case B::Project:
        Box(p, QRectF(2.5, 6.5, 19, 14), Tan, Brown);
        // The small box on the upper edge makes the large one a folder; the sheets follow
        // afterwards so that they lie on it.
        Box(p, QRectF(2.5, 4.5, 8, 3), Tan, Brown);
        Sheet(p, QRectF(6, 9, 7, 9));
        Sheet(p, QRectF(12, 9, 7, 9));
        return;
    case B::Selection:
        TextLines(p, 3, 5, 18, 5, 3.5);
        // Covers the third and fourth of the five lines, at y 12 and 15.5. Those two are then
        // drawn again in the dark colour.
        Selected(p, QRectF(2, 11, 20, 5));
        TextLines(p, 3, 12, 18, 2, 3.5, Ink);
        return;
    case B::SelectWord:
        TextLines(p, 3, 8, 18, 3, 4);
        Selected(p, QRectF(8, 10, 8, 4));
        // The word is drawn again over the highlight, which has hidden that part of the middle
        // line.
        Line(p, {8.5, 12}, {15.5, 12}, Ink, 1.5);
        return;
    case B::SelectLine:
        TextLines(p, 3, 5, 18, 4, 4.5);
        Selected(p, QRectF(2, 7.5, 20, 4));
        Line(p, {3, 9.5}, {21, 9.5}, Ink, 1.5);
        return;
    case B::SelectSentence:
        TextLines(p, 3, 5, 18, 4, 4.5);
        // The highlight runs from the middle of one line into the next, as a sentence does, and so
        // takes two boxes.
        Selected(p, QRectF(10, 7.5, 12, 4));
        Selected(p, QRectF(2, 12, 11, 4));
        Line(p, {10.5, 9.5}, {21, 9.5}, Ink, 1.5);
        Line(p, {3, 14}, {12, 14}, Ink, 1.5);
        return;
    case B::SelectParagraph:
        // The highlight comes first here, as nothing lies below it, and the text follows once. The
        // single line further down is outside the selection.
        Selected(p, QRectF(2, 2.5, 20, 12));
        TextLines(p, 3, 4.5, 18, 3, 3.5, Ink);
        TextLines(p, 3, 19, 18, 1);
        Glyphs(p, QString(QChar(0x00B6)), QRectF(16, 10, 5, 5.5), Blue);
        return;
    case B::SelectPage:
        Sheet(p, SheetBox);
        Selected(p, QRectF(6, 6, 12, 14));
        TextLines(p, 7, 8, 10, 4);
        return;
    case B::SelectSection:
        Selected(p, QRectF(2, 2, 20, 13));
        TextLines(p, 3, 5, 18, 3, 3.5, Ink);
        Dashed(p, {2, 17}, {22, 17}, Blue, 1.2);
        Dashed(p, {2, 20}, {22, 20}, Blue, 1.2);
        return;
    case B::InvertSelection:
        // The upper and lower parts are selected and the middle is not.
        Selected(p, QRectF(2, 2.5, 20, 6));
        Selected(p, QRectF(2, 15.5, 20, 6));
        TextLines(p, 3, 5.5, 18, 1, 3, Ink);
        TextLines(p, 3, 12, 18, 1, 3);
        TextLines(p, 3, 18.5, 18, 1, 3, Ink);
        return;
    case B::Join:
        TextLines(p, 3, 4, 18, 1);
        Line(p, {3, 8}, {10, 8}, Grey, 1.3);
        Glyphs(p, QString(QChar(0x00B6)), QRectF(11, 5.5, 4, 5), Red);
        // The red stroke crosses out the paragraph mark, which is what joins the two paragraphs.
        Line(p, {9, 4.5}, {17, 11.5}, Red, 1.2);
        TextLines(p, 3, 16, 18, 2, 4);
        return;
    case B::SplitPara:
        TextLines(p, 3, 4, 18, 2, 4);
        // The mark ends the upper paragraph, and the dashed line shows where the text is divided.
        Glyphs(p, QString(QChar(0x00B6)), QRectF(16, 6, 5, 6), Blue);
        Dashed(p, {2, 14}, {22, 14}, Blue, 1);
        TextLines(p, 3, 18, 18, 2, 3.5);
        return;
    case B::MoveUp:
        TextLines(p, 8, 4, 13, 2, 3);
        // The moved block is highlighted and the arrow runs its way. The picture for moving down
        // has the two blocks in reverse order.
        Selected(p, QRectF(7, 13, 15, 7));
        TextLines(p, 8, 15, 13, 2, 3, Ink);
        Arrow(p, {3.5, 20}, {3.5, 4}, Blue, 1.5);
        return;
    case B::MoveDown:
        Selected(p, QRectF(7, 3, 15, 7));
        TextLines(p, 8, 5, 13, 2, 3, Ink);
        TextLines(p, 8, 16, 13, 2, 3);
        Arrow(p, {3.5, 4}, {3.5, 20}, Blue, 1.5);
        return;
    case B::Keyboard:
        Box(p, QRectF(1.5, 6.5, 21, 12), Pale, Edge);
        // Two rows of five keys, 3.8 apart: the last one ends at 3 + 4 * 3.8 + 2.8 = 21, inside
        // the case, which ends at 22.5. The wide key below is the space bar.
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 5; ++k)
                Box(p, QRectF(3 + k * 3.8, 8 + row * 3.5, 2.8, 2.5), Qt::white, Grey, 0.6);
        Box(p, QRectF(6, 15, 12, 2), Qt::white, Grey, 0.6);
        return;
    case B::Overwrite:
        TextLines(p, 3, 8, 18, 1);
        // The solid block covers a part of the line, like the cursor of an editor that types over
        // text.
        Box(p, QRectF(10, 4.5, 4, 7), Blue, {});
        TextLines(p, 3, 15, 18, 2, 4);
        return;
    case B::Speech: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2.5, 3.5, 19, 13), 4, 4);
        QPainterPath tail;
        // The tail starts at y 16, half a unit above the lower edge of the bubble. United into one
        // outline, the two then have no line between them; if they only touched, a seam could
        // show.
        tail.moveTo(7, 16);
        tail.lineTo(6, 21.5);
        tail.lineTo(12, 16);
        p.setPen(Pen(Blue, 1.2));
        p.setBrush(Qt::white);
        p.drawPath(bubble.united(tail));
        TextLines(p, 6, 8, 12, 2, 4, Grey);
        return;
    }
    case B::Panel:
        Window(p, QRectF(2.5, 3.5, 19, 17));
        // The light area at the left, below the title bar, is the panel, and its short blue lines
        // are the entries.
        Box(p, QRectF(3, 7.5, 7, 12.5), Light, {});
        TextLines(p, 4, 10, 4.5, 3, 3, Blue, 1);
        return;
    case B::Separator:
        Line(p, {12, 2}, {12, 22}, Silver, 1.5);
        return;
    case B::ArrowLeft:
        // The triangle points to the left; the three after it are the same shape turned. They are
        // also drawn where a theme has no arrow for undo or redo.
        Triangle(p, {7, 12}, {16, 5}, {16, 19}, Ink);
        return;
    case B::ArrowRight:
        Triangle(p, {17, 12}, {8, 5}, {8, 19}, Ink);
        return;
    case B::ArrowUp:
        Triangle(p, {12, 7}, {5, 16}, {19, 16}, Ink);
        return;
    case B::ArrowDown:
        Triangle(p, {12, 17}, {5, 8}, {19, 8}, Ink);
        return;
    case B::DropArrow:
        // Smaller and flatter than the other arrows, 8 units wide and 4 high, as it stands beside
        // a button's picture.
        Triangle(p, {8, 10.5}, {16, 10.5}, {12, 14.5}, Ink);
        return;
    case B::Calculator:
        Box(p, QRectF(5.5, 2.5, 13, 19), Silver, Edge);
        Box(p, QRectF(7, 4, 10, 4), QColor(220, 240, 200), Edge);
        // Three rows of three keys follow the display, with steps of 3.5 across and 3.6 down.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                Box(p, QRectF(7 + k * 3.5, 10 + r * 3.6, 2.6, 2.6), Qt::white, Grey, 0.6);
        return;
    case B::Gear:
        Gear(p, {12, 12}, 9.5, Edge);
        return;
    case B::ShrinkPages:
        Sheet(p, QRectF(1.5, 2.5, 10, 13));
        Sheet(p, QRectF(12.5, 2.5, 10, 13));
        // The arrows below the two sheets point towards each other.
        Arrow(p, {3, 20}, {10, 20}, Blue, 1.4, 2.6);
        Arrow(p, {21, 20}, {14, 20}, Blue, 1.4, 2.6);
        return;
    case B::Heading:
        Line(p, {3, 4.5}, {17, 4.5}, Navy, 2.5);
        TextLines(p, 3, 10, 18, 4, 3.5);
        return;
    case B::ListLevel:
        Bullet(p, {4, 5}, Blue);
        Line(p, {7.5, 5}, {21, 5}, Grey, 1.5);
        Bullet(p, {10, 12}, Orange, 1.4);
        Line(p, {13, 12}, {21, 12}, Grey, 1.5);
        // Two items of the second level stand under one of the first, whereas the outline picture
        // returns to the first level.
        Bullet(p, {10, 19}, Orange, 1.4);
        Line(p, {13, 19}, {21, 19}, Grey, 1.5);
        return;
    case B::BulletSymbol:
        Box(p, QRectF(2.5, 2.5, 19, 19), Qt::white, Edge);
        Disc(p, {7, 7}, 2, Blue);
        Triangle(p, {15, 4.5}, {15, 9.5}, {19.5, 7}, Orange);
        Box(p, QRectF(5, 15, 4, 4), Green, {});
        Disc(p, {17, 17}, 2, Ink);
        return;
    case B::BulletPicture:
        // Each of the two rows has a tiny landscape in the place of its bullet.
        PictureShape(p, QRectF(2.5, 2.5, 8, 7));
        Line(p, {13, 6}, {21, 6}, Grey, 1.5);
        PictureShape(p, QRectF(2.5, 13.5, 8, 7));
        Line(p, {13, 17}, {21, 17}, Grey, 1.5);
        return;
    case B::NewList:
        NumberList(p);
        // The invalid fill leaves only the green frame, so the digit below stays visible. The
        // frame keeps 1 unit around the first digit's box.
        Box(p, QRectF(1.5, 1.5, 6, 7), QColor(), Green);
        return;
    case B::ResumeList:
        NumberList(p);
        Arrow(p, {22.5, 5}, {22.5, 18}, Green, 1.2, 2.4);
        return;
    case B::ManualList:
        BulletList(p);
        // The stroke is drawn over the lowest bullet of the ordinary list.
        Line(p, {2, 22}, {9, 15}, Orange, 1.8);
        return;
    case B::BulletSize:
        Disc(p, {6, 6}, 1.5, Blue);
        Line(p, {11, 6}, {21, 6}, Grey, 1.5);
        // The rows have the same layout; the bullet's radius grows from 1.5 to 3.5. The next
        // picture does the same with digits.
        Disc(p, {6, 16}, 3.5, Blue);
        Line(p, {11, 16}, {21, 16}, Grey, 1.5);
        return;
    case B::NumberSize:
        Glyphs(p, QStringLiteral("1"), QRectF(3, 3, 3, 5), Blue);
        Line(p, {11, 6}, {21, 6}, Grey, 1.5);
        Glyphs(p, QStringLiteral("2"), QRectF(2, 11, 7, 10), Blue);
        Line(p, {11, 16}, {21, 16}, Grey, 1.5);
        return;
    case B::Number:
        Sheet(p, SheetBox);
        Glyphs(p, QStringLiteral("#"), QRectF(8, 8, 8, 10), Blue);
        return;
    case B::PageCount:
        Sheet(p, QRectF(2.5, 1.5, 12, 16));
        Sheet(p, QRectF(9.5, 6.5, 12, 16));
        // The sign sits on the front sheet of two, while the picture for a single number has one
        // sheet.
        Glyphs(p, QStringLiteral("#"), QRectF(12, 11, 7, 8), Blue);
        return;
    case B::Newspaper:
        Box(p, QRectF(2.5, 3.5, 19, 17), Qt::white, Edge);
        Box(p, QRectF(4.5, 5.5, 7, 6), Sky, {});
        TextLines(p, 13, 6, 6.5, 2, 3);
        TextLines(p, 4.5, 14, 15, 2, 3);
        return;
    case B::Person:
        Disc(p, {12, 7.5}, 4.5, Tan);
        p.setPen(Pen(Brown, 1));
        p.setBrush(Sky);
        p.drawRoundedRect(QRectF(4, 13, 16, 9), 4, 4);
        return;
    case B::Play:
        Box(p, QRectF(2.5, 4.5, 19, 15), Red, Red.darker(130));
        // The triangle is white on red and points right.
        Triangle(p, {10, 8.5}, {10, 15.5}, {16, 12}, Qt::white);
        return;
    }
}

// ---- the signs in the corner ----

// Each sign is drawn in a 12 x 12 box whose origin the caller places.
void DrawEmblem(QPainter& p, E emblem) {
    // The middle of the 12 x 12 box. The round signs have a radius of 5.5 and so keep half a unit
    // free on each side.
    const QPointF c(6, 6);
    switch (emblem) {
    case E::None:
        return;
    case E::Plus:
        Disc(p, c, 5.5, Green);
        Line(p, {6, 2.8}, {6, 9.2}, Qt::white, 2);
        Line(p, {2.8, 6}, {9.2, 6}, Qt::white, 2);
        return;
    case E::Minus:
        Disc(p, c, 5.5, Red);
        Line(p, {2.8, 6}, {9.2, 6}, Qt::white, 2);
        return;
    case E::Cross:
        Disc(p, c, 5.5, Red);
        Line(p, {3.7, 3.7}, {8.3, 8.3}, Qt::white, 1.9);
        Line(p, {8.3, 3.7}, {3.7, 8.3}, Qt::white, 1.9);
        return;
    case E::Check:
        Disc(p, c, 5.5, Green);
        p.setPen(Pen(Qt::white, 1.9));
        p.setBrush(Qt::NoBrush);
        // A pen with round joins draws the tick as one line; with the brush switched off, its
        // inner angle stays open.
        p.drawPolyline(QPolygonF{} << QPointF(3, 6.2) << QPointF(5.2, 8.4) << QPointF(9, 3.8));
        return;
    case E::Up:
    case E::Down:
    case E::Left:
    case E::Right: {
        Disc(p, c, 5.5, Blue);
        const QPointF tip = emblem == E::Up     ? QPointF(6, 2.5)
                            : emblem == E::Down ? QPointF(6, 9.5)
                            : emblem == E::Left ? QPointF(2.5, 6)
                                                : QPointF(9.5, 6);
        // The arrow starts at the tip's mirror image in the centre, so one formula serves all four
        // directions: up has its tip at (6, 2.5) and therefore starts at (6, 9.5).
        Arrow(p, c * 2 - tip, tip, Qt::white, 1.6, 3);
        return;
    }
    case E::Arrows:
        Disc(p, c, 5.5, Blue);
        Arrow(p, c, {2.6, 2.6}, Qt::white, 1.2, 2.4);
        Arrow(p, c, {9.4, 9.4}, Qt::white, 1.2, 2.4);
        return;
    case E::Refresh: {
        Disc(p, c, 5.5, Green);
        p.setPen(Pen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
        // starts at the top and runs three quarters round to three o'clock. The arrowhead sits at
        // its start and points right, so the sign reads as a clockwise turn.
        p.drawArc(QRectF(2.8, 2.8, 6.4, 6.4), 90 * 16, 270 * 16);
        Triangle(p, {6, 1.2}, {6, 4.6}, {8.6, 2.9}, Qt::white);
        return;
    }
    case E::Pen: {
        p.save();
        p.translate(6, 6);
        // Written upright with the point down, then turned clockwise, which brings the point to
        // the lower left, near (1.8, 10.2).
        p.rotate(45);
        Box(p, QRectF(-1.8, -6.5, 3.6, 9), Orange, Brown, 0.8);
        Triangle(p, {-1.8, 2.5}, {1.8, 2.5}, {0, 6}, Tan);
        Disc(p, {0, 5.4}, 0.7, Ink);
        p.restore();
        return;
    }
    case E::Gear:
        Gear(p, c, 5.5, Edge);
        return;
    case E::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, lie in turn on an outer radius of 5.8 and an inner
            // one of 2.6. The start at minus 90 degrees is straight up, since y grows downwards.
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const qreal r = i % 2 ? 2.6 : 5.8;
            star << c + QPointF(std::cos(a), std::sin(a)) * r;
        }
        p.setPen(Pen(Orange.darker(120), 0.8));
        p.setBrush(Yellow);
        p.drawPolygon(star);
        return;
    }
    case E::Lock:
        p.setPen(Pen(Edge, 1.4));
        p.setBrush(Qt::NoBrush);
        // The upper half of an ellipse around y 4.5, where the two straight sides take over. They
        // end at y 6, and the body, drawn last from 5.5 on, covers their ends.
        p.drawArc(QRectF(3, 1, 6, 7), 0, 180 * 16);
        Line(p, {3, 4.5}, {3, 6}, Edge, 1.4);
        Line(p, {9, 4.5}, {9, 6}, Edge, 1.4);
        Box(p, QRectF(1.5, 5.5, 9, 6), Yellow, Brown, 0.8);
        return;
    case E::Zip:
        Box(p, QRectF(1, 1.5, 10, 9.5), Tan, Brown, 0.8);
        for (qreal y = 2.5; y < 10.5; y += 1.6)
            Line(p, {5.2, y}, {6.8, y}, Ink, 0.8);
        return;
    case E::Mail:
        Envelope(p, QRectF(0.5, 2.5, 11, 7.5));
        return;
    case E::Eye: {
        QPainterPath eye;
        eye.moveTo(0.5, 6);
        eye.quadTo(6, 0, 11.5, 6);
        eye.quadTo(6, 12, 0.5, 6);
        p.setPen(Pen(Ink, 0.9));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        Disc(p, c, 2.4, Blue);
        Disc(p, c, 1, Ink);
        return;
    }
    case E::Select: {
        QPen pen(Blue, 1.2, Qt::CustomDashLine, Qt::FlatCap);
        pen.setDashPattern({1.5, 1});
        p.setPen(pen);
        // The fill is partly transparent. DrawEmblemWithRim puts the white rim below the sign, so
        // the blue appears lighter than its value here.
        p.setBrush(QColor(170, 200, 240, 170));
        p.drawRect(QRectF(1, 1.5, 10, 9));
        return;
    }
    case E::Copy:
        Box(p, QRectF(0.5, 0.5, 7, 8), Qt::white, Edge, 0.9);
        Box(p, QRectF(4, 3.5, 7, 8), Qt::white, Edge, 0.9);
        return;
    case E::Paste:
        Clip(p, QRectF(1.5, 1.5, 9, 10));
        return;
    case E::Cut:
        p.setPen(Pen(Edge, 1.1));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(3.2, 9), 2, 2);
        p.drawEllipse(QPointF(8.8, 9), 2, 2);
        // Each blade starts above one ring and ends on the opposite side, so the two cross.
        Line(p, {4.4, 7.4}, {9, 1}, Edge, 1.1);
        Line(p, {7.6, 7.4}, {3, 1}, Edge, 1.1);
        return;
    case E::Swap:
        Disc(p, c, 5.5, Blue);
        Arrow(p, {2.5, 4.3}, {9.6, 4.3}, Qt::white, 1.1, 2.2);
        Arrow(p, {9.5, 7.7}, {2.4, 7.7}, Qt::white, 1.1, 2.2);
        return;
    case E::Stop:
        p.setPen(Pen(Red, 1.6));
        p.setBrush(Qt::white);
        p.drawEllipse(c, 4.8, 4.8);
        // The stroke ends 4.67 units from the centre, 3.3 in each direction, and so meets the ring
        // of radius 4.8 without sticking out.
        Line(p, {2.7, 2.7}, {9.3, 9.3}, Red, 1.6);
        return;
    case E::Globe:
        GlobeShape(p, c, 5);
        return;
    case E::Book:
        BookShape(p, QRectF(2, 1, 8, 10), Navy);
        return;
    case E::Link:
        p.save();
        p.translate(6, 6);
        // The same turned pair of rings as in the large picture, here overlapping by 1.4 units.
        p.rotate(-45);
        p.setPen(Pen(Navy, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(-5.8, -2, 6.5, 4), 2, 2);
        p.drawRoundedRect(QRectF(-0.7, -2, 6.5, 4), 2, 2);
        p.restore();
        return;
    case E::Text:
        Box(p, QRectF(0.5, 1, 11, 10), Qt::white, Edge, 0.8);
        TextLines(p, 2.5, 3.5, 7, 3, 2.5, Ink, 1);
        return;
    case E::Clock:
        ClockShape(p, c, 5);
        return;
    case E::Question:
        Disc(p, c, 5.5, Blue);
        Glyphs(p, QStringLiteral("?"), QRectF(3.5, 2.2, 5, 7.6), Qt::white);
        return;
    case E::Document:
        Sheet(p, QRectF(2, 0.5, 8, 11));
        return;
    }
}

// A white rim keeps a sign readable over any picture.
void DrawEmblemWithRim(QPainter& p, E emblem, qreal scale, QPointF at) {
    // The sign is painted four times enlarged, 12 * 4 = 48 pixels, and scaled to its final size
    // later, so the same image can also serve to form the rim.
    QImage sign(48, 48, QImage::Format_ARGB32_Premultiplied);
    sign.fill(Qt::transparent);
    {
        // The inner block ends the painter, which finishes the image before it is used as a source
        // below.
        QPainter s(&sign);
        s.setRenderHint(QPainter::Antialiasing);
        s.scale(4, 4);
        DrawEmblem(s, emblem);
    }
    QImage rim(sign.size(), QImage::Format_ARGB32_Premultiplied);
    rim.fill(Qt::transparent);
    {
        QPainter r(&rim);
        // Nine copies, moved by 3 pixels in each direction, widen the shape by 3 / 4 = 0.75 units
        // of the sign's box on all sides.
        for (int dy = -3; dy <= 3; dy += 3)
            for (int dx = -3; dx <= 3; dx += 3)
                r.drawImage(dx, dy, sign);
        // This mode keeps the transparency already in the image and takes only the new colour, so
        // the widened sign becomes a white silhouette of the same shape.
        r.setCompositionMode(QPainter::CompositionMode_SourceIn);
        r.fillRect(rim.rect(), Qt::white);
    }
    p.save();
    p.translate(at);
    // The scale is in target pixels per unit of the sign, while the image has 4 pixels per unit.
    // In a 24 pixel picture the sign is 13.2 wide, the scale 1.1, and the 48 pixels shrink by
    // 0.275 to 13.2 again.
    p.scale(scale / 4, scale / 4);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The order matters: the rim has to lie below the sign, or it would cover it.
    p.drawImage(0, 0, rim);
    p.drawImage(0, 0, sign);
    p.restore();
}

QIcon ThemeIcon(const char* name) {
    if (!name) return {};
    // Has to come before the lookup, which searches the paths and themes set there.
    EnsureIconTheme();
    return QIcon::fromTheme(QString::fromLatin1(name));
}

void DrawPicture(QPainter& p, const TRecipe& recipe, int32_t size) {
    const QIcon theme = ThemeIcon(recipe.Theme);
    auto drawBase = [&](const QRectF& box) {
        // The icon is null when the recipe names none or the theme lacks it; both cases lead to
        // our own drawing below.
        if (!theme.isNull()) {
            const int32_t side = static_cast<int32_t>(std::lround(box.width()));
            const QPixmap pixmap = theme.pixmap(QSize(side, side));
            // Theme pixmaps come in whole pixels and may be smaller than requested. Drawing the
            // full pixmap into the box evens out both: for a box of 18.72 a pixmap of 19 is asked
            // for and fitted.
            p.drawPixmap(box, pixmap, QRectF(pixmap.rect()));
            return;
        }
        p.save();
        p.translate(box.topLeft());
        // Maps the 24 x 24 design box to the target, so a size of 48 doubles each coordinate. The
        // save and restore around it keep the second copy and the sign from being scaled too.
        p.scale(box.width() / Design, box.height() / Design);
        DrawBase(p, recipe.Base);
        p.restore();
    };
    const qreal s = size;
    if (recipe.Flags & fStack) {
        // Two copies at 78 percent, the second moved by 22 percent, fill the picture exactly, as
        // 0.78 + 0.22 is 1. The later one lies in front, at the lower right.
        drawBase(QRectF(0, 0, s * 0.78, s * 0.78));
        drawBase(QRectF(s * 0.22, s * 0.22, s * 0.78, s * 0.78));
    } else {
        drawBase(QRectF(0, 0, s, s));
    }
    if (recipe.Emblem != E::None) {
        const qreal sign = s * 0.55;
        // The sign takes 55 percent of the side and ends in the lower right corner: at 24 pixels
        // it starts at 10.8 and is 13.2 wide. Dividing by 12 turns this into pixels per unit of
        // the sign's box.
        DrawEmblemWithRim(p, recipe.Emblem, sign / 12, QPointF(s - sign, s - sign));
    }
}

// Draws the picture at whatever size a menu or button asks for.
class TPictureEngine : public QIconEngine {
public:
    // The id is the engine's whole state; the recipe is looked up at each painting.
    explicit TPictureEngine(int32_t command) : command_(command) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Pictures are square, so the shorter side counts and the image goes to the upper left: a
        // rectangle of 30 x 20 gets a 20 x 20 picture at its left end. An empty rectangle yields a
        // null image, which draws nothing.
        const int32_t side = std::min(rect.width(), rect.height());
        const QImage image = CommandPicture(command_, side);
        painter->save();
        // Disabled is the one mode that looks different. The opacity is set between save and
        // restore, so the caller's painter gets its own back.
        if (mode == QIcon::Disabled) painter->setOpacity(0.4);
        painter->drawImage(rect.topLeft(), image);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // The contents of a new pixmap are undefined, so it is cleared before the picture, which
        // does not cover the whole area, is painted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    // QIcon asks for a copy when a shared icon is about to change; the id is enough to make one.
    QIconEngine* clone() const override { return new TPictureEngine(command_); }

private:
    int32_t command_;
};

// A theme counts as installed when one of the search paths has a folder of its name with an
// index.theme file. The answer thus depends on the paths, which EnsureIconTheme completes before
// it asks.
bool ThemeInstalled(const QString& name) {
    for (const QString& folder : QIcon::themeSearchPaths())
        if (QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral("/index.theme")))
            return true;
    return false;
}

} // namespace

// Works once per run; later calls return at once. Paths and theme names belong to QIcon as a
// whole, so what is set here affects the program's other theme icons too.
void EnsureIconTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    // Platforms without a desktop theme (offscreen, a bare X server) look only in the
    // program's own resources: the desktop's icon folders join them.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Puts the user's own folder ahead of the system's among the candidates. If the standard
    // locations contain it as well, the test in the loop drops the second one.
    folders.prepend(QDir::homePath() + QStringLiteral("/.local/share"));
    for (const QString& folder : folders) {
        const QString icons = folder + QStringLiteral("/icons");
        // Paths already known and folders that do not exist are left out. New ones go to the end,
        // so the paths Qt had before are searched first.
        if (!paths.contains(icons) && QFileInfo(icons).isDir()) paths << icons;
    }
    if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
    // A desktop that names a theme keeps it; the full themes stand behind it for the names
    // it lacks (hicolor, the freedesktop fallback, holds almost no action icons).
    const QString current = QIcon::themeName();
    // The first installed theme of the two is used and the loop ends there. If neither is found,
    // the theme settings stay as they were.
    for (const QString& name : {QStringLiteral("Adwaita"), QStringLiteral("Tango")}) {
        if (!ThemeInstalled(name)) continue;
        // The desktop's theme gives way only if it has no name, is hicolor or is not installed.
        // With another installed theme the name stays, and the one found here serves as the
        // fallback at most.
        if (current.isEmpty() || current == QStringLiteral("hicolor") || !ThemeInstalled(current))
            QIcon::setThemeName(name);
        // A fallback that was already chosen is respected, unless it is hicolor.
        if (QIcon::fallbackThemeName().isEmpty() ||
            QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
            QIcon::setFallbackThemeName(name);
        break;
    }
}

QImage CommandPicture(int32_t command, int32_t size) {
    const TRecipe* recipe = FindRecipe(command);
    // Unknown commands and sizes of zero or less give a null image, which callers can test with
    // isNull.
    if (!recipe || size <= 0) return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels. Clearing it makes the area around the picture
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    DrawPicture(painter, *recipe, size);
    return image;
}

QIcon CommandIcon(int32_t command) {
    // Without this test an unknown id would get an icon that is not null but paints nothing.
    if (!FindRecipe(command)) return {};
    // The icon takes ownership of the engine and deletes it.
    return QIcon(new TPictureEngine(command));
}

std::string CommandIconName(int32_t command) {
    const TRecipe* recipe = FindRecipe(command);
    // Empty both for a command without a recipe and for one that has only our own drawing;
    // HasCommandPicture tells the two apart.
    return recipe && recipe->Theme ? recipe->Theme : "";
}

bool HasCommandPicture(int32_t command) {
    return FindRecipe(command) != nullptr;
}

} // namespace vel
