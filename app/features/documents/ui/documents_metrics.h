#pragma once
// The sizes of the documents tab, by role, in logical pixels.
namespace kv::docs_metrics {

inline constexpr int compactMargin = 12;     // around the whole tab in the compact layout
inline constexpr int headerGap = 10;         // under the header
inline constexpr int filterBarGap = 12;      // under the desktop filter bar
inline constexpr int activeLineGap = 10;     // under the compact active filters line
inline constexpr int filterItemGap = 8;      // between filter bar items and rows
inline constexpr int searchIcon = 18;        // the search field's icon
inline constexpr int phoneSearchGap = 6;     // between the compact header and its search field
inline constexpr int headerRowGap = 8;       // between the two rows of a narrow header
inline constexpr int thirdPartySelect = 236; // the select of third parties
inline constexpr int amountField = 96;       // each amount field
inline constexpr int amountDashGap = 6;      // around the dash between the amount fields
inline constexpr int euroIcon = 14;          // in front of the minimum field
inline constexpr int filterIcon = 14;        // the active filters line's icon
inline constexpr int emptyIcon = 40;         // the empty state's download icon
inline constexpr int countsGap = 8;          // under the counts line
inline constexpr int pagerSideGap = 12;      // the pagination bar's left and right
inline constexpr int pagerVerticalGap = 6;   // the pagination bar's top and bottom
inline constexpr int pagerPerPageGap = 16;   // before the page size label
inline constexpr int perPageSelect = 84;     // the page size select
inline constexpr int pagerIcon = 20;         // the pagination bar's buttons
inline constexpr int progressRing = 14;      // busy rings of the header's buttons
inline constexpr int badgeInset = 4;         // the filters badge from the button's corner
inline constexpr int sheetMargin = 16;       // inside the phone filters sheet
inline constexpr int sheetLabelAbove = 12;   // above a label of the sheet
inline constexpr int sheetLabelBelow = 6;    // under a label of the sheet
inline constexpr int sheetCloseGap = 18;     // above the sheet's close button
inline constexpr int menuRow = 48;           // rows of the header menus
inline constexpr int bannerIcon = 18;        // the reading-engine banner's icon
inline constexpr int bannerGap = 12;         // under the reading-engine banner
// The imports waiting for validation.
inline constexpr int pendingCheck = 18;         // a row's selection box
inline constexpr int pendingDate = 90;          // a row's date
inline constexpr int pendingTile = 28;          // a row's file kind tile
inline constexpr int pendingNumber = 110;       // a row's document number
inline constexpr int pendingGross = 120;        // a row's gross amount
inline constexpr int pendingPhoneCheck = 20;    // a compact row's selection box
inline constexpr int pendingPhoneTile = 26;     // a compact row's file kind tile
inline constexpr int pendingPhoneLineGap = 4;   // between the lines of a compact row
inline constexpr int pendingGridTile = 20;      // the grid's file kind tile
inline constexpr int pendingGridMinColumn = 44; // the grid's narrowest column
inline constexpr int pendingGridActions = 110;  // the grid's actions column
inline constexpr int pendingGridDelete = 28;    // its delete icon button; the open button takes the rest

} // namespace kv::docs_metrics
