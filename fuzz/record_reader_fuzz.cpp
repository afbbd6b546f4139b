// Feeds arbitrary bytes to the record reader, then checks what it read: every text read
// cleanly must write back and read back unchanged. All in memory: the reader of a file reads
// its bytes once and hands them to the same readRecordFrom, and a disk write per input would
// cost the fuzzer most of its speed.
#include "cp932_codec.h"
#include "record_file.h"

#include <QByteArray>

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
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The same fields once as any-kind values and once as texts.
    std::array<RecordValue, Fields> values;
    std::array<QString, Fields> texts;
    QList<RecordTarget> valueTargets, textTargets;
    for (int i = 0; i < Fields; ++i) {
        valueTargets.append(&values[i]);
        textTargets.append(&texts[i]);
    }
    const ReadResult asValues = RecordFile::readRecordFrom(bytes, valueTargets);
    const ReadResult asTexts = RecordFile::readRecordFrom(bytes, textTargets);
    check(asValues.fieldsRead == asTexts.fieldsRead, "field counts differ between target kinds");
    check(asValues.ok() == (asValues.fieldsRead == Fields), "ok does not match the fields read");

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
    const WriteResult written = RecordFile::encodeRecord(items);
    check(written.ok(), "a text read cleanly could not be written back");

    std::array<QString, Fields> again;
    QList<RecordTarget> againTargets;
    for (int i = 0; i < asTexts.fieldsRead; ++i)
        againTargets.append(&again[i]);
    const ReadResult reread = RecordFile::readRecordFrom(written.bytes, againTargets);
    check(reread.ok() && reread.decodedCleanly, "rewritten file did not read back");
    for (int i = 0; i < asTexts.fieldsRead; ++i)
        check(again[i] == texts[i], "text changed through a write and a read");
    return 0;
}
