#include <QApplication>
#include <QMainWindow>

#include "app_entry.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    QStringList links;
    for (const QString& arg : application.arguments().mid(1))
        if (arg.startsWith(QStringLiteral("kestravon://")))
            links << arg;
    window.setCentralWidget(kv::startApplication(links, &window));
    window.resize(1324, 805);
    window.show();
    return application.exec();
}
