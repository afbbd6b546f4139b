#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace mbp::cp932 {

// Windows code page 932 through glibc iconv. glibc's table agrees with Microsoft's on every
// character that survives a round trip, but it also takes a few characters one way only, so
// encode() checks every character by decoding its bytes again. Of those, the punctuation that
// Japanese input methods type ("〜" U+301C, "−" U+2212 and five more) is stored in the bytes a
// Windows user would store, and comes back as the code page's own character ("～", "－"); "¥"
// and "‾", which would come back as "\" and "~", stay unencodable.

struct Encoded {
    QByteArray bytes;    // each character that cannot be stored as it is becomes "?" here
    QString unencodable; // those characters, each once, in order of first appearance
};

struct Decoded {
    QString text;      // each invalid or truncated sequence becomes U+FFFD
    bool clean = true; // false when some bytes were not valid code page 932
};

Encoded encode(QStringView text);
Decoded decode(QByteArrayView bytes);

} // namespace mbp::cp932
