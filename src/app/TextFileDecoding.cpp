#include "app/TextFileDecoding.h"

#include <QFile>
#include <QStringDecoder>

namespace orbisk {

QString DecodeUtf8OrGbk(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        // The decoder keeps a byte-order mark as U+FEFF; it is no part of the text.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    // Qt's converter reaches GBK through ICU; without it, Latin-1 at least keeps
    // every ASCII key and section name readable.
    QStringDecoder gbk("GBK");
    if (gbk.isValid()) return gbk(bytes);
    return QString::fromLatin1(bytes);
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
