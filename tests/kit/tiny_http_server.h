#pragma once
// A loopback HTTP server for the picture tests: every request gets the same reply.
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace rulestest {

// A one-route loopback HTTP server that answers every request with the same reply and keeps
// the request heads it saw.
class TinyServer : public QObject {
public:
    QByteArray status = "200 OK";
    QByteArray body;
    QByteArray extraHeaders;
    QList<QByteArray> heads;

    TinyServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer[socket] += socket->readAll();
                    if (!buffer[socket].contains("\r\n\r\n"))
                        return;
                    heads << buffer[socket];
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                                  + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path = QStringLiteral("/logo.png")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

private:
    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffer;
};

inline QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(0x2b, 0x99, 0x6a));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace rulestest
