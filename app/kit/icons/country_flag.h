#pragma once
// The flag of a two-letter country code, drawn 4:3. Pictures come from the application's own
// assets first, then from the system's ISO flag set; a code without a picture shows a tile
// with the code.
#include <QWidget>

class QSvgRenderer;

namespace kv {

// The renderer of a country's 4:3 flag, or nullptr when no picture is installed. Cached.
QSvgRenderer* flagRenderer(const QString& lowerCaseCode);

class CountryFlag : public QWidget {
    Q_OBJECT
public:
    CountryFlag(QString code, int width, double radius = 2, QWidget* parent = nullptr);

    // The code as shown on the fallback tile (as typed, upper-cased); empty when a picture shows.
    QString fallbackText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_code; // as given
    int m_width;
    double m_radius;
};

// The phone field's flag: the picture or, until one is available, an empty box; radius 3.
class PhoneCountryFlag : public QWidget {
    Q_OBJECT
public:
    PhoneCountryFlag(QString code, int width, QWidget* parent = nullptr);
    void setCode(const QString& code);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_code;
    int m_width;
};

} // namespace kv
