/*
 * Saves a memo on close and asks the user whenever it cannot go as it stands. saveOrAsk first asks
 * before overwriting a file that held unreadable bytes, then writes. If characters cannot be
 * encoded, it asks and writes again with them replaced, and it asks once more on any other
 * failure. askWithMessageBox is the asker the program uses, and it answers with the button
 * clicked.
 */
#include "memo_save.h"

#include <QMessageBox>
#include <QPushButton>

namespace mbp {

SaveChoice askWithMessageBox(QWidget *window, const SaveProblem &problem)
{
    QMessageBox box(QMessageBox::Warning, window ? window->windowTitle() : QString(),
                    problem.message, QMessageBox::NoButton, window);
    box.setObjectName(QStringLiteral("SaveProblem"));
    QPushButton *edit = box.addButton(QStringLiteral("編集に戻る"), QMessageBox::RejectRole);
    QPushButton *save = problem.canSaveAnyway
                            ? box.addButton(QStringLiteral("このまま保存"), QMessageBox::AcceptRole)
                            : nullptr;
    QPushButton *discard =
        box.addButton(QStringLiteral("保存しない"), QMessageBox::DestructiveRole);
    edit->setObjectName(QStringLiteral("KeepEditing"));
    discard->setObjectName(QStringLiteral("Discard"));
    if (save)
        save->setObjectName(QStringLiteral("SaveAnyway"));
    // Enter and Escape both mean going back to editing, so a box closed without a choice keeps the
    // memo open.
    box.setDefaultButton(edit);
    box.setEscapeButton(edit);
    box.exec();
    if (save && box.clickedButton() == save)
        return SaveChoice::SaveAnyway;
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    return SaveChoice::KeepEditing;
}

bool saveOrAsk(QWidget *window, const QString &fileName, const QList<RecordItem> &items,
               bool replacesUnreadable, const SaveAsker &ask)
{
    if (replacesUnreadable) {
        const SaveChoice choice =
            ask(window, {QStringLiteral("「%1」には読めない文字が含まれていました。"
                                        "保存すると、その部分は表示中の内容で置き換えられます。")
                             .arg(fileName),
                         true});
        // Anything but SaveAnyway stops here: Discard lets the window close without writing, and
        // KeepEditing keeps it open.
        if (choice != SaveChoice::SaveAnyway)
            return choice == SaveChoice::Discard;
    }

    WriteResult result = RecordFile::writeRecord(fileName, items);
    if (result.status == WriteResult::Status::Unencodable) {
        const SaveChoice choice =
            ask(window, {QStringLiteral("メモに保存できない文字があります: %1\n"
                                        "このまま保存すると、これらの文字は「?」になります。")
                             .arg(result.unencodable),
                         true});
        if (choice != SaveChoice::SaveAnyway)
            return choice == SaveChoice::Discard;
        // This second write replaces the characters that cannot be encoded. Its result goes
        // through the same failure check as the first write.
        result = RecordFile::writeRecord(fileName, items, RecordFile::Unencodable::Replace);
    }
    if (result.ok())
        return true;

    const SaveChoice choice =
        ask(window,
            {QStringLiteral("メモを「%1」に保存できませんでした。\n%2").arg(fileName, result.error),
             false});
    return choice == SaveChoice::Discard;
}

} // namespace mbp
