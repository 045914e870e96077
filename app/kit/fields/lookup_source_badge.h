#pragma once
// Small views beside the lookup fields: the badge naming the register a company's data came
// from, a country's entry in selection lists, and a dossier's square avatar (logo or initials).
#include <QImage>
#include <QWidget>

#include "models/company.h"

class QVariantAnimation;

namespace kv {

class LookupSourceBadge : public QWidget {
    Q_OBJECT
public:
    explicit LookupSourceBadge(QString source, QWidget* parent = nullptr);
    void setSource(const QString& source);
    QString source() const { return m_source; }
    QString text() const;
    QColor color() const;
    bool isCompanySearch() const { return m_source == QStringLiteral("companysearch"); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_source;
};

class CountryDropdownItem : public QWidget {
    Q_OBJECT
public:
    CountryDropdownItem(const QString& code, const QString& label = {}, QWidget* parent = nullptr);
};

class CompanyAvatar : public QWidget {
    Q_OBJECT
public:
    CompanyAvatar(const Company& company, int size, double radius, QWidget* parent = nullptr);
    // The address the avatar asks for: the icon, else the logo; empty for none.
    QString imageAddress() const { return m_address; }
    bool showsImage() const { return !m_image.isNull(); }
    QString initials() const { return m_initials; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void load();
    QString m_address;
    QString m_initials;
    int m_size;
    double m_radius;
    QImage m_image;
    double m_opacity = 0;
};

// The 34-pixel picture of a search hit: its logo when one loads, else its initials on a
// light gradient.
class HitPicture : public QWidget {
    Q_OBJECT
public:
    HitPicture(QString address, QString initials, QWidget* parent = nullptr);
    bool showsImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_initials;
    QImage m_image;
};

} // namespace kv
