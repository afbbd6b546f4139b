/*
 * Tests cp932::encode and cp932::decode. encode returns bytes together with the characters it
 * could not encode, each listed once in the order it first appears, and every occurrence is
 * written as '?'. decode returns text and a clean flag, which is false when any byte sequence
 * became U+FFFD. Data rows pair texts with the expected bytes, and the last test walks every one-
 * and two-byte sequence to check that everything read cleanly can be written again with nothing
 * reported.
 */
#include "cp932_codec.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace mbp;

class TestCp932Codec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void unencodable_data();
    void unencodable();
    void typedPunctuation_data();
    void typedPunctuation();
    void invalidBytes_data();
    void invalidBytes();
    void everyDecodedCharacterCanBeStoredAgain();
};

void TestCp932Codec::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Golden bytes from Microsoft's code page 932 table.
    // clang-format off
    QTest::newRow("ASCII, backslash and tilde as they are")  << u"a\\~"_s      << QByteArray::fromHex("61 5C 7E");
    // Control codes are not remapped in either direction.
    QTest::newRow("control codes 1A 1C 7F keep their values") << u"\x1a\x1c\x7f"_s << QByteArray::fromHex("1A 1C 7F");
    QTest::newRow("half-width katakana")                      << u"ｱﾞ"_s       << QByteArray::fromHex("B1 DE");
    QTest::newRow("fullwidth tilde U+FF5E")                   << u"～"_s        << QByteArray::fromHex("81 60");
    QTest::newRow("horizontal bar U+2015")                    << u"―"_s        << QByteArray::fromHex("81 5C");
    QTest::newRow("fullwidth hyphen-minus U+FF0D")            << u"－"_s        << QByteArray::fromHex("81 7C");
    QTest::newRow("circled digit one, NEC row 13")            << u"①"_s        << QByteArray::fromHex("87 40");
    QTest::newRow("small roman numeral one, IBM extension")   << u"ⅰ"_s        << QByteArray::fromHex("FA 40");
    QTest::newRow("ladder taka U+9AD9")                        << u"髙"_s        << QByteArray::fromHex("FB FC");
    QTest::newRow("saki U+FA11")                               << u"﨑"_s        << QByteArray::fromHex("FA B1");
    // The row checks that a second byte which alone would be the backslash stays paired with its
    // lead byte.
    QTest::newRow("5C as a second byte")                       << u"日の予定"_s   << QByteArray::fromHex("93 FA 82 CC 97 5C 92 E8");
    // clang-format on
}

void TestCp932Codec::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    const cp932::Encoded encoded = cp932::encode(text);
    // Compares hex with spaces so that a failure prints readable bytes.
    QCOMPARE(encoded.bytes.toHex(' '), bytes.toHex(' '));
    // An empty report means no character was replaced.
    QCOMPARE(encoded.unencodable, QString());

    const cp932::Decoded decoded = cp932::decode(bytes);
    QCOMPARE(decoded.text, text);
    // clean means no sequence was turned into U+FFFD on the way back.
    QVERIFY(decoded.clean);
}

void TestCp932Codec::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QByteArray>("replaced");

    // clang-format off
    // glibc maps these one way only: they would come back as other characters.
    // glibc maps these one way only, and what they would come back as is another key.
    QTest::newRow("yen sign U+00A5, back as 5C")       << u"¥5"_s << u"¥"_s << QByteArray("?5");
    QTest::newRow("overline U+203E, back as 7E")       << u"‾"_s  << u"‾"_s << QByteArray("?");
    // Not in the table at all.
    QTest::newRow("accented letter")                   << u"café"_s << u"é"_s << QByteArray("caf?");
    // A surrogate pair counts as one character: one '?' is written, and the pair is reported
    // whole.
    QTest::newRow("emoji: one ? for the pair")         << u"a😀b"_s << u"😀"_s << QByteArray("a?b");
    QTest::newRow("kanji outside the BMP")             << u"𠮷野家"_s << u"𠮷"_s << QByteArray::fromHex("3F 96 EC 89 C6");
    // A lone surrogate is reported as it is and written as one '?'.
    QTest::newRow("lone surrogate")                    << QString(QChar(0xD800)) << QString(QChar(0xD800)) << QByteArray("?");
    // The five unencodable occurrences each become '?', "x" stays, and the wave dash is stored as
    // in typedPunctuation. The report lists ¥, ‾ and 😀 once each.
    QTest::newRow("each character once, in order")     << u"¥x‾¥😀‾〜"_s << u"¥‾😀"_s << QByteArray::fromHex("3F 78 3F 3F 3F 3F 81 60");
    // clang-format on
}

void TestCp932Codec::unencodable()
{
    QFETCH(QString, text);
    QFETCH(QString, reported);
    QFETCH(QByteArray, replaced);

    const cp932::Encoded encoded = cp932::encode(text);
    QCOMPARE(encoded.unencodable, reported);
    QCOMPARE(encoded.bytes, replaced);
}

