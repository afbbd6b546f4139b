// Feeds arbitrary bytes to the record reader as a stored file, then checks what it read:
// every text read cleanly must write back and read back unchanged.
#include "cp932_codec.h"
#include "record_file.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace mbp;

namespace {

constexpr int Fields = 8;

void check(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "record_reader_fuzz: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString input = dir.filePath(QStringLiteral("input.dat"));
    static const QString output = dir.filePath(QStringLiteral("output.dat"));

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(input);
        check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
              "cannot write the input file");
    }

    // The same fields once as any-kind values and once as texts.
    std::array<RecordValue, Fields> values;
    std::array<QString, Fields> texts;
    QList<RecordTarget> valueTargets, textTargets;
    for (int i = 0; i < Fields; ++i) {
        valueTargets.append(&values[i]);
        textTargets.append(&texts[i]);
    }
    const ReadResult asValues = RecordFile::readRecord(input, valueTargets);
    const ReadResult asTexts = RecordFile::readRecord(input, textTargets);
    check(asValues.fieldsRead == asTexts.fieldsRead, "field counts differ between target kinds");
    check(asValues.ok == (asValues.fieldsRead == Fields), "ok does not match the fields read");

    // A text field and an any-kind field of the same bytes agree whenever the value is a text.
    for (int i = 0; i < asValues.fieldsRead; ++i) {
        if (const auto *text = std::get_if<QString>(&values[i]))
            check(*text == texts[i], "any-kind text differs from the text target");
        if (std::holds_alternative<std::monostate>(values[i]))
            check(texts[i].isEmpty(), "empty field gave a text");
    }

    const cp932::Decoded whole = cp932::decode(bytes);
    if (whole.clean)
        check(cp932::encode(whole.text).unencodable.isEmpty(), "decoded text does not re-encode");
    if (!asTexts.decodedCleanly)
        return 0;

    QList<RecordItem> items;
    for (int i = 0; i < asTexts.fieldsRead; ++i)
        items.append(texts[i]);
    if (items.isEmpty())
        return 0;
    const WriteResult written = RecordFile::writeRecord(output, items);
    check(written.ok(), "a text read cleanly could not be written back");

    std::array<QString, Fields> again;
    QList<RecordTarget> againTargets;
    for (int i = 0; i < asTexts.fieldsRead; ++i)
        againTargets.append(&again[i]);
    const ReadResult reread = RecordFile::readRecord(output, againTargets);
    check(reread.ok && reread.decodedCleanly, "rewritten file did not read back");
    for (int i = 0; i < asTexts.fieldsRead; ++i)
        check(again[i] == texts[i], "text changed through a write and a read");
    return 0;
}
