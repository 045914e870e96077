#pragma once
// The sizes of the sales screens, by role, in logical pixels.
namespace kv::sales_metrics {

inline constexpr int editorMaxWidth = 1600;   // the document editor's panel at most
inline constexpr int editorSideBySide = 1100; // from this window width, form and preview side by side
inline constexpr int formParts = 11;          // the form's share beside the preview's
inline constexpr int previewParts = 9;
inline constexpr int numberField = 220;
inline constexpr int dateField = 160;
inline constexpr int regimeSelect = 260;
inline constexpr int communicationField = 240;
inline constexpr int qtyField = 90;
inline constexpr int priceField = 120;
inline constexpr int discountField = 90;
inline constexpr int rateSelect = 96;
inline constexpr int categorySelect = 170;
inline constexpr int accountField = 300;
inline constexpr int accountPanel = 420;
inline constexpr int totalsWidth = 360;
inline constexpr int grossTotal = 16;  // the footer's gross, font size
inline constexpr int strongTotal = 17; // the totals block's gross, font size
inline constexpr int invoiceContent = 640;
inline constexpr int invoiceAmount = 120;
inline constexpr int invoiceRate = 110;
inline constexpr int communicationLimit = 60;
inline constexpr int draftDialogWidth = 760;
inline constexpr int draftDialogHeight = 720;
inline constexpr int editDialogWidth = 860;
inline constexpr int editDialogHeight = 760;
inline constexpr int draftLoadingBox = 200;
inline constexpr int editDescription = 300;
inline constexpr int editQuantity = 80;
inline constexpr int editPrice = 100;
inline constexpr int editDiscount = 80;
inline constexpr int editVat = 70;
inline constexpr int mandateGap = 18;
inline constexpr int mandateMessageLimit = 1000;
inline constexpr int selectionIcon = 20;

} // namespace kv::sales_metrics
