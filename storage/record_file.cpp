#include "record_file.h"

#include "cp932_codec.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <optional>

namespace mbp {
namespace {

// ---- Writing

QByteArray textField(const QByteArray &cp932)
{
    QByteArray field = cp932;
    // 0x22 never occurs inside a two-byte character, so doubling it on the bytes is safe.
    field.replace('"', QByteArrayView("\"\""));
    return '"' + field + '"';
}

std::optional<QByteArray> numberField(float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        value = 0; // -0 is not negative
    char digits[64];
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    return QByteArray(digits, end - digits);
}

std::optional<QByteArray> dateField(const QDate &date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return '#' + date.toString(Qt::ISODate).toLatin1() + '#';
}

// For the details of a message about a write; the windows say what happened in words of
// their own.
QString describeFileError(FileError error)
{
    switch (error) {
    case FileError::NotRegularFile:
        return QStringLiteral("not a regular file");
    case FileError::TooLarge:
        return QStringLiteral("file too large");
    default:
        return QStringLiteral("file error");
    }
}

// ---- Reading

bool isDelimiter(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

struct Field {
    enum class Shape { Empty, Quoted, Hashed, Plain };
    Shape shape = Shape::Empty;
    // Quoted: the bytes between the quotes with "" made one quote. Otherwise the bytes as they
    // stand, number signs included.
    QByteArray bytes;
};

// Finds fields on the raw bytes: the delimiters are all below 0x40 and so never part of a
// two-byte character.
class FieldScanner {
public:
    explicit FieldScanner(const QByteArray &line) : b(line) {}

    std::optional<Field> next()
    {
        while (pos < b.size() && b[pos] == ' ')
            ++pos;
        if (pos == b.size())
            return std::nullopt;

        Field field;
        const qsizetype start = pos;
        if (b[pos] == '"') {
            field.shape = Field::Shape::Quoted;
            ++pos;
            for (;;) {
                const qsizetype quote = b.indexOf('"', pos);
                if (quote < 0) {
                    field.bytes += b.sliced(pos);
                    pos = b.size();
                    break;
                }
                field.bytes += b.sliced(pos, quote - pos);
                pos = quote + 1;
                if (pos == b.size() || b[pos] != '"')
                    break;
                field.bytes += '"';
                ++pos;
            }
        } else if (b[pos] == '#') {
            field.shape = Field::Shape::Hashed;
            const qsizetype close = b.indexOf('#', pos + 1);
            pos = close < 0 ? b.size() : close + 1;
            field.bytes = b.sliced(start, pos - start);
        } else {
            while (pos < b.size() && !isDelimiter(b[pos]))
                ++pos;
            field.bytes = b.sliced(start, pos - start);
            field.shape = field.bytes.isEmpty() ? Field::Shape::Empty : Field::Shape::Plain;
        }
        endField();
        return field;
    }

    qsizetype position() const { return pos; }

private:
    // Skips what stands between a closing quote or number sign and the delimiter, then
    // consumes the delimiter: a comma, CR LF, a lone CR or a lone LF.
    void endField()
    {
        while (pos < b.size() && !isDelimiter(b[pos]))
            ++pos;
        if (pos == b.size())
            return;
        const char c = b[pos++];
        if (c == '\r' && pos < b.size() && b[pos] == '\n')
            ++pos;
    }

    const QByteArray &b;
    qsizetype pos = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<QDate> dateValue(const QByteArray &field)
{
    // #yyyy-mm-dd#
    if (field.size() != 12 || field[0] != '#' || field[11] != '#' || field[5] != '-' ||
        field[8] != '-')
        return std::nullopt;
    for (int i : {1, 2, 3, 4, 6, 7, 9, 10})
        if (!isDigit(field[i]))
            return std::nullopt;
    const QDate date(field.mid(1, 4).toInt(), field.mid(6, 2).toInt(), field.mid(9, 2).toInt());
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<double> numberValue(QByteArrayView field)
{
    while (field.endsWith(' '))
        field.chop(1);
    // fixed: no exponent, no "+"; from_chars would still take "inf" and "nan".
    if (field.isEmpty() || !(isDigit(field[0]) || field[0] == '-' || field[0] == '.'))
        return std::nullopt;
    const char *end = field.data() + field.size();
    // Whole numbers, all the calendar writes (a window position), are read as integers: the
    // floating-point reader is a part of the C++ library that a start would page in for them
    // alone. Fifteen digits always fit a double exactly; "-0" keeps its sign below.
    const bool negative = field[0] == '-';
    if (field.size() <= (negative ? 16 : 15)) {
        qint64 whole = 0;
        const auto [stop, ec] = std::from_chars(field.data(), end, whole);
        if (ec == std::errc() && stop == end && !(negative && whole == 0))
            return double(whole);
    }
    double value = 0;
    const auto [stop, ec] = std::from_chars(field.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString decoded(const QByteArray &bytes, bool &clean)
{
    cp932::Decoded d = cp932::decode(bytes);
    clean = clean && d.clean;
    return d.text;
}

RecordValue anyValue(const Field &field, bool &clean)
{
    switch (field.shape) {
    case Field::Shape::Empty:
        return std::monostate();
    case Field::Shape::Quoted:
        return decoded(field.bytes, clean);
    case Field::Shape::Hashed:
        if (const auto date = dateValue(field.bytes))
            return *date;
        break;
    case Field::Shape::Plain:
        if (const auto number = numberValue(field.bytes))
            return *number;
        break;
    }
    return decoded(field.bytes, clean);
}

} // namespace

WriteResult RecordFile::encodeRecord(const QList<RecordItem> &items, Unencodable mode)
{
    WriteResult result;
    QByteArray line;
    QString texts; // every text together, for the report of unencodable characters
    bool unencodable = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            line += ',';
        std::optional<QByteArray> field;
        if (const auto *text = std::get_if<QString>(&items[i])) {
            const cp932::Encoded encoded = cp932::encode(*text);
            unencodable = unencodable || !encoded.unencodable.isEmpty();
            texts += *text;
            field = textField(encoded.bytes);
        } else if (const auto *number = std::get_if<float>(&items[i])) {
            field = numberField(*number);
        } else if (const auto *integer = std::get_if<std::int16_t>(&items[i])) {
            field = QByteArray::number(*integer);
        } else {
            field = dateField(std::get<QDate>(items[i]));
        }
        if (!field) {
            result.error =
                QStringLiteral("item %1 cannot be written as a number or date").arg(i + 1);
            return result;
        }
        line += *field;
    }
    line += "\r\n";

    if (unencodable) {
        result.unencodable = cp932::encode(texts).unencodable;
        if (mode == Unencodable::Refuse) {
            result.status = WriteResult::Status::Unencodable;
            return result;
        }
    }
    result.status = WriteResult::Status::Ok;
    result.bytes = line;
    return result;
}

WriteResult RecordFile::writeRecord(const QString &fileName, const QList<RecordItem> &items,
                                    Unencodable mode)
{
    WriteResult result = encodeRecord(items, mode);
    if (!result.ok())
        return result;

    const StoreStatus stored = replaceStoredFile(fileName, result.bytes);
    if (!stored.ok()) {
        result.status = WriteResult::Status::Failed;
        result.bytes.clear();
        result.fileError = stored.error;
        result.error =
            stored.systemText.isEmpty() ? describeFileError(stored.error) : stored.systemText;
    }
    return result;
}

ReadResult RecordFile::readRecord(const QString &fileName, const QList<RecordTarget> &targets)
{
    ReadResult result;
    FileContents contents = readStoredFile(fileName);
    if (!contents.status.ok()) {
        result.fileError = contents.status.error;
        result.error = contents.status.systemText.isEmpty()
                           ? describeFileError(contents.status.error)
                           : contents.status.systemText;
        return result;
    }
    return readRecordFrom(contents.bytes, targets);
}

ReadResult RecordFile::readRecordFrom(const QByteArray &line, const QList<RecordTarget> &targets)
{
    ReadResult result;
    result.bytes = line;
    FieldScanner scanner(line);
    for (const RecordTarget &target : targets) {
        const std::optional<Field> field = scanner.next();
        if (!field)
            return result; // the file ends before this field
        if (QString *const *text = std::get_if<QString *>(&target)) {
            **text = field->shape == Field::Shape::Empty
                         ? QString()
                         : decoded(field->bytes, result.decodedCleanly);
        } else {
            *std::get<RecordValue *>(target) = anyValue(*field, result.decodedCleanly);
        }
        ++result.fieldsRead;
        result.fieldEnds.append(scanner.position());
    }
    result.complete = true;
    return result;
}

} // namespace mbp