// What Japanese input methods on Linux type for these keys is stored in the bytes a Windows
// user typing the same text stores, without a question, and reads back as Windows shows it.
void TestCp932Codec::typedPunctuation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("back");

    // clang-format off
    QTest::newRow("wave dash U+301C")            << u"10時〜12時"_s << QByteArray::fromHex("31 30 8E 9E 81 60 31 32 8E 9E") << u"10時～12時"_s;
    // Read back as the form in the back column, so the text changes after a save while the bytes
    // stay the same.
    QTest::newRow("double vertical line U+2016") << u"‖"_s << QByteArray::fromHex("81 61") << u"∥"_s;
    QTest::newRow("minus sign U+2212")           << u"−3"_s << QByteArray::fromHex("81 7C 33") << u"－3"_s;
    QTest::newRow("em dash U+2014")              << u"—"_s << QByteArray::fromHex("81 5C") << u"―"_s;
    QTest::newRow("cent sign U+00A2")            << u"¢"_s << QByteArray::fromHex("81 91") << u"￠"_s;
    QTest::newRow("pound sign U+00A3")           << u"£"_s << QByteArray::fromHex("81 92") << u"￡"_s;
    QTest::newRow("not sign U+00AC")             << u"¬"_s << QByteArray::fromHex("81 CA") << u"￢"_s;
    // clang-format on
}

void TestCp932Codec::typedPunctuation()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    QFETCH(QString, back);

    const cp932::Encoded encoded = cp932::encode(typed);
    QCOMPARE(encoded.unencodable, QString());
    QCOMPARE(encoded.bytes.toHex(' '), stored.toHex(' '));
    // Decodes the bytes encode produced, so one row checks both directions together.
    const cp932::Decoded decoded = cp932::decode(encoded.bytes);
    QCOMPARE(decoded.text, back);
    QVERIFY(decoded.clean);
}

void TestCp932Codec::invalidBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("lead byte cut off at the end")         << QByteArray::fromHex("41 93")       << u"A\uFFFD"_s;
    // The lead byte is followed by a comma, which cannot be a trail byte, so the comma is read as
    // a character of its own.
    QTest::newRow("lead byte before a comma keeps it")    << QByteArray::fromHex("81 2C 41")    << u"\uFFFD,A"_s;
    QTest::newRow("unassigned lead, ASCII trail kept")    << QByteArray::fromHex("85 40")       << u"\uFFFD@"_s;
    // Unlike the row above, the trail byte is not ASCII, so the pair is consumed as a single
    // replacement.
    QTest::newRow("unassigned pair is one replacement")   << QByteArray::fromHex("85 80 41")    << u"\uFFFDA"_s;
    QTest::newRow("undefined single bytes 80 A0 FD FE FF") << QByteArray::fromHex("80 A0 FD FE FF") << u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"_s;
    QTest::newRow("valid text around a bad byte")         << QByteArray::fromHex("93 FA FF 92 E8") << u"日\uFFFD定"_s;
    // clang-format on
}

void TestCp932Codec::invalidBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const cp932::Decoded decoded = cp932::decode(bytes);
    QCOMPARE(decoded.text, text);
    // Every row here must report an unclean decode.
    QVERIFY(!decoded.clean);
}

// A memo that was read without a decoding error must save again without asking the user,
// even where the table has two codes for one character (NEC and IBM rows).
void TestCp932Codec::everyDecodedCharacterCanBeStoredAgain()
{
    int characters = 0;
    // Skips sequences that do not decode cleanly and counts the rest, so the final check can tell
    // whether the loop reached the table.
    const auto check = [&characters](const QByteArray &bytes) {
        const cp932::Decoded decoded = cp932::decode(bytes);
        if (!decoded.clean)
            return;
        ++characters;
        const cp932::Encoded encoded = cp932::encode(decoded.text);
        QVERIFY2(encoded.unencodable.isEmpty(), bytes.toHex(' ').constData());
        QCOMPARE(cp932::decode(encoded.bytes).text, decoded.text);
    };
    for (int lead = 0x00; lead <= 0xFF; ++lead) {
        // These leads are tried alone. Every other lead is paired with each trail from 0x40
        // through 0xFC.
        if (lead < 0x80 || (lead >= 0xA0 && lead <= 0xDF) || lead >= 0xFD) {
            check(QByteArray(1, char(lead)));
        } else {
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                check(QByteArray{char(lead), char(trail)});
        }
        // Stops after the first failing lead byte instead of reporting thousands of failures.
        if (QTest::currentTestFailed())
            return;
    }
    // The loop really met the table: 128 ASCII, 63 katakana and thousands of pairs.
    QVERIFY(characters > 7000);
}

QTEST_GUILESS_MAIN(TestCp932Codec)
#include "tst_cp932_codec.moc"
