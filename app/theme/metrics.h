#pragma once
// The numbers every view derives its layout from: when a window counts as phone-sized, control
// heights and spacing per density and interface scale, the density table of the theme, the size
// tokens views share (column widths, radii, insets, icon sizes, row heights), and a routine that
// fits a text into at most five lines.
#include <QFont>
#include <QSize>
#include <QString>

#include "util/appearance.h"

class QWidget;

namespace kv {

struct Responsive {
    // Narrower than this (logical width) is phone-sized, also on the desktop.
    static constexpr int phoneBreakpoint = 720;

    static bool isPhoneSize(const QSize& size) { return size.width() < phoneBreakpoint; }
    static bool isPhoneWidth(int width) { return width < phoneBreakpoint; }
    // The window of `w` (its own width when it has no window yet).
    static bool isPhone(const QWidget* w);
    // Compact one-column lists: phone-sized windows (the phone layout never runs on the desktop).
    static bool useCompactLists(const QWidget* w) { return isPhone(w); }
};

struct ControlMetrics {
    // 36 / 40 / 44; above scale 1 multiplied by the scale and rounded to a whole point.
    static int heightFor(Density density, double scale);
    // With the density and scale of the palette in force.
    static int height();
    // (heightFor(density, 1) - 48) / 4: -3, -2, -1.
    static int verticalDensityFor(Density density);
};

struct Spacing {
    static int page(Density d); // outer padding of pages
    static int gap(Density d);  // between neighbouring blocks
    static int card(Density d); // inner padding of cards
    static constexpr int tight = 4; // a label and the field under it
    static int page();
    static int gap();
    static int card();
};

// The density table of the theme, for one density and interface scale.
struct DensityMetrics {
    int controlHeight = 36;
    int verticalDensity = -3;
    int buttonPadding = 12; // horizontal padding of text buttons (filled/outlined add 2)
    int fieldPadding = 9;   // horizontal padding inside fields
    int appBarHeight = 44;
    double headingRowHeight = 28; // table heading row
    double rowHeightMin = 28;
    double rowHeightMax = 30;
    int tableMargin = 12;
    int columnSpacing = 20;
    double iconSize = 18;

    // Heights grow with scales above 1 and stay at their scale-1 values below.
    static DensityMetrics of(Density density, double scale);
};

// ---- Size tokens ----------------------------------------------------------------------------
// Named by role: two places that share a role share a token; a different size is a different
// token, even when only one view uses it yet.

// Widths of content columns and of the contents of dialog cards.
struct Widths {
    // Sign-in screens.
    static constexpr int signinColumn = 420;       // the sign-in form
    static constexpr int signinStepColumn = 440;   // the steps after it: password change, approval wait
    static constexpr int ssoColumn = 460;          // single sign-on (code, firm creation)
    static constexpr int approveLoginColumn = 560; // approving a sign-in from another device
    // Dialog contents.
    static constexpr int smallDialog = 400;  // one field or two: server address, forgotten password
    static constexpr int codeDialog = 420;   // the second factor
    static constexpr int leadDialog = 460;   // claiming a lead code
    static constexpr int signupDialog = 520; // the signup request
    static constexpr int fiscalYearDialog = 560;
    static constexpr int dossierImportDialog = 560;
    static constexpr int transfersDialog = 560;
    static constexpr int transferAcceptQuestion = 460;
    static constexpr int transferRefuseQuestion = 420;
    static constexpr int newCompanyDialog = 680;
    // The kit's alert dialog card (the wide dialog may grow beyond the maximum).
    static constexpr int dialogMin = 280;
    static constexpr int dialogMax = 560;
    static constexpr int dockQuestion = 440; // the question card over a docked editor
    static constexpr int menuMin = 240;      // popup menus (account, theme)
};

// The sheet of a customer or supplier: wider for a saved party (its tabs and figures); its height
// follows the window's within bounds.
struct PartySheetSize {
    static constexpr int newWidth = 760;
    static constexpr int width = 920;
    static constexpr int heightInset = 80;
    static constexpr int minHeight = 420;
    static constexpr int maxHeight = 860;
    static constexpr int detectWidth = 560; // the register detection field and its options
};

// Corner radii.
struct Radii {
    static constexpr int badge = 6;   // badges and chips of a card
    static constexpr int control = 8; // buttons, fields, chips and toolbars (the style sheet's 8px)
    static constexpr int menu = 10;   // popup menus, toasts and result lists
    static constexpr int card = 14;   // surface cards: forms, key figures, questions
    static constexpr int dialog = 16; // dialog and palette cards
};

// Insets and gaps shared by the overlay layer.
struct Insets {
    // A dialog keeps this far from the window's edges.
    static constexpr int dialogH = 40;
    static constexpr int dialogV = 24;
    // The navigator hangs a popup this far under its anchor.
    static constexpr int popupGap = 4;
    static constexpr int menuPadding = 6;      // inside a popup menu, around its entries
    static constexpr int menuItemPadding = 12; // left and right of a menu entry's text
};

// Icon sizes by where the icon sits.
struct IconSizes {
    static constexpr int button = 16;    // before a button's label
    static constexpr int menu = 18;      // before a menu entry or a palette row
    static constexpr int barAction = 20; // the action buttons of the top bars
    static constexpr int section = 15;   // before a form section's title
    static constexpr int sheetTitle = 22; // the kind mark of an editor sheet's title
};

// Heights of rows that several menus share.
struct RowHeights {
    static constexpr int menuEntry = 40; // account menu, theme menu and command palette rows
};

struct FittedText {
    QString text;
    int lines = 0; // 0 to 5
};

// The text trimmed and, when it needs more than five lines at `maxWidth`, cut after a word and
// ended with an ellipsis so that it takes at most five.
FittedText fitTextToLines(const QString& text, const QFont& font, double maxWidth);
// The height of one laid-out line of "Ág" (an accented capital and a descender).
double measureLineHeight(const QFont& font);

} // namespace kv
