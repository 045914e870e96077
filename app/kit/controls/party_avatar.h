#pragma once
// A counterparty as a small rounded square: its logo when the service knows one, else its
// initials on a colour derived from its name. Logos come from the table of the open dossier its
// owner hands in (the session's); an avatar given none shows initials only.
#include <QColor>
#include <QImage>
#include <QMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "util/notifier.h"

class QPainter;

namespace kv {

class PartyLogoTable;

class PartyAvatar : public QWidget {
    Q_OBJECT
public:
    PartyAvatar(QString name, std::optional<QString> id, int size, QWidget* parent = nullptr);
    // With the session's logo table: shows the logo it knows, initials once the table is gone.
    PartyAvatar(QString name, std::optional<QString> id, int size, PartyLogoTable* logos, QWidget* parent = nullptr);

    static QString initials(const std::optional<QString>& name);
    static QColor colorOf(const std::optional<QString>& name);
    // The initials look drawn into `box` where no widget fits (a cell of the data grid).
    static void paintInitialsAvatar(QPainter& p, const QRectF& box, const QString& name);

    QSize sizeHint() const override { return {m_size, m_size}; }
    bool showsLogo() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    QCoro::Task<void> fetch(QString url, int generation);

    QString m_name;
    std::optional<QString> m_id;
    int m_size;
    PartyLogoTable* m_logos = nullptr;
    QString m_url;
    QImage m_image;
    int m_generation = 0;
};

namespace detail {
// Paints initials centred in `box` at 0.38 of `size`, bold.
void paintInitials(class QPainter& p, const QRectF& box, const QString& text, double size, const QColor& colour,
                   int weight = 700, double letterSpacing = 0);
// Scales `image` to cover `box` (cropping the overflow), centred.
void paintCover(class QPainter& p, const QRectF& box, const QImage& image);
} // namespace detail

} // namespace kv
