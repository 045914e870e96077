#pragma once
// The small views the phone's three tabs are made of: pills, statistic tiles, the empty
// state, the enterprise number with its flag, the filter chips, the search field, and the rows
// of a dossier, a conversation and a colleague.
#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "mobile/logic/mobile_values.h"
#include "models/company.h"

class QLabel;
class QPainter;
class QPushButton;

namespace kv {

// Sizes of the phone's home screens, in one place.
namespace mobile_home_size {
inline constexpr int sideMargin = 16;
inline constexpr int gap = 10;
inline constexpr int pillGap = 6;
inline constexpr int cardRadius = 18;
inline constexpr int statRadius = 16;
inline constexpr int pillRadius = 20;
inline constexpr int dossierAvatar = 50;
inline constexpr int dossierAvatarRadius = 14;
inline constexpr int pageAvatar = 64;
inline constexpr int pageAvatarRadius = 18;
inline constexpr int conversationAvatar = 52;
inline constexpr int contactAvatar = 42;
inline constexpr int pillIcon = 13;
inline constexpr int statIcon = 18;
inline constexpr int emptyIcon = 44;
inline constexpr int tabBarHeight = 64;
inline constexpr int tabBarRadius = 34;
inline constexpr int tabBarBottom = 12;
inline constexpr int tabBarClearance = 110;
inline constexpr int searchClearance = 120;
inline constexpr int buttonHeight = 52;
} // namespace mobile_home_size

// The fixed colours of the three kinds of figure: documents, unread messages, dossiers and CODA.
QColor mobileDocumentsColour();
QColor mobileUnreadColour();
QColor mobileSkyColour();

// A rounded box on `fill` with the line-coloured border: cards, tiles and indicators.
void paintMobileBox(QPainter& p, const QRect& box, int radius, const QColor& fill);

// A small rounded label in one colour: an icon (or a Peppol mark) and a text.
class MobilePill : public QWidget {
    Q_OBJECT
public:
    MobilePill(QString icon, QString text, QColor colour, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon; // empty: the Peppol mark
    QString m_text;
    QColor m_colour;
};

// A statistic: an icon, a value in large type and its label, on a bordered tile.
class MobileStat : public QWidget {
    Q_OBJECT
public:
    MobileStat(QString icon, QString value, QString label, QColor colour, QWidget* parent = nullptr);
    QString value() const { return m_value; }
    // Shows new figures on the same tile: a row of tiles made again would leave the room empty
    // until the new ones are shown, and what lies below would jump up and back.
    void set(QString value, QString label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon, m_value, m_label;
    QColor m_colour;
};

// A large muted icon over a centred muted text.
QWidget* mobileEmpty(const QString& icon, const QString& text, QWidget* parent = nullptr);

// The dossier's enterprise number (else VAT number) after its country's flag, or the
// catalogue's words for none.
QWidget* mobileEnterpriseNumber(const Company& company, int fontSize, QWidget* parent = nullptr);
// The identifier parsed as shown, in its compact form; empty without one.
QString mobileCompactIdentifier(const Company& company);

// One chip per label; the chosen one stands out. `chosen` is called with the index tapped.
class MobileChips : public QWidget {
    Q_OBJECT
public:
    MobileChips(const QStringList& labels, int selected, std::function<void(int)> chosen, QWidget* parent = nullptr);
    void select(int index);
    QPushButton* chip(int index) const { return m_chips.at(std::size_t(index)); }

private:
    std::vector<QPushButton*> m_chips;
    std::function<void(int)> m_chosen;
};

// The rounded search field of the tabs, with a leading icon and, when asked, a clear button.
QLineEdit* mobileSearchField(const QString& hint, const QString& icon, bool clearButton, QWidget* parent = nullptr);

// The title and subtitle a tab starts with, and its actions on the right.
QWidget* mobileHomeHeader(const QString& title, const QString& subtitle, const std::vector<QWidget*>& actions,
                          QWidget* parent = nullptr);

void setMobileHeaderSubtitle(QWidget* header, const QString& subtitle);

// A pressable rounded card on the surface colour.
class MobilePressCard : public QFrame {
    Q_OBJECT
public:
    explicit MobilePressCard(QWidget* parent = nullptr);
    std::function<void()> onTap;
    std::function<void()> onPressed;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool m_down = false;
};

// The CODA pill's text for a glance.
QString mobileCodaText(const DossierGlance& glance);

// A dossier as the dossiers tab and the search show it.
MobilePressCard* mobileDossierCard(const Company& company, const DossierGlance& glance, QWidget* parent = nullptr);

// A conversation as the messages tab and the search show it.
MobilePressCard* mobileConversationTile(const MobileConversation& conversation, const QString& stamp,
                                        QWidget* parent = nullptr);

// The line under a conversation's name: sender and preview, or the words for files or none.
QString mobileConversationLine(const MobileConversation& conversation);

// A colleague of the user's firms; it does nothing when touched.
QWidget* mobileContactTile(const MobileContact& contact, QWidget* parent = nullptr);
// Up to two initials of the name, in capitals.
QString mobileInitials(const QString& name);

} // namespace kv
