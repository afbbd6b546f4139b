#pragma once

#include "stored_file.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <variant>

namespace mbp {

// One value of a record line, written by kind: a text in double quotes, a single-precision
// number or a 16-bit integer in plain decimal, a date as #yyyy-mm-dd#.
using RecordItem = std::variant<QString, float, std::int16_t, QDate>;

// What an "any kind" target takes from a field: nothing (an empty field), a text (a quoted
// field), a number (an unquoted decimal field) or a date (a #yyyy-mm-dd# field).
using RecordValue = std::variant<std::monostate, QString, double, QDate>;

// A read target: a text target or an any-kind target, filled in place.
using RecordTarget = std::variant<QString *, RecordValue *>;

struct WriteResult {
    enum class Status {
        Ok,
        Unencodable, // the texts hold characters code page 932 cannot store; nothing written
        Failed,      // the file could not be created or written; an earlier file is intact
    };
    Status status = Status::Failed;
    QByteArray bytes;    // the record line as stored, when Ok
    QString unencodable; // each character that cannot be stored, once, in order of appearance
    QString error;       // the reason, in plain words, when Failed
    FileError fileError = FileError::None; // what the file system said, when Failed
    bool ok() const { return status == Status::Ok; }
};

struct ReadResult {
    bool complete = false;                 // every target got its field
    bool decodedCleanly = true;            // false when some bytes were not valid code page 932
    int fieldsRead = 0;                    // how many targets, from the first, got a field
    FileError fileError = FileError::None; // why the file could not be read, if it could not
    QString error;                         // the same in words, for a reader to name on stderr
    QByteArray bytes;                      // the whole file as it was read
    QList<qsizetype> fieldEnds; // for each field read, where the bytes after its delimiter begin
    bool ok() const { return complete; }
};

// The line is stored in Windows code page 932. File names are Qt's: UTF-8 on Linux.
//
// Writing: a double quote inside a text is written doubled (""), so it reads back whole; a
// text without one is written exactly as it stands. A number is written in plain decimal with
// "-" and ".", the shortest digits that read back as the same float, never "-0". A date is
// written as #yyyy-mm-dd#. An item that has no such form (a number that is not finite, an
// invalid date, a year outside 1 to 9999) fails the write; nothing is written.
//
// Reading, where the line format leaves a choice:
// - Characters between a closing quote or number sign and the next comma or line end are
//   skipped, so "memo"xyz, gives the text memo.
// - An unquoted field that is not a plain decimal number (optional "-", digits, optional "."
//   and digits, trailing blanks; no "+", exponent, "inf" or "nan") gives an any-kind target its
//   characters as a text, just what a text target gets from it: nothing is dropped.
// - A #...# field whose content is not a valid yyyy-mm-dd date gives an any-kind target the
//   field as a text, number signs included. A text target always gets a #...# field that way.
// - Every line end ends one field, so a blank line between two fields is an empty field.
// - Only blanks (0x20) are skipped before a field; a tab belongs to it.
// - decodedCleanly covers the fields stored into targets; the others are not decoded.
class RecordFile {
public:
    enum class Unencodable { Refuse, Replace };

    // Replaces fileName with one record line holding items, atomically: on any failure the
    // file that was there before is left as it was. With Refuse, a text holding characters
    // that code page 932 cannot store as they are gives Status::Unencodable and writes
    // nothing; with Replace, each such character is written as "?". Both list them.
    static WriteResult writeRecord(const QString &fileName, const QList<RecordItem> &items,
                                   Unencodable mode = Unencodable::Refuse);

    // The bytes writeRecord would store, without storing them.
    static WriteResult encodeRecord(const QList<RecordItem> &items,
                                    Unencodable mode = Unencodable::Refuse);

    // Reads one field per target from the start of fileName, storing each field as soon as it
    // is read. Fails when the file is missing or ends before a field has begun; targets after
    // the failure are left untouched. Never creates the file. Only a regular file of at most
    // MaxStoredFileSize bytes is read; anything else fails at once without blocking.
    static ReadResult readRecord(const QString &fileName, const QList<RecordTarget> &targets);

    // The same reading from bytes already at hand, such as the first part of a file: a field
    // that the bytes cut short is read as far as it goes.
    static ReadResult readRecordFrom(const QByteArray &bytes, const QList<RecordTarget> &targets);
};

} // namespace mbp
