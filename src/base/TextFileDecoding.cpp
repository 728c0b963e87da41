#include "base/TextFileDecoding.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace orbisk {

namespace {

// Qt's converter reaches GBK through ICU, which a build may lack.
bool HasGbk() {
    static const bool available = QStringDecoder("GBK").isValid();
    return available;
}

}  // namespace

TextEncoding DetectTextEncoding(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result is taken, not when it is called.
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);
    if (!utf8.hasError()) return TextEncoding::Utf8;
    return HasGbk() ? TextEncoding::Gbk : TextEncoding::Latin1;
}

QString DecodeText(const QByteArray& bytes, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8: {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            return utf8(bytes);
        }
        case TextEncoding::Gbk: {
            QStringDecoder gbk("GBK");
            if (gbk.isValid()) return gbk(bytes);
            break;
        }
        case TextEncoding::Latin1: break;
    }
    return QString::fromLatin1(bytes);
}

std::optional<QByteArray> EncodeText(const QString& text, TextEncoding encoding) {
    QByteArray bytes;
    switch (encoding) {
        case TextEncoding::Utf8:
            // Lone surrogates have no UTF-8 form.
            bytes = text.toUtf8();
            break;
        case TextEncoding::Gbk: {
            QStringEncoder gbk("GBK");
            if (!gbk.isValid()) return std::nullopt;
            bytes = gbk(text);
            if (gbk.hasError()) return std::nullopt;
            break;
        }
        case TextEncoding::Latin1: bytes = text.toLatin1(); break;
    }
    // A converter may put a stand-in for what it cannot hold without saying so;
    // reading the bytes back tells.
    if (DecodeText(bytes, encoding) != text) return std::nullopt;
    return bytes;
}

QString DecodeUtf8OrGbk(const QByteArray& bytes) {
    const TextEncoding encoding = DetectTextEncoding(bytes);
    QString text = DecodeText(bytes, encoding);
    // The UTF-8 decoder keeps a byte-order mark as U+FEFF; it is no part of the text.
    if (encoding == TextEncoding::Utf8 && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

bool ReadTextFile(const QString& path, QString& text) {
    text.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    text = DecodeUtf8OrGbk(bytes);
    return true;
}

}  // namespace orbisk
