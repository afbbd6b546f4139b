#include "cp932_codec.h"

#include <QSet>
#include <QtGlobal>

#include <iconv.h>

namespace mbp::cp932 {
namespace {

// QString's units as UCS-2 rather than UTF-16: glibc converts UCS-2 itself, where UTF-16 is one
// more module to load at start. Code page 932 has nothing outside the BMP, and a surrogate pair
// (an emoji) is refused by either, which is all the encoder needs to know of it.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char *Ucs2 = "UCS-2LE";
#else
constexpr const char *Ucs2 = "UCS-2BE";
#endif
constexpr const char *Cp932 = "CP932";
constexpr char16_t ReplacementCharacter = u'\uFFFD';

class Converter {
public:
    Converter(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Without the converter (no gconv module) everything counts as unconvertible.
    bool valid() const { return cd != iconv_t(-1); }

    // Converts all of in, or returns -1.
    qsizetype convert(const void *in, size_t inSize, char *out, size_t outSize)
    {
        if (!valid())
            return -1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *inPtr = const_cast<char *>(static_cast<const char *>(in));
        char *outPtr = out;
        size_t outLeft = outSize;
        // A non-zero count means glibc substituted something: not the character itself.
        if (iconv(cd, &inPtr, &inSize, &outPtr, &outLeft) != 0 || inSize != 0)
            return -1;
        return qsizetype(outSize - outLeft);
    }

    iconv_t cd;
};

// Characters that Japanese input methods on Linux type where a Windows user types the code
// page's own one. glibc takes them one way only, so they are stored here in the bytes that
// Windows stores for the same key; they come back as the code page's own character.
struct TypedAlike {
    char16_t typed;
    char bytes[2];
};
// clang-format off
constexpr TypedAlike TypedAlikes[] = {
    {u'\u301C', {'\x81', '\x60'}}, // wave dash, back as fullwidth tilde U+FF5E
    {u'\u2016', {'\x81', '\x61'}}, // double vertical line, back as parallel to U+2225
    {u'\u2212', {'\x81', '\x7C'}}, // minus sign, back as fullwidth hyphen-minus U+FF0D
    {u'\u2014', {'\x81', '\x5C'}}, // em dash, back as horizontal bar U+2015
    {u'\u00A2', {'\x81', '\x91'}}, // cent sign, back as U+FFE0
    {u'\u00A3', {'\x81', '\x92'}}, // pound sign, back as U+FFE1
    {u'\u00AC', {'\x81', '\xCA'}}, // not sign, back as U+FFE2
};
// clang-format on

const TypedAlike *typedAlike(QStringView ch)
{
    if (ch.size() != 1)
        return nullptr;
    for (const TypedAlike &alike : TypedAlikes)
        if (ch[0].unicode() == alike.typed)
            return &alike;
    return nullptr;
}

bool isLeadByte(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// How many bytes one U+FFFD stands for. As in the WHATWG Shift_JIS decoder, a lead byte takes
// a non-ASCII byte after it along, but an ASCII byte is read again on its own, so a broken
// character cannot swallow a delimiter or a letter.
qsizetype invalidLength(const char *p, size_t left)
{
    if (left >= 2 && isLeadByte(uchar(p[0])) && uchar(p[1]) >= 0x80)
        return 2;
    return 1;
}

} // namespace

Encoded encode(QStringView text)
{
    Encoded result;
    result.bytes.reserve(text.size() * 2);
    Converter toCp932(Cp932, Ucs2);
    Converter fromCp932(Ucs2, Cp932);
    QSet<char32_t> reported;

    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView ch = text.sliced(i, pair ? 2 : 1);
        i += ch.size();

        if (const TypedAlike *alike = typedAlike(ch)) {
            result.bytes.append(alike->bytes, 2);
            continue;
        }
        char bytes[8];
        char16_t back[4];
        const qsizetype n = toCp932.convert(ch.utf16(), size_t(ch.size()) * 2, bytes, sizeof bytes);
        if (n > 0) {
            const qsizetype size =
                fromCp932.convert(bytes, size_t(n), reinterpret_cast<char *>(back), sizeof back);
            if (size > 0 && QStringView(back, size / 2) == ch) {
                result.bytes.append(bytes, n);
                continue;
            }
        }
        // Replace mode stores "?" for such a character, one "?" per character.
        result.bytes.append('?');
        const char32_t code = pair ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
        if (!reported.contains(code)) {
            reported.insert(code);
            result.unencodable.append(ch);
        }
    }
    return result;
}

Decoded decode(QByteArrayView bytes)
{
    Decoded result;
    // Every byte yields at most one UTF-16 unit: code page 932 has nothing outside the BMP.
    QString out(bytes.size(), Qt::Uninitialized);
    // Opening a converter costs more than decoding a memo's head with it: the calendar decodes
    // a month of them before its window shows, so each thread keeps one.
    thread_local Converter fromCp932(Ucs2, Cp932);
    if (fromCp932.valid())
        iconv(fromCp932.cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state

    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char *outPtr = reinterpret_cast<char *>(begin);
    size_t outLeft = size_t(out.size()) * 2;

    while (inLeft > 0) {
        if (fromCp932.valid() && iconv(fromCp932.cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        // EILSEQ for a bad sequence, EINVAL for one cut off by the end of the bytes.
        result.clean = false;
        if (outLeft < 2)
            break; // cannot happen while one byte gives at most one unit
        *reinterpret_cast<char16_t *>(outPtr) = ReplacementCharacter;
        outPtr += 2;
        outLeft -= 2;
        const qsizetype skip = invalidLength(in, inLeft);
        in += skip;
        inLeft -= size_t(skip);
    }
    out.truncate(reinterpret_cast<char16_t *>(outPtr) - begin);
    result.text = out;
    return result;
}

} // namespace mbp::cp932
