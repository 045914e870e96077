#pragma once
// The building blocks the security pages share: the page's title row with its back button, a
// card with an icon, a title, badges, help and controls, a navigation row with a chevron, and
// the selectable block that shows a secret with its copy button.
#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "theme/palette_role.h"

class QBoxLayout;
class QKeyEvent;
class QToolButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kv {

// The back button and the title (a catalogue key); `back` closes the page.
QHBoxLayout* pageHeader(QWidget* page, const QString& titleKey, std::function<void()> back);
// Closes the page route `page` is shown in.
void closePage(QWidget* page);
// Escape closes the page: true when the key was taken.
bool closePageOnEscape(QWidget* page, QKeyEvent* event);

class SecurityCard : public QWidget {
    Q_OBJECT
public:
    SecurityCard(const QString& objectName, QStringView icon, const QString& title, QWidget* parent = nullptr);
    // A small pill beside the title.
    QLabel* addBadge(const QString& text, const QColor& colour);
    void addHelp(const QString& text);
    void addControl(QWidget* control, Qt::Alignment alignment = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    QHBoxLayout* m_titleRow;
};

class SecurityRow : public QAbstractButton {
    Q_OBJECT
public:
    SecurityRow(const QString& objectName, QStringView icon, const QString& title, const QString& subtitle,
                PaletteRole role = PaletteRole::ink, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

struct SessionTag;

// The small label of the security pages in its tone (none: muted; primary: the accent).
QLabel* sessionTagLabel(const SessionTag& tag);

// One compact row of a card: an icon, a title with its tags, a subtitle after an optional flag,
// and controls at its end. With `onClick` the whole row opens something.
class EntryRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString icon;
        bool alarm = false; // the icon in the warning red
        QString title;
        std::vector<SessionTag> tags;
        QString country; // a flag when two letters
        QString subtitle;
        std::vector<SessionTag> badges; // after the subtitle
    };
    EntryRow(const QString& objectName, Content content, QWidget* parent = nullptr);
    void addTrailing(QWidget* control);
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* m_row;
};

// A small icon button with a tooltip.
QToolButton* iconButton(const QString& objectName, QStringView icon, const QString& tip,
                        PaletteRole role = PaletteRole::inkMuted);

// A secret in a monospaced, selectable block; with `copy`, a copy button beside it.
QWidget* secretBlock(const QString& objectName, const QString& text, std::function<void()> copy);

} // namespace kv
