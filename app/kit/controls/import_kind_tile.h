#pragma once
// The tile of an imported file's kind, shown by the import panel, the review and the documents
// tab's list of imports to validate.
#include <QString>
#include <QStringView>
#include <QWidget>

class QPainter;
class QRectF;

namespace kv {

// The icon name of a file kind ("pdf", "image", "xml", "zip", anything else).
QStringView importKindIcon(const QString& kind);

// A rounded square on the soft accent with the kind's icon at half its size.
class ImportKindTile : public QWidget {
    Q_OBJECT
public:
    ImportKindTile(QString kind, int size, QWidget* parent = nullptr);
    const QString& kind() const { return m_kind; }
    QSize sizeHint() const override { return {m_size, m_size}; }
    // The same tile drawn into `box` (a grid cell's square).
    static void paint(QPainter& painter, const QRectF& box, const QString& kind);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_kind;
    int m_size;
};

} // namespace kv
