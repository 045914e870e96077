#pragma once
// Shared parts of the lookup fields: the small painted glyphs they carry, the field frame
// (label, line edit, trailing marks, status line), the floating options card and the popup
// that hangs it under its field in the navigator's overlay while the field keeps the keyboard.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

class QPainter;

namespace kv {

class Route;

namespace lookupcolors {
// Status colours of the lookup fields. The verdict colours are the theme's success and error
// roles (the same green and red on the light themes); violet and blue keep their brand values
// on light themes and take lighter forms on dark ones, where the dark values would not read.
QColor green();
QColor red();
QColor violet();
QColor blue();
QColor grey();
} // namespace lookupcolors

// A small icon drawn with the painter, so it looks the same on every system.
class KitGlyph : public QWidget {
    Q_OBJECT
public:
    enum Kind {
        none,
        tick,
        cross,
        search,
        globeSearch,
        shield,
        wand,
        info,
        error,
        star,
        starOutline,
        spinner,
        sparkle,
        chevron,
        checklist
    };
    KitGlyph(Kind kind, int size, QWidget* parent = nullptr);
    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    // Empty colour: the muted ink of the theme.
    void setColor(const QColor& c);
    QSize sizeHint() const override { return {m_size, m_size}; }
    // Draws a glyph of `size` at the painter's origin, for a widget that paints one in place.
    static void paint(QPainter& painter, Kind kind, int size, const QColor& color = {}, double turn = 0);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
    int m_size;
    QColor m_color;
    double m_turn = 0;
    QVariantAnimation* m_spin = nullptr;
};

// Label over a line edit with leading and trailing marks, and a status line under it.
class LookupTextField : public QWidget {
    Q_OBJECT
public:
    explicit LookupTextField(QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    // Puts a line edit of the owner in place of the field's own one (the owner keeps it).
    void adoptEdit(QLineEdit* edit);
    void setLabel(const QString& text);
    void setHint(const QString& text);
    void setLeading(KitGlyph::Kind kind, const QColor& color = {});
    void setTrailing(KitGlyph::Kind kind, const QColor& color = {});
    void setClearVisible(bool visible, const QString& tooltip = {});
    void setMono(bool mono);
    // Error text of the owner (shown before the status when both apply).
    void setError(const QString& text);
    void setStatus(const QString& text, const QColor& color);
    QString statusText() const;
    KitGlyph::Kind trailing() const;
    // How far below the field's top its input box starts (under the label): a button beside
    // the field lines up with the box from there.
    int boxTop() const;
    QToolButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    void clearClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshStatus();
    QLabel* m_label;
    QWidget* m_box;
    QLineEdit* m_edit;
    KitGlyph* m_leading;
    KitGlyph* m_trailing;
    QToolButton* m_clear;
    QLabel* m_status;
    QString m_error, m_statusText;
    QColor m_statusColor;
};

// One choosable row of an options card.
class OptionRow : public QWidget {
    Q_OBJECT
public:
    explicit OptionRow(QWidget* parent = nullptr);
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool m_highlighted = false;
    bool m_hovered = false;
};

// The floating card of options under a lookup field.
class LookupOptionsPanel : public QWidget {
    Q_OBJECT
public:
    LookupOptionsPanel(int width, int maxHeight, QWidget* parent = nullptr);
    void clear();
    // A group title, upper-cased and spaced.
    void addHeader(const QString& title);
    // Takes the row; returns its option index.
    int addOption(OptionRow* row);
    void addNote(const QString& text);
    int optionCount() const { return int(m_options.size()); }
    OptionRow* option(int i) const { return m_options.value(i); }
    int highlighted() const { return m_highlight; }
    void setHighlighted(int index);
    void moveHighlight(int delta);
    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_width, m_maxHeight;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QVBoxLayout* m_rows;
    QList<OptionRow*> m_options;
    int m_highlight = -1;
};

// Hangs an options card under a line edit in the navigator's overlay. The field keeps the
// keyboard: arrows move the highlight, Enter chooses, Escape closes.
class LookupPopup : public QObject {
    Q_OBJECT
public:
    using Fill = std::function<void(LookupOptionsPanel&)>;
    LookupPopup(QLineEdit* edit, QWidget* anchor, int width, int maxHeight = 320);
    ~LookupPopup() override;
    // Opens the card (or refills the open one).
    void present(const Fill& fill);
    void dismiss();
    bool isOpen() const { return m_panel != nullptr; }
    LookupOptionsPanel* panel() const { return m_panel; }
    // True while the popup itself moves the keyboard focus (the field must not react).
    bool isMovingFocus() const { return m_movingFocus; }
    void setWidth(int width) { m_width = width; }

Q_SIGNALS:
    void chosen(int index);
    // Enter with no highlighted option (the field decides what submitting means).
    void submitted();
    // Down pressed while closed.
    void openRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> m_edit;
    QPointer<QWidget> m_anchor;
    int m_width, m_maxHeight;
    QPointer<LookupOptionsPanel> m_panel;
    QPointer<Route> m_route;
    bool m_movingFocus = false;
};

// The interface language, in which the lookups ask for names and labels.
QString lookupLanguage();

// A label for text from the service or the user: never rich text.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

} // namespace kv
