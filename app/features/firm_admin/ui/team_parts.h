#pragma once
// The small painted pieces of the firm's team screens: the toned pill badge, a member's
// initials circle, the firm's logo tile, a dossier's thumbnail, a person chip, and the colours
// they take in the theme in force.
#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "features/firm_admin/logic/team_rules.h"
#include "kit/controls/kit_style.h"
#include "models/firm.h"

class QLabel;
class QPainter;
class QScrollArea;
class QVBoxLayout;

#include "shell/page_bar.h" // leavePage

namespace kv {

class Session;

// The app bar of the firm's full pages: the back arrow (and the back keys), the bold title and
// the demo badge, then `actions`, the language menu and the refresh button.
QWidget* firmPageBar(QWidget* page, const QString& title, Session* session, const QList<QWidget*>& actions,
                     std::function<void()> refresh);

// A scrolling body whose column is centred and at most `maxWidth` wide.
struct CentredColumn {
    QScrollArea* scroll = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
};
CentredColumn centredColumn(int maxWidth, const QString& objectName);

// A card on the raised surface, in the theme's line, with rounded corners.
class TeamCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A team tone in the theme in force: its lighter twin on a dark ground.
QColor teamToneColour(team::TeamTone tone);
QColor avatarColour(const QString& seed);

// A rounded pill: an optional icon, a label in the tone, a tint of it as fill and border.
class TeamBadge : public QWidget {
    Q_OBJECT
public:
    TeamBadge(const QString& label, team::TeamTone tone, const QString& icon = {}, bool arrow = false,
              QWidget* parent = nullptr);
    QString label() const { return m_label; }
    team::TeamTone tone() const { return m_tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    team::TeamTone m_tone;
    QString m_icon;
    bool m_arrow;
};

// A chip of a member's dossiers or a dossier's people: highlighted (violet) or muted.
class PersonChip : public QWidget {
    Q_OBJECT
public:
    PersonChip(const QString& label, bool highlighted, const QString& icon, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    bool highlighted() const { return m_highlighted; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    bool m_highlighted;
    QString m_icon;
};

// A member's initials in a circle of the name's colour, greyed when inactive.
class InitialsCircle : public QWidget {
    Q_OBJECT
public:
    InitialsCircle(QString initials, QString seed, int size, bool inactive, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initials;
    QString m_seed;
    int m_size;
    bool m_inactive;
};

// A square tile with a picture from the service when it loads, else a drawn face.
class PictureTile : public QWidget {
    Q_OBJECT
public:
    enum class Kind { firm, dossier };
    // The firm's logo (its name's colour behind its initials while no logo shows).
    PictureTile(const Firm& firm, int size, QWidget* parent = nullptr);
    // A dossier's icon or logo (the brand's gradient behind its initials while none shows).
    PictureTile(const FirmCompany& company, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool showsPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load(const QString& url);

    Kind m_kind;
    int m_size;
    QString m_initials;
    QString m_seed;
    bool m_framed = false; // a firm with a logo address: white frame, the logo fitted whole
    QImage m_picture;
};

// The same looks painted straight into a row of a drawn list, at the box given.
QSize teamBadgeSize(const QString& label, const QString& icon = {}, bool arrow = false);
void paintTeamBadge(QPainter& p, const QRectF& box, const QString& label, team::TeamTone tone, const QString& icon = {},
                    bool arrow = false);
QSize personChipSize(const QString& label);
void paintPersonChip(QPainter& p, const QRectF& box, const QString& label, bool highlighted, const QString& icon);
void paintInitials(QPainter& p, const QRectF& box, const QString& initials, const QString& seed, bool inactive);
void paintPictureTile(QPainter& p, const QRectF& box, PictureTile::Kind kind, const QString& initials,
                      const QString& seed, bool framed, const QImage& picture);

} // namespace kv
