/*
 * Carries byte strings into QString and back without loss. DecodeArgument walks the bytes, taking
 * each sequence ValidSequence accepts as its character and each other byte as one escape unit.
 * EncodeArgument reverses this: it copies runs of ordinary text out as UTF-8 and turns each
 * unpaired escape unit back into its single byte.
 */
#include "base/ArgumentText.h"

#include <cstdint>

namespace orbisk {

namespace {

// Byte 0x80 maps to U+DC80 and byte 0xFF to U+DCFF. Bytes below 0x80 are always valid ASCII and
// are never escaped.
constexpr char16_t kEscapeBase = 0xDC00;  // + a byte of 0x80..0xFF

// Length of the valid UTF-8 sequence at text[at] and its code point; 0 when
// the bytes there are no valid sequence (overlong forms and surrogates included).
size_t ValidSequence(const std::string& text, size_t at, char32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid, so its lead byte is escaped on its
    // own.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // For example, C0 80 spells 0 in two bytes, which is under the minimum of 0x80, so each of the
    // two bytes is escaped.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

QString DecodeArgument(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const size_t length = ValidSequence(bytes, at, code);
        if (length == 0) {
            // Only this byte is escaped. The scan resumes at the next byte, which may start a
            // valid sequence.
            text += QChar(static_cast<char16_t>(kEscapeBase + static_cast<uint8_t>(bytes[at])));
            ++at;
            continue;
        }
        // fromUcs4 yields a surrogate pair for code points above U+FFFF.
        text += QString::fromUcs4(&code, 1);
        at += length;
    }
    return text;
}

std::string EncodeArgument(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        // Ordinary text goes out as UTF-8, one run at a time between escapes.
        if (end > runStart) bytes += text.mid(runStart, end - runStart).toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A unit right after a high surrogate is the second half of a pair, not an escape, even
        // when it falls in U+DC80..U+DCFF.
        const bool escaped =
            unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF && (i == 0 || !text[i - 1].isHighSurrogate());
        if (!escaped) continue;
        flushRun(i);
        // For example, U+DC80 minus the base gives back byte 0x80.
        bytes += static_cast<char>(unit - kEscapeBase);
        runStart = i + 1;
    }
    flushRun(text.size());
    return bytes;
}

QStringList DecodeArguments(const std::vector<std::string>& words) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(words.size()));
    for (const std::string& word : words) list.append(DecodeArgument(word));
    return list;
}

}  // namespace orbisk
