#pragma once

#include <QTextCodec>

namespace Tavio {

// How the extraction reads entry names that lack the UTF-8 flag (general
// purpose bit 11). Older Windows zip tools write them in the system's code
// page, the vendor's (ProductDefinition.h, GBK for Simplified Chinese);
// others write UTF-8 without saying so. A name that is valid UTF-8 is read
// as UTF-8, any other in the vendor's code page: a Chinese name in GBK is
// next to never valid UTF-8, since UTF-8 wants 0x80-0xBF after every lead
// byte and GBK's second bytes mostly lie elsewhere.
//
// Set it on a QuaZip before opening it: archive.setFileNameCodec(ArchiveNameCodec::instance()).
class ArchiveNameCodec : public QTextCodec
{
public:
    // The one instance; Qt keeps every codec until the program ends.
    static QTextCodec *instance();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override;

private:
    ArchiveNameCodec();

    QTextCodec *m_utf8;
    QTextCodec *m_legacy;
};

} // namespace Tavio
