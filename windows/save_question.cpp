#include "save_question.h"

#include <QMessageBox>
#include <QPushButton>

namespace mbp {

QString describe(const SaveProblem &problem)
{
    switch (problem.kind) {
    case SaveProblem::Kind::UnreadableBytes:
        return QStringLiteral("「%1」には読めない文字が含まれていました。"
                              "保存すると、その部分は表示中の内容で置き換えられます。")
            .arg(problem.fileName);
    case SaveProblem::Kind::Unencodable:
        return QStringLiteral("メモに保存できない文字があります: %1\n"
                              "このまま保存すると、これらの文字は「?」になります。")
            .arg(problem.detail);
    case SaveProblem::Kind::CannotWrite:
        break;
    }
    return QStringLiteral("メモを「%1」に保存できませんでした。\n%2")
        .arg(problem.fileName, problem.detail);
}

SaveChoice askWithMessageBox(QWidget *window, const SaveProblem &problem)
{
    QMessageBox box(QMessageBox::Warning, window ? window->windowTitle() : QString(),
                    describe(problem), QMessageBox::NoButton, window);
    box.setObjectName(QStringLiteral("SaveProblem"));
    QPushButton *edit = box.addButton(QStringLiteral("編集に戻る"), QMessageBox::RejectRole);
    QPushButton *save = problem.canSaveAnyway()
                            ? box.addButton(QStringLiteral("このまま保存"), QMessageBox::AcceptRole)
                            : nullptr;
    QPushButton *discard =
        box.addButton(QStringLiteral("保存しない"), QMessageBox::DestructiveRole);
    edit->setObjectName(QStringLiteral("KeepEditing"));
    discard->setObjectName(QStringLiteral("Discard"));
    if (save)
        save->setObjectName(QStringLiteral("SaveAnyway"));
    box.setDefaultButton(edit);
    box.setEscapeButton(edit);
    box.exec();
    if (save && box.clickedButton() == save)
        return SaveChoice::SaveAnyway;
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    return SaveChoice::KeepEditing;
}

} // namespace mbp
