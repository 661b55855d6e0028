#pragma once

#include <QByteArray>
#include <QString>

// Raw deflate streams (no zlib header), as ZIP archives hold them.
class DeflateEncoder
{
public:
    static QByteArray deflate(const QByteArray &data);

    // A stream of exactly `size` bytes that inflates to `data`: the head of
    // `data` deflated, the rest in stored blocks, then a few empty blocks to
    // make up the last bytes. Fails when `size` is out of reach.
    static QByteArray deflateToSize(const QByteArray &data, qint64 size, QString *error);

    static bool inflatesTo(const QByteArray &stream, const QByteArray &data);

private:
    static QByteArray deflateHead(const QByteArray &data, qint64 headBytes);
    static QByteArray deflateBytes(const QByteArray &data, qint64 bytes, int flush);
    static void appendStoredBlocks(QByteArray *stream, const char *data, qint64 bytes);
    static bool appendPaddingAndEnd(QByteArray *stream, qint64 paddingBytes);
};
