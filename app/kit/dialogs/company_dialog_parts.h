#pragma once
// Pieces shared by the dossier dialogs of several features (new dossier and lead code in the
// dossier list, fiscal year in the workspace): the status colours, a label that keeps its
// colour across theme changes, the small progress ring, a hairline, and the alert dialog that
// may be wider than the kit's default card and that can hold its backdrop while a request it
// must finish is running.
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

#include "kit/dialogs/alert_dialog.h"

namespace kv::dossierdialogs {

// The fixed status colours of the dialogs, taken from the theme in force: on the light themes
// they are the amber, green and red of the status texts; the dark themes give readable forms.
QColor amber();
QColor green();
QColor red();
QColor blue();

// A word-wrapped plain-text label whose colour is asked again on every theme change.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(std::function<QColor()> colour, QWidget* parent = nullptr);
    void setColourSource(std::function<QColor()> colour);
    // Shows the text, or hides the label when it is empty.
    void showText(const QString& text);

private:
    void applyColour();
    std::function<QColor()> m_colour;
};

// A 1-pixel line in the theme's border colour.
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The small progress ring of the dialogs (14 by 14, stroke 2) in the accent colour, or in the
// given colour (e.g. the ink on a filled button).
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int size = 14, QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    int m_size;
    int m_timer = 0;
    int m_angle = 0;
    QColor m_colour;
};

// The kit's alert dialog whose card may grow beyond the kit's default width to hold a wide
// form (still inside the window's insets).
class WideAlertDialog : public AlertDialog {
    Q_OBJECT
public:
    explicit WideAlertDialog(QWidget* parent = nullptr) : AlertDialog(parent) {}
    QRect placeIn(const QRect& area) override;

    // Whether a click on the backdrop or Escape may dismiss the dialog now; the phone card's
    // close button follows the same rule.
    void setDismissible(bool dismissible);
    bool isDismissible() const { return m_dismissible; }

    // Title and icon that rebuild the card only when they change: a rebuild hides and shows
    // the content, which would take the keyboard away from a field being typed in.
    void updateTitle(const QString& title);
    void updateIcon(QStringView name); // a name of kit/icons/icon_names.h

protected:
    bool event(QEvent* event) override;

private:
    void applyDismissible();
    bool m_dismissible = true;
    QString m_shownTitle;
    QString m_shownIcon;
    bool m_titleSet = false;
};

} // namespace kv::dossierdialogs
