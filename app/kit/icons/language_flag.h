#pragma once
// The small flag that stands for an interface language in the language menus.
#include <QWidget>

namespace kv {

class LanguageFlag : public QWidget {
    Q_OBJECT
public:
    // `width` in logical pixels (18, 22 or 26 in the menus); the flag is 3:2.
    explicit LanguageFlag(QString languageCode, int width = 22, QWidget* parent = nullptr);

    // The country whose flag stands for a language: "en" is "gb"; others pass on lower-cased.
    static QString countryFor(const QString& languageCode);
    const QString& country() const { return m_country; }

    static void paintFlag(QPainter& p, const QRectF& box, const QString& country);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_country;
    int m_width;
};

} // namespace kv
