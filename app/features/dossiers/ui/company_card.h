#pragma once
// One dossier of the dossier list, as a card of the grid or as a row of the list, and the
// arithmetic of the grid they sit in. Card and row are stateless: they show the dossier they
// are given, say whether they hold the list's keyboard selection, and report a tap (and a
// secondary click, which the list turns into the dossier's menu).
#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "models/company.h"

class QVariantAnimation;

namespace kv {

class CompanyAvatar;

// The three text styles of card and row, after the fonts in force.
QFont companyTitleFont();  // the medium title, weight 600
QFont companyDetailFont(); // the small body text (painted in the muted ink)
QFont companyBadgeFont();  // the small label, weight 600

// The one height of every card for the fonts in force: measured once per layout of the grid,
// never per card, and always a whole number.
double companyCardHeight(const QWidget* context = nullptr);
// The one height of every list row for the fonts in force.
int companyRowHeight();

// How the grid of cards is laid out over an available width.
struct CompanyGridLayout {
    int columns = 1;
    double spacing = 14;
    double rowHeight = 0; // every row exactly the card height

    // The cell of the index-th card (row-major) over `width`.
    QRectF cell(int index, double width) const;
    // The height of `count` cards laid out in rows.
    double contentHeight(int count) const;
};
CompanyGridLayout companyGridDelegate(double cardHeight, double spacing, double availableWidth);

// The texts a card and a row derive from their dossier.
struct CompanyTexts {
    QString name;
    QString details; // legal form · VAT number
    QString entries; // "companies.entries_count"
    QString badge;   // "companies.vat_prefix" and the regime label
    QString tooltip; // the name, with the details line below when there is one

    static CompanyTexts of(const Company& company);
};

// What card and row share: the dossier and its texts, the avatar, the keyboard-selection flag,
// and a press that becomes a tap only when released over the tile (a secondary click or a long
// press asks for the dossier's menu).
class CompanyTile : public QWidget {
    Q_OBJECT
public:
    const Company& company() const { return m_company; }
    const CompanyTexts& texts() const { return m_texts; }
    bool isSelected() const { return m_selected; }
    // A secondary click; the list opens the dossier's menu at this global position.
    void setOnMenu(std::function<void(QPoint)> onMenu) { m_onMenu = std::move(onMenu); }

protected:
    CompanyTile(Company company, std::function<void()> onTap, bool selected, const QString& objectName,
                QWidget* parent);
    // The avatar at its size and corner radius; the subclass places it.
    void addAvatar(int size, double radius);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    Company m_company;
    CompanyTexts m_texts;
    std::function<void()> m_onTap;
    std::function<void(QPoint)> m_onMenu;
    bool m_selected = false;
    bool m_hover = false;
    bool m_pressed = false;
    CompanyAvatar* m_avatar = nullptr;

private:
    void held();
    QTimer m_hold;
    QPoint m_pressAt;
};

class CompanyCard : public CompanyTile {
    Q_OBJECT
public:
    CompanyCard(Company company, std::function<void()> onTap, bool selected, QWidget* parent = nullptr);

    void setSelected(bool selected);

    // Where each part sits at a given size.
    struct Parts {
        QRect avatar;
        QRect name;
        QRect details;
        QRect receipt;
        QRect entries;
        QRect badge;
        QRect footer;
    };
    Parts partsAt(QSize size) const;
    Parts parts() const { return partsAt(size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class CompanyListRow : public CompanyTile {
    Q_OBJECT
public:
    CompanyListRow(Company company, std::function<void()> onTap, bool selected, QWidget* parent = nullptr);

    void setSelected(bool selected);
    // The entries block shows only in a window at least 900 wide.
    bool showsEntries() const;
    // The selected tint's strength, 0..1 (animated over 200 ms).
    double tint() const { return m_tint; }

    struct Parts {
        QRect avatar;
        QRect name;
        QRect details; // empty without a details line
        QRect receipt; // empty in a narrow window
        QRect entries;
        QRect badge;
        QRect chevron;
    };
    Parts partsAt(QSize size, int windowWidth) const;
    Parts parts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int windowWidth() const;

    double m_tint = 0;
    QVariantAnimation* m_tintAnimation = nullptr;
};

} // namespace kv
