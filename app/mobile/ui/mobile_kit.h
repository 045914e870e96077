#pragma once
// The phone layout's small look: a frosted glass panel, a rounded card of rows, a settings row,
// a count badge, an initials avatar, a section title and the screens' background. Each reads
// the palette in force when it paints and follows the dark flag of the theme; none keeps state
// beyond what it was made with.
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "theme/palette_role.h"

class QLabel;
class QVBoxLayout;

namespace kv {

class KvSwitch;

// The colour of a person's avatar, from their key (the e-mail address) or, without one, the
// text shown: the sum of its UTF-16 code units picks one of six fixed colours.
QColor mobileAvatarColour(const QString& key);
// A count as a badge shows it: nothing below 1, "99+" from 100.
QString mobileCountText(int count);

// A panel whose fill is translucent over a blurred backdrop, clipped to its rounded outline.
class MobileGlass : public QWidget {
    Q_OBJECT
public:
    MobileGlass(QWidget* child, int radius, int blur = 10, std::optional<int> inset = std::nullopt,
                QWidget* parent = nullptr);
    int radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    int m_blur;
};

// Rows stacked in a rounded card, a hairline between two (indented to where a tile's text
// begins), never before the first.
class MobileCard : public QWidget {
    Q_OBJECT
public:
    MobileCard(std::vector<QWidget*> rows, int inset = 0, QWidget* parent = nullptr);
    int dividerCount() const { return m_dividers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_dividers = 0;
};

// A settings row: an icon in a tinted square, a title, an optional subtitle, and at the end a
// switch, else a filled check when it is the one chosen, else a chevron when it can be tapped,
// else nothing.
class MobileTile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString icon;
        QString title;
        std::optional<QString> subtitle;
        KvSwitch* toggle = nullptr;  // taken over by the tile
        std::function<void()> onTap; // none: not tappable
        bool danger = false;
    };
    explicit MobileTile(Options options, QWidget* parent = nullptr);
    bool tappable() const { return bool(m_onTap); }
    bool showsChevron() const { return m_chevron; }
    // A tappable tile marked as the one chosen shows a check where its chevron was.
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    void setSubtitle(const QString& text);
    // Keeps the title and subtitle on one line each, cut with an ellipsis when the row is too
    // narrow (the whole text then in their tooltips), and adds `detail` as a third such line
    // in `tone` when it is not empty: an account's name, address and firm, which never wrap.
    void keepLinesWhole(const QString& detail, PaletteRole tone);
    QLabel* detailLabel() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_texts = nullptr;
    QLabel* m_detail = nullptr;
    PaletteRole m_detailTone = PaletteRole::accent;
    QString m_icon;
    std::function<void()> m_onTap;
    bool m_danger = false;
    bool m_chevron = false;
    bool m_selected = false;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

// An area that runs its action on a click inside it, or on Return or Space once it has the
// keyboard; what it shows is its children's or its subclass's.
class MobileTapArea : public QWidget {
    Q_OBJECT
public:
    explicit MobileTapArea(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
};

// A pill with a count; takes no room at all below 1.
class MobileCountBadge : public QWidget {
    Q_OBJECT
public:
    MobileCountBadge(int count, std::optional<QColor> colour = std::nullopt, bool compact = false,
                     QWidget* parent = nullptr);
    int count() const { return m_count; }
    QString text() const { return mobileCountText(m_count); }
    void setCount(int count);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    std::optional<QColor> m_colour;
    bool m_compact;
};

// A round avatar with initials on a diagonal gradient of the person's colour.
class MobileInitialsAvatar : public QWidget {
    Q_OBJECT
public:
    MobileInitialsAvatar(QString text, int diameter, std::optional<QString> colourKey = std::nullopt,
                         QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    QColor baseColour() const { return mobileAvatarColour(m_key.value_or(m_text)); }
    void setText(QString text, std::optional<QString> colourKey);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<QString> m_key;
};

// A section's title: upper case, small, bold and muted, more room above than below.
class MobileSectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit MobileSectionTitle(const QString& title, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label = nullptr;
};

// The screens' ground: the background colour with a soft glow beyond the top-left corner.
class MobileBackground : public QWidget {
    Q_OBJECT
public:
    explicit MobileBackground(QWidget* content = nullptr, QWidget* parent = nullptr);
    void setContent(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout = nullptr;
};

} // namespace kv
