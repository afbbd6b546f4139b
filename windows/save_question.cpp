/*
 * Turns save and load problems into Japanese text and asks the user about them. describe gives the
 * full question for each kind of SaveProblem, and for a failed write appends a file-system cause
 * chosen by cause. describeUnstoredBriefly and describeUnstored build the short line and the whole
 * text for a memo window's unstored notice; the whole text embeds describe. askWithMessageBox
 * shows describe's text and maps the button clicked back to a SaveChoice.
 */
#include "save_question.h"

#include "memo_file.h"

#include <QMessageBox>
#include <QPushButton>

namespace mbp {

namespace {

// What happened, in the words a user would use.
QString cause(FileError error, const QString &systemText)
{
    // Only causes with wording of their own return here; None, Missing, Changed and Other fall
    // through to the system's text, or to a sentence saying the cause is unknown when that text is
    // empty.
    switch (error) {
    case FileError::DiskFull:
        return QStringLiteral("ディスクがいっぱいです。");
    case FileError::NoPermission:
        return QStringLiteral("このファイルまたはフォルダーに書き込む権限がありません。");
    case FileError::ReadOnly:
        return QStringLiteral("ディスクが読み取り専用になっています。");
    case FileError::FolderGone:
        return QStringLiteral("保存先のフォルダーがなくなっています。");
    case FileError::NotRegularFile:
        return QStringLiteral("その名前のものは普通のファイルではありません。");
    case FileError::TooLarge:
        // The byte limit is divided by 1048576, so a limit of 10485760 bytes reads as 10 MB.
        return QStringLiteral("ファイルが大きすぎます(%1 MB まで)。")
            .arg(MaxStoredFileSize / (1024 * 1024));
    case FileError::None:
    case FileError::Missing:
    case FileError::Changed:
    case FileError::Other:
        break;
    }
    return systemText.isEmpty() ? QStringLiteral("原因はわかりません。")
                                : QStringLiteral("(%1)").arg(systemText);
}

} // namespace

QString describe(const SaveProblem &problem)
{
    // Every kind but CannotWrite returns its own text; CannotWrite breaks out to the generic
    // failure below.
    switch (problem.kind) {
    case SaveProblem::Kind::UnreadableBytes:
        return QStringLiteral("「%1」には読めない文字が含まれていました。"
                              "保存すると、その部分は表示中の内容で置き換えられます。")
            .arg(problem.fileName);
    case SaveProblem::Kind::ExtraContent:
        return QStringLiteral("「%1」には、この画面に表示されていない内容も入っていました。\n"
                              "「このまま保存」: 画面の内容で置き換えます(表示されていない部分は"
                              "消えます)。\n「保存しない」: ファイルはそのまま残ります。")
            .arg(problem.fileName);
    case SaveProblem::Kind::ChangedElsewhere:
        return QStringLiteral("「%1」は、開いた後にほかのプログラムで変更されました。\n"
                              "「このまま保存」: 画面の内容で保存し、ほかで変更された内容は"
                              "「.conflict」の付いた名前で残します。\n"
                              "「保存しない」: ほかで変更された内容がそのまま残ります。")
            .arg(problem.fileName);
    case SaveProblem::Kind::DeletedElsewhere:
        return QStringLiteral("「%1」は、開いた後にほかのプログラムで削除されました。\n"
                              "「このまま保存」: 画面の内容でファイルを作り直します。\n"
                              "「保存しない」: ファイルは削除されたままです。")
            .arg(problem.fileName);
    // KeptAside and NotDurable report a save that did go through: detail is the second file name
    // for one and the system's reason for the other.
    case SaveProblem::Kind::KeptAside:
        return QStringLiteral("メモを「%1」に保存しました。保存の途中でほかのプログラムが"
                              "書き込んだ内容は「%2」に残しました。")
            .arg(problem.fileName, problem.detail);
    case SaveProblem::Kind::NotDurable:
        return QStringLiteral("メモを「%1」に保存しましたが、ディスクへの書き込みを確認できません"
                              "でした(%2)。停電などがあると、前の内容に戻るおそれがあります。")
            .arg(problem.fileName, problem.detail);
    case SaveProblem::Kind::Unencodable:
        return QStringLiteral("メモに保存できない文字があります: %1\n"
                              "このまま保存すると、これらの文字は「?」になります。")
            .arg(problem.detail);
    case SaveProblem::Kind::CannotWrite:
        break;
    }
    // detail reaches the text only through cause, which prefers a fixed sentence for a known
    // cause.
    return QStringLiteral("メモを「%1」に保存できませんでした。%2\n"
                          "「編集に戻る」で内容は画面に残ります。")
        .arg(problem.fileName, cause(problem.cause, problem.detail));
}

QString describeUnstoredBriefly(const SaveProblem &problem, bool journaled)
{
    QString why;
    switch (problem.kind) {
    case SaveProblem::Kind::ChangedElsewhere:
        why = QStringLiteral("ほかで変更されたため");
        break;
    case SaveProblem::Kind::DeletedElsewhere:
        why = QStringLiteral("ほかで削除されたため");
        break;
    case SaveProblem::Kind::Unencodable:
        // left(4) keeps the line short: a detail of ten characters shows only its first four.
        why = QStringLiteral("「%1」を保存できないため").arg(problem.detail.left(4));
        break;
    case SaveProblem::Kind::UnreadableBytes:
    case SaveProblem::Kind::ExtraContent:
        why = QStringLiteral("表示されていない内容があるため");
        break;
    case SaveProblem::Kind::CannotWrite:
    case SaveProblem::Kind::KeptAside:
    case SaveProblem::Kind::NotDurable:
        // Failed and completed writes alike are summed up by their file-system cause; any cause
        // without its own wording gets the plain could-not-write reason.
        switch (problem.cause) {
        case FileError::FolderGone:
            why = QStringLiteral("フォルダーがないため");
            break;
        case FileError::DiskFull:
            why = QStringLiteral("ディスクがいっぱいのため");
            break;
        case FileError::ReadOnly:
            why = QStringLiteral("ディスクが読み取り専用のため");
            break;
        case FileError::NoPermission:
            why = QStringLiteral("書き込む権限がないため");
            break;
        case FileError::TooLarge:
            why = QStringLiteral("大きすぎるため");
            break;
        default:
            why = QStringLiteral("書き込めないため");
            break;
        }
        break;
    }
    return journaled ? QStringLiteral("未保存: %1（控えに保存済み）").arg(why)
                     : QStringLiteral("未保存: %1（控えにも保存できません）").arg(why);
}

QString describeUnstored(const SaveProblem &problem, bool journaled)
{
    const QString kept = journaled ? QStringLiteral("入力した内容は控えに残してあります。")
                                   : QStringLiteral("入力した内容を控えにも残せませんでした。");
    return QStringLiteral("この画面の内容はメモのファイルに保存されていません。%1\n%2\n"
                          "Ctrl+S で保存できます。")
        .arg(kept, describe(problem));
}

QString describeLoadFailure(const MemoFile &file)
{
    QString why;
    // Three load errors have their own reason; any other gives a plain could-not-be-read sentence.
    switch (file.loadError()) {
    case FileError::NotRegularFile:
        why = QStringLiteral("普通のファイルではないため、開きません。");
        break;
    case FileError::TooLarge:
        why = QStringLiteral("%1 MB を超える大きさのため、開きません。")
                  .arg(MaxStoredFileSize / (1024 * 1024));
        break;
    case FileError::NoPermission:
        why = QStringLiteral("読み取る権限がありません。");
        break;
    default:
        why = QStringLiteral("読み取れませんでした。");
        break;
    }
    return QStringLiteral("このメモのファイル「%1」は%2\n"
                          "ファイルはそのまま残し、この画面から書き換えることはありません。")
        .arg(file.fileName(), why);
}

SaveChoice askWithMessageBox(QWidget *window, const SaveProblem &problem)
{
    // A notice tells of a save already done, so it has only OK and always returns KeepEditing.
    if (problem.isNotice()) {
        QMessageBox box(QMessageBox::Information, window ? window->windowTitle() : QString(),
                        describe(problem), QMessageBox::Ok, window);
        box.setObjectName(QStringLiteral("SaveProblem"));
        box.exec();
        return SaveChoice::KeepEditing;
    }
    // NoButton leaves only the buttons added below, each with its own role.
    QMessageBox box(QMessageBox::Warning, window ? window->windowTitle() : QString(),
                    describe(problem), QMessageBox::NoButton, window);
    box.setObjectName(QStringLiteral("SaveProblem"));
    QPushButton *edit = box.addButton(QStringLiteral("編集に戻る"), QMessageBox::RejectRole);
    // Save anyway is offered only where the problem allows it; otherwise the box has two buttons.
    QPushButton *save = problem.canSaveAnyway()
                            ? box.addButton(QStringLiteral("このまま保存"), QMessageBox::AcceptRole)
                            : nullptr;
    QPushButton *discard =
        box.addButton(QStringLiteral("保存しない"), QMessageBox::DestructiveRole);
    // Fixed object names let each button be found by name whatever its text.
    edit->setObjectName(QStringLiteral("KeepEditing"));
    discard->setObjectName(QStringLiteral("Discard"));
    if (save)
        save->setObjectName(QStringLiteral("SaveAnyway"));
    // Enter and Escape both choose going back to editing, so neither key discards or overwrites
    // the memo.
    box.setDefaultButton(edit);
    box.setEscapeButton(edit);
    box.exec();
    // The save button is compared only where it exists; any other outcome, Escape included, gives
    // KeepEditing.
    if (save && box.clickedButton() == save)
        return SaveChoice::SaveAnyway;
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    return SaveChoice::KeepEditing;
}

} // namespace mbp
