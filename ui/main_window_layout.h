#pragma once

// The main window as data: every position in twips, every colour, font and
// tooltip. The window is built from these tables in loops, and a test reads
// the built widgets back against them.
//
// The widgets' object names in these tables (Form1, Picture1, txtKingaku,
// cmdJikko, lblKKouka_0, ...) are a contract with the accessibility tree, the
// tests and the screenshot scripts: they keep their names and their casing
// exactly, whatever the C++ names around them are called. A control array
// member such as lblOsatsu(0) is named lblOsatsu_0.

#include "core/calculation.h"
#include "ui/toolkit.h"

#include <array>

namespace tallivo::layout {

inline constexpr int kClientWidth = 13935; // 929 px
inline constexpr int kClientHeight = 7275; // 485 px
inline constexpr QRgb kWindowColor = rgb(0, 0, 128);
inline constexpr QRgb kPanelColor = rgb(128, 128, 255);
inline constexpr QRgb kTotalsColor = rgb(255, 128, 128);
inline constexpr QRgb kResultColor = rgb(255, 255, 192);
inline constexpr QRgb kCaptionColor = rgb(255, 0, 0);
inline constexpr QRgb kBlack = rgb(0, 0, 0);
inline constexpr QRgb kYellow = rgb(255, 255, 0);
inline constexpr qreal kPoints = 14.25;
inline constexpr qreal kButtonPoints = 12;

// The engraved line under the menu bar: two one-pixel lines, the second a
// pixel lower, running past the client area's right edge.
inline constexpr int kSeparatorLength = 14490;
inline constexpr int kSeparatorGap = 15;

enum class Panel { Entries, Notes, Coins, Totals, Logo };
inline constexpr int kColouredPanelCount = 4; // all but the logo's

struct PanelLayout {
    const char* name;
    TwipsRect rect;
    QRgb color;
    bool sunken;
};

inline constexpr std::array<PanelLayout, 5> kPanels{{
    {"Picture4", {240, 240, 5535, 6375}, kPanelColor, true},
    {"Picture1", {5760, 240, 5775, 2295}, kPanelColor, true},
    {"Picture2", {5760, 2520, 5775, 3255}, kPanelColor, true},
    {"Picture3", {5760, 5760, 5775, 855}, kTotalsColor, true},
    {"Picture5", {11640, 240, 2055, 1455}, 0, false}, // the system window colour
}};

struct EntryLayout {
    const char* name;
    TwipsRect rect;
    const char* number;
    TwipsRect numberRect;
};

inline constexpr std::array<EntryLayout, kEntryCount> kEntries{{
    {"txtKingaku", {600, 240, 1695, 360}, "1", {240, 360, 255, 375}},
    {"txtKingaku1", {600, 840, 1695, 375}, "2", {240, 960, 255, 375}},
    {"txtKingaku2", {600, 1440, 1695, 375}, "3", {120, 1560, 375, 375}},
    {"txtKingaku3", {600, 2040, 1695, 375}, "4", {120, 2160, 375, 375}},
    {"txtKingaku4", {600, 2640, 1695, 375}, "5", {120, 2760, 375, 375}},
    {"txtKingaku5", {600, 3240, 1695, 375}, "6", {120, 3360, 375, 375}},
    {"txtKingaku6", {600, 3840, 1695, 375}, "7", {240, 3960, 255, 375}},
    {"txtKingaku7", {600, 4440, 1695, 375}, "8", {240, 4560, 255, 375}},
    {"txtKingaku8", {600, 5040, 1695, 360}, "9", {240, 5160, 255, 375}},
    {"txtKingaku9", {600, 5640, 1695, 375}, "10", {120, 5760, 375, 375}},
    {"txtKingaku10", {3240, 240, 1575, 375}, "11", {2760, 360, 375, 375}},
    {"txtKingaku11", {3240, 840, 1575, 375}, "12", {2760, 960, 375, 375}},
    {"txtKingaku12", {3240, 1440, 1575, 360}, "13", {2760, 1560, 375, 375}},
    {"txtKingaku13", {3240, 2040, 1575, 375}, "14", {2760, 2160, 375, 375}},
    {"txtKingaku14", {3240, 2640, 1575, 375}, "15", {2760, 2760, 375, 375}},
    {"txtKingaku15", {3240, 3240, 1575, 375}, "16", {2760, 3360, 375, 375}},
    {"txtKingaku16", {3240, 3840, 1575, 375}, "17", {2760, 3960, 375, 375}},
    {"txtKingaku17", {3240, 4440, 1575, 360}, "18", {2760, 4560, 375, 375}},
    {"txtKingaku18", {3240, 5040, 1575, 360}, "19", {2760, 5160, 375, 375}},
    {"txtKingaku19", {3240, 5640, 1575, 360}, "20", {2760, 5760, 375, 375}},
}};

inline constexpr const char* kEntryTooltip = "金額を入力して下さい。";

// Static labels: units, the totals caption and the switch's caption.
struct LabelLayout {
    Panel panel;
    const char* text;
    TwipsRect rect;
    QRgb color;
    FontFace face;
    qreal points;
};

inline constexpr std::array<LabelLayout, 8> kStaticLabels{{
    {Panel::Entries, "円", {2400, 360, 375, 255}, kCaptionColor, FontFace::Gothic, kPoints},
    {Panel::Entries, "円", {4920, 360, 375, 255}, kCaptionColor, FontFace::Gothic, kPoints},
    {Panel::Notes, "枚", {2400, 360, 375, 255}, kCaptionColor, FontFace::Gothic, kPoints},
    {Panel::Notes, "円", {5160, 360, 375, 375}, kCaptionColor, FontFace::Gothic, kPoints},
    {Panel::Coins, "枚", {2400, 240, 375, 255}, kCaptionColor, FontFace::Gothic, kPoints},
    {Panel::Coins, "円", {5160, 240, 375, 255}, kCaptionColor, FontFace::Gothic, kPoints},
    {Panel::Totals, "枚", {2400, 360, 375, 255}, kBlack, FontFace::Gothic, kPoints},
    {Panel::Totals, "円", {5160, 360, 375, 255}, kBlack, FontFace::Gothic, kPoints},
}};

// One result row per slot of the denomination table; notes in Picture1,
// coins in Picture2.
struct ResultRowLayout {
    const char* caption;
    TwipsRect captionRect;
    int rowTop;
    const char* countName;
    const char* amountName;
    const char* countTooltip;
    const char* amountTooltip;
};

inline constexpr TwipsRect countRect(int top)
{
    return {1320, top, 975, 375};
}
inline constexpr TwipsRect amountRect(int top)
{
    return {3000, top, 2055, 375};
}

inline constexpr std::array<ResultRowLayout, kSlotCount> kResultRows{{
    {" 一万円",
     {240, 360, 975, 255},
     240,
     "lblOsatsu_0",
     "lblkOsatsu_0",
     "一万円札の枚数を表示します。",
     "一万円札の金額を表示します。"},
    {" 五千円",
     {240, 840, 975, 255},
     720,
     "lblOsatsu_1",
     "lblkOsatsu_1",
     "五千円札の枚数を表示します。",
     "五千円札の金額を表示します。"},
    {" 二千円",
     {120, 1320, 1095, 255},
     1200,
     "lblOsatsu_2",
     "lblkOsatsu_2",
     "二千円札の枚数を表示します。",
     "二千円札の金額を表示します。"},
    {"     千円",
     {120, 1800, 1095, 255},
     1680,
     "lblOsatsu_3",
     "lblkOsatsu_3",
     "千円札の枚数を表示します。",
     "千円札の金額を表示します。"},
    {"  五百円",
     {120, 240, 1095, 375},
     120,
     "lblKouka_0",
     "lblKKouka_0",
     "五百円硬貨の枚数を表示します。",
     "五百円硬貨の金額を表示します。"},
    {" 百円",
     {120, 720, 1095, 375},
     600,
     "lblKouka_1",
     "lblKKouka_1",
     "百円硬貨の枚数を表示します。",
     "百円硬貨の金額を表示します。"},
    {" 五十円",
     {240, 1200, 975, 255},
     1080,
     "lblKouka_2",
     "lblKKouka_2",
     "五十円硬貨の枚数を表示します。",
     "五十円硬貨の金額を表示します。"},
    {" 十円",
     {120, 1680, 1095, 255},
     1560,
     "lblKouka_3",
     "lblKKouka_3",
     "十円硬貨の枚数を表示します。",
     "十円硬貨の金額を表示します。"},
    {" 五円",
     {240, 2160, 975, 255},
     2040,
     "lblKouka_4",
     "lblKKouka_4",
     "五円硬貨の枚数を表示します。",
     "五円硬貨の金額を表示します。"},
    {" 一円",
     {480, 2640, 735, 255},
     2520,
     "lblKouka_5",
     "lblKKouka_5",
     "一円硬貨の枚数を表示します。",
     "一円硬貨の金額を表示します。"},
}};

struct TotalLayout {
    const char* name;
    TwipsRect rect;
    const char* tooltip;
};
inline constexpr TwipsRect kTotalsCaptionRect{480, 360, 735, 375};
inline constexpr TotalLayout kTotalCount{
    "lblKmaisu", {1320, 240, 975, 375}, "枚数の合計を表示します。"};
inline constexpr TotalLayout kTotalAmount{
    "lblKkingaku", {3000, 240, 2055, 375}, "金額の合計を表示します。"};

struct ButtonLayout {
    const char* name;
    const char* caption;
    int top;
    QRgb color;
    FontFace face;
    const char* tooltip;
};
inline constexpr int kButtonLeft = 12120;
inline constexpr int kButtonWidth = 1335;
inline constexpr int kButtonHeight = 495;

enum Button { ClearButton, EndButton, ExecuteButton, ButtonCount };
inline constexpr std::array<ButtonLayout, ButtonCount> kButtons{{
    {"Command1", "消去", 4440, kTotalsColor, FontFace::Gothic, "テータを全て消去します。"},
    {"cmdEnd", "終了", 5280, kTotalsColor, FontFace::PGothic, "プログラムを終了します。"},
    {"cmdJikko", "実行", 6120, kResultColor, FontFace::PGothic, "計算を実行します。"},
}};

inline constexpr TwipsRect kSwitchRect{7440, 6840, 255, 225};
inline constexpr TwipsRect kSwitchLabelRect{7920, 6840, 2175, 255};
inline constexpr const char* kSwitchLabel = "二千円札を含める。";
inline constexpr const char* kSwitchTooltip = "二千円札を含めない場合は、チェックを外して下さい。";

// The twenty-two result labels in the order a ResultView is shown: counts of
// slots 0-9, the total count, amounts of slots 0-9, the total amount.
inline constexpr int kResultLabelCount = 2 * kSlotCount + 2;
inline constexpr int kTotalCountIndex = kSlotCount;
inline constexpr int kFirstAmountIndex = kSlotCount + 1;
inline constexpr int kTotalAmountIndex = 2 * kSlotCount + 1;

inline constexpr std::array<const char*, kResultLabelCount> kResultLabelNames = [] {
    std::array<const char*, kResultLabelCount> names{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        names[slot] = kResultRows[slot].countName;
        names[kFirstAmountIndex + slot] = kResultRows[slot].amountName;
    }
    names[kTotalCountIndex] = kTotalCount.name;
    names[kTotalAmountIndex] = kTotalAmount.name;
    return names;
}();

inline constexpr const char* kCaption = "Tallivo  ";
inline constexpr const char* kInfoMenu = "バージョン情報";
inline constexpr const char* kSheetMenu = "一括計算(&B)…";

} // namespace tallivo::layout
