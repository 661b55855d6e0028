/*
 * Produces file contents of a requested length from a seeded random generator. seedFor() turns the
 * name into the seed, and program(), text() and packed() each start their own generator from it,
 * so they share no state and can be called in any order. The helpers advance the generator they
 * are given. The order and number of draws are therefore part of the result: a changed draw or
 * word list alters the bytes that follow.
 */
#include "ContentSynthesizer.h"

#include <zlib.h>

#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace {

const int PageBytes = 4096;
const int ProgramHeaderBytes = 0x400;

const char *const EnglishWords[] = {
    "stream", "scene", "source", "audio", "video", "encoder", "bitrate", "output",
    "filter", "preview", "record", "replay", "buffer", "canvas", "display", "capture",
    "window", "monitor", "device", "volume", "mixer", "transition", "studio", "profile",
    "service", "server", "key", "frame", "rate", "sample", "channel", "quality",
    "preset", "codec", "format", "color", "range", "space", "scale", "crop",
    "mask", "opacity", "delay", "sync", "offset", "chroma", "luma", "gamma",
    "contrast", "brightness", "saturation", "noise", "gain", "limiter", "browser", "text",
    "image", "media", "slideshow", "game", "title", "live", "start", "stop",
};

const char *const ChineseWords[] = {
    "直播", "场景", "来源", "音频", "视频", "编码器", "码率", "输出",
    "滤镜", "预览", "录制", "回放", "设置", "画布", "显示", "捕获",
    "窗口", "设备", "音量", "混音器", "转场", "配置", "服务", "服务器",
    "帧率", "采样", "声道", "质量", "预设", "格式", "颜色", "美颜",
};

void fillRandom(QRandomGenerator &random, char *out, qint64 bytes)
{
    std::array<quint32, PageBytes / 4> words;
    for (qint64 done = 0; done < bytes; done += PageBytes) {
        // A full page is drawn even when fewer bytes are left, and the copy is cut to what
        // remains. A shorter request thus yields the beginning of a longer one.
        random.fillRange(words.data(), words.size());
        std::memcpy(out + done, words.data(), size_t(qMin<qint64>(PageBytes, bytes - done)));
    }
}

template <size_t N>
const char *pick(QRandomGenerator &random, const char *const (&words)[N])
{
    // N is deduced from the array, so the word lists can grow without a separate count; bounded()
    // excludes N itself.
    return words[random.bounded(quint32(N))];
}

// Settings-file lines: Key.Name="some words", in the file's language.
QByteArray textLine(QRandomGenerator &random, bool chinese)
{
    // The key is English in both languages; only the quoted words follow `chinese`, and they are
    // joined without spaces.
    QByteArray key = pick(random, EnglishWords);
    key[0] = char(toupper(key[0]));
    key += '.';
    key += pick(random, EnglishWords);
    QByteArray line = key + "=\"";
    const int words = 1 + int(random.bounded(6u));
    for (int i = 0; i < words; ++i) {
        if (i > 0 && !chinese)
            line += ' ';
        line += chinese ? pick(random, ChineseWords) : pick(random, EnglishWords);
    }
    return line + "\"\r\n";
}

// A page of names and strings as a program's read-only data holds them.
void fillStrings(QRandomGenerator &random, char *out, int bytes)
{
    int used = 0;
    while (used < bytes) {
        QByteArray word = pick(random, EnglishWords);
        word += random.bounded(2u) ? "_" : "\0";
        // The last word is cut off where the page ends.
        const int n = qMin(bytes - used, word.size());
        std::memcpy(out + used, word.constData(), size_t(n));
        used += n;
    }
}

// A page of tables: one random word every 32 bytes, zeros around it.
void fillTable(QRandomGenerator &random, char *out, int bytes)
{
    // Writes just 4 of every 32 bytes, 512 in a full page, and relies on the caller's buffer being
    // zeroed already.
    for (int at = 0; at + 4 <= bytes; at += 32) {
        const quint32 value = random.generate();
        std::memcpy(out + at, &value, 4);
    }
}

void writeProgramHeader(QByteArray *out)
{
    static const char stub[] = "This program cannot be run in DOS mode.\r\r\n$";
    QByteArray header(ProgramHeaderBytes, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    header[0x3c] = char(0x80);                  // offset of the PE header
    // The text is 43 bytes long without its terminator, so it ends at 0x79, before the PE header
    // at 0x80.
    std::memcpy(header.data() + 0x4e, stub, sizeof stub - 1);
    // The length is given explicitly because the signature contains zero bytes.
    std::memcpy(header.data() + 0x80, "PE\0\0\x4c\x01", 6);  // i386
    // Outputs shorter than the header receive just its first part.
    std::memcpy(out->data(), header.constData(), size_t(qMin<qint64>(out->size(), header.size())));
}

} // namespace

quint32 ContentSynthesizer::seedFor(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(utf8.constData()), uInt(utf8.size())));
}

// Code pages do not compress, string and table pages do, and the padding
// between sections is all zeros: the mix packs to about 40 %, like the
// product's real binaries.
QByteArray ContentSynthesizer::program(const QString &name, qint64 size)
{
    QRandomGenerator random(seedFor(name));
    // The zero fill matters: rolls of 80 and above, about a fifth of the pages, write nothing and
    // remain as padding, and the table pages need it as well. The cast means that the size must
    // fit an int.
    QByteArray out(int(size), '\0');
    writeProgramHeader(&out);
    // Pages start right after the header, at 0x400, and the last one may be short.
    for (qint64 at = ProgramHeaderBytes; at < size; at += PageBytes) {
        const int bytes = int(qMin<qint64>(PageBytes, size - at));
        const quint32 roll = random.bounded(100u);
        if (roll < 25)
            fillRandom(random, out.data() + at, bytes);
        else if (roll < 55)
            fillStrings(random, out.data() + at, bytes);
        else if (roll < 80)
            fillTable(random, out.data() + at, bytes);
    }
    return out;
}

QByteArray ContentSynthesizer::text(const QString &name, qint64 size)
{
    QRandomGenerator random(seedFor(name));
    // The language comes from the name alone: a folder or file beginning with `zh-`, or `_zh_`
    // anywhere, selects Chinese.
    const bool chinese = name.contains(QLatin1String("/zh-")) || name.contains(QLatin1String("_zh_"));
    QByteArray out;
    // The loop overshoots by less than one line. The longest possible line is 91 bytes, so the
    // extra 256 avoid a reallocation.
    out.reserve(int(size) + 256);
    while (out.size() < size)
        out += textLine(random, chinese);
    out.truncate(int(size));
    return out;
}

QByteArray ContentSynthesizer::packed(const QString &name, qint64 size)
{
    QRandomGenerator random(seedFor(name));
    // The buffer can start uninitialised because fillRandom() writes every byte of it.
    QByteArray out(int(size), Qt::Uninitialized);
    fillRandom(random, out.data(), size);
    return out;
}
