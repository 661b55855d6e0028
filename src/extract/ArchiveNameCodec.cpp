#include "extract/ArchiveNameCodec.h"

#include "ProductDefinition.h"

namespace Tavio {

ArchiveNameCodec::ArchiveNameCodec()
    : m_utf8(QTextCodec::codecForMib(106))
    , m_legacy(QTextCodec::codecForName(Product::ArchiveCodePage))
{
    if (!m_legacy)
        m_legacy = QTextCodec::codecForLocale();
}

QTextCodec *ArchiveNameCodec::instance()
{
    static QTextCodec *const codec = new ArchiveNameCodec;
    return codec;
}

QByteArray ArchiveNameCodec::name() const
{
    return QByteArrayLiteral("x-tavio-archive-names");
}

int ArchiveNameCodec::mibEnum() const
{
    return -4000; // none of IANA's numbers, so codecForMib() never picks it
}

QString ArchiveNameCodec::convertToUnicode(const char *in, int length, ConverterState *) const
{
    // Names come whole, never in pieces, so no state carries over.
    ConverterState strict(QTextCodec::ConvertInvalidToNull);
    const QString utf8 = m_utf8->toUnicode(in, length, &strict);
    if (strict.invalidChars == 0 && strict.remainingChars == 0)
        return utf8;
    return m_legacy->toUnicode(in, length);
}

QByteArray ArchiveNameCodec::convertFromUnicode(const QChar *in, int length, ConverterState *) const
{
    return m_utf8->fromUnicode(in, length);
}

} // namespace Tavio
