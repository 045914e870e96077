#pragma once
// The kit's alert dialog and its toned icon. On windows narrower than 720 the dialog becomes a
// card at the bottom of the window with a close button; otherwise a centred card.
#include <QIcon>
#include <QLayout>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <optional>

#include "kit/navigation/navigator.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace kv {

// A 36 x 36 rounded box with the icon centred at 19, coloured by tone.
class DialogIcon : public QWidget {
    Q_OBJECT
public:
    DialogIcon(QIcon icon, DialogTone tone, QWidget* parent = nullptr);
    DialogTone tone() const { return m_tone; }
    QIcon icon() const { return m_icon; }
    QSize sizeHint() const override { return {36, 36}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Foreground and box colours of a tone in the theme in force.
    static QColor foregroundFor(DialogTone tone);
    static QColor backgroundFor(DialogTone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
    DialogTone m_tone;
};

// Lays its items out in lines (spacing 8 both ways), each line aligned at the end (or as asked).
class ActionsWrapLayout : public QLayout {
public:
    explicit ActionsWrapLayout(QWidget* parent = nullptr, int spacing = 8);
    ~ActionsWrapLayout() override;
    void setLineAlignment(Qt::Alignment a) { m_lineAlignment = a; }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), true); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool measureOnly) const;
    QList<QLayoutItem*> m_items;
    int m_gap;
    Qt::Alignment m_lineAlignment = Qt::AlignRight;
};

class AlertDialog : public QWidget, public DialogPlacement {
    Q_OBJECT
public:
    explicit AlertDialog(QWidget* parent = nullptr);

    void setTone(DialogTone tone);
    // A plain icon, shown through a DialogIcon of the dialog's tone.
    void setIcon(const QIcon& icon);
    // A ready icon keeps its own tone.
    void setIconWidget(DialogIcon* icon);
    void setTitle(const QString& title);
    // A widget at the title's end (a small text button), shown or hidden by its owner.
    void setTitleTrailing(QWidget* trailing);
    void setContent(QWidget* content);
    // Content made of a plain text (never rich text: it may come from the service).
    void setContentText(const QString& text);
    void addAction(QWidget* action);
    // A button that closes the dialog with `result`: a text button, or the filled main one.
    QPushButton* addAnswer(const QString& label, const QString& objectName, bool filled, QVariant result);
    void setTitlePadding(const QMargins& m)
    {
        m_titlePadding = m;
        rebuild();
    }
    void setContentPadding(const QMargins& m)
    {
        m_contentPadding = m;
        rebuild();
    }
    void setActionsPadding(const QMargins& m)
    {
        m_actionsPadding = m;
        rebuild();
    }
    void setActionsAlignment(Qt::Alignment a)
    {
        m_actionsAlignment = a;
        rebuild();
    }
    // Callers may ask for no clipping; the card is clipped with anti-aliasing regardless.
    void setClipNone(bool) {}
    // The content scrolls inside the card, which keeps to the window: for a content of outside
    // length (a list of rows), with the actions always in view.
    void setScrollable(bool on)
    {
        m_scrollable = on;
        rebuild();
    }

    DialogTone tone() const { return m_tone; }
    bool isPhoneCard() const { return m_phone; }
    // The paddings in force (the caller's or the defaults).
    QMargins titlePadding() const;
    QMargins contentPadding() const;
    QMargins actionsPadding() const;
    DialogIcon* iconWidget() const { return m_iconWidget; }
    QToolButton* closeButton() const { return m_closeButton; }

    // Closes the dialog's route with a value (nullopt: dismissed).
    void finish(std::optional<QVariant> result);

    QRect placeIn(const QRect& area) override;
    // Places the card again for the size its content asks for now (fields and messages come
    // and go); dialogs whose content changes size call it on a layout request, a content that
    // unfolds a part calls it once the part shows.
    void placeAgain();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setPhone(bool phone);
    void rebuild();
    QWidget* titleWithIcon(QWidget* parent);
    void applyTexts();

    DialogTone m_tone = DialogTone::neutral;
    QIcon m_icon;
    QPointer<DialogIcon> m_iconWidget;
    bool m_iconOwnTone = false;
    QString m_title;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_titleTrailing;
    bool m_titleTrailingHidden = false;
    QList<QPointer<QWidget>> m_actions;
    std::optional<QMargins> m_titlePadding, m_contentPadding, m_actionsPadding;
    std::optional<Qt::Alignment> m_actionsAlignment;
    bool m_scrollable = false;
    QPointer<QScrollArea> m_scroll; // the scroll area holding the content, while scrollable
    bool m_phone = false;
    QPointer<QWidget> m_shell;
    QPointer<QToolButton> m_closeButton;
    bool m_placing = false;
};

// Wraps the app bar of a full-page screen: 56 high, on the surface, under the window's title-bar
// inset (0 on this desktop unless the frame reports another).
class AppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 56;
    explicit AppBar(QWidget* bar, QWidget* parent = nullptr);
    QWidget* bar() const { return m_bar; }
    QSize sizeHint() const override;

    static int titleBarInset();
    static void setTitleBarInset(int inset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyInset();
    QPointer<QWidget> m_bar;
};

} // namespace kv
